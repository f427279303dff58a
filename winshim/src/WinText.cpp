/*
 * Text helpers: conversion between UTF-8 and UTF-16, percent-escaping of fields, case-insensitive
 * comparison, splitting and wildcard matching. Escaping works on the UTF-8 form, so it runs after
 * conversion from UTF-16 and is undone before conversion back. Malformed text becomes U+FFFD
 * instead of failing; only a broken escape is reported to the caller. Case folding touches ASCII
 * letters alone, and the splitters return views into the caller's text, which must outlive them.
 */
#include "WinText.h"

namespace winshim {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string escapeField(std::u16string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char c : toUtf8(text)) {
        // These bytes never occur inside a multi-byte UTF-8 sequence, so a bytewise test is
        // enough. '%' is escaped as well, or a literal "%09" would read back as a tab.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            out += '%';
            out += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
            out += digits[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::u16string> unescapeField(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be present: "%4" at the end of the text rejects the whole field.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexDigit(text[i + 1]);
        const int lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Converted only once all bytes are gathered, because one character may span several escapes:
    // "%C3%A9" is a single U+00E9.
    return toUtf16(out);
}


std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A high surrogate counts only with a low one after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. An unpaired half becomes U+FFFD, so it does not survive a round
        // trip.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t c = 0xFFFD;
        std::size_t len = 1;
        // The smallest code point that needs this length; anything below it is an overlong form,
        // such as C0 80 for zero.
        std::uint32_t min = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            len = 0;
        }
        if (len > 1) {
            bool ok = i + len <= text.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto n = static_cast<unsigned char>(text[i + k]);
                ok = (n & 0xC0) == 0x80;
                c = (c << 6) | (n & 0x3F);
            }
            if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                c = 0xFFFD;
                // Steps over the lead byte only, so the bytes after it are decoded afresh: E2 82
                // 41 gives U+FFFD, U+FFFD, "A" and the letter is not swallowed.
                len = 1;
            }
        } else if (len == 0) {
            c = 0xFFFD;
            len = 1;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing in toUtf8: 0x1F600 leaves 0xF600, whose top bits give
            // D83D and low ten bits DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

std::u16string_view wideView(const WCHAR* text)
{
    // Null reads as empty text; otherwise the text must end in a zero character.
    return text ? std::u16string_view(text) : std::u16string_view();
}

char16_t foldChar(char16_t c)
{
    // Independent of locale, and one unit stays one unit, so folded text keeps its length. Letters
    // outside A-Z still differ by case.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string fold(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = foldChar(c);
    return out;
}

std::string foldAscii(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldChar(a[i]) != foldChar(b[i]))
            return false;
    return true;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return foldAscii(a) == foldAscii(b);
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A final newline adds no empty last line, but empty lines in between are kept: "a\r\n\nb"
    // gives "a", "", "b".
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> splitFields(std::string_view line, std::size_t most)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // Once `most` fields are out, one more piece is added and the rest of the line dropped.
        // With 4, "a" to "f" between tabs gives "a" to "e", so a count of five tells the caller
        // there were too many. An empty line gives one empty field.
        if (tab == std::string_view::npos || out.size() == most) {
            out.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            return out;
        }
        out.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool matchWildcard(std::u16string_view pattern, std::u16string_view name)
{
    // Iterative match with one backtrack point: linear enough for names.
    std::size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        // '?' takes one UTF-16 unit, so a character stored as a surrogate pair needs two.
        if (p < pattern.size() && (pattern[p] == u'?' || foldChar(pattern[p]) == foldChar(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the last recorded star takes one more character and matching resumes
            // after it. For "a*c" against "abcc", mark moves from 1 to 2, the pattern runs out
            // after the first "c", mark moves to 3 and the last "c" matches.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over when the name ends match nothing, so "ab*" accepts "ab".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace winshim
