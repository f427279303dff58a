/*
 * Converts between single-byte Windows code pages and 16-bit Unicode values. Each page is read
 * through iconv into two tables, one indexed by byte and one sorted by Unicode value, and all
 * pages are built together on the first lookup. After that a conversion only reads: one direction
 * indexes, the other searches. Selectors that are not listed share the last table.
 */
#include "CodePageConverter.h"

#include <algorithm>
#include <array>
#include <iconv.h>
#include <string>
#include <utility>

namespace qvplatform {
namespace {

struct CodePage {
    std::uint32_t encoding;
    std::uint16_t number;
};
constexpr std::array<CodePage, 9> codePages = {{
    {4, 1252}, {5, 1250}, {6, 1254}, {7, 1253}, {8, 1255}, {9, 1256}, {12, 1257}, {14, 1251}, {15, 874},
}};
constexpr std::uint16_t ansiCodePage = 1252;

// One code page both ways: the Unicode value of each byte, and the bytes
// sorted by Unicode value for the way back.
struct Table {
    std::array<std::uint16_t, 256> toUnicode{};
    std::array<std::pair<std::uint16_t, std::uint8_t>, 256> fromUnicode{};
};

Table readCodePage(std::uint16_t number)
{
    Table t;
    // Starts with each byte mapped to itself. Only 0x80 to 0xFF are replaced below, so ASCII keeps
    // these values, and so does the whole page when iconv_open fails.
    for (unsigned b = 0; b < 256; ++b)
        t.toUnicode[b] = static_cast<std::uint16_t>(b);
    const std::string name = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (unsigned b = 0x80; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[4] = {};
            char* inp = &in;
            char* outp = reinterpret_cast<char*>(out);
            std::size_t inLeft = 1, outLeft = sizeof out;
            // Resets the conversion state, so that nothing left over from the previous byte, even
            // a failed one, reaches this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A byte the page leaves undefined keeps its own number. The
            // flush hands out a letter held back for a combining mark.
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) &&
                iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 2)
                t.toUnicode[b] = static_cast<std::uint16_t>(out[0] | (out[1] << 8));
        }
        iconv_close(cd);
    }
    for (unsigned b = 0; b < 256; ++b)
        t.fromUnicode[b] = {t.toUnicode[b], static_cast<std::uint8_t>(b)};
    // Stability keeps bytes with the same Unicode value in byte order, so convertByTable finds the
    // lowest of them.
    std::stable_sort(t.fromUnicode.begin(), t.fromUnicode.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return t;
}

const Table& tableFor(std::uint32_t encoding)
{
    // Read once, before any thread converts: glibc's tables do not change.
    static const auto tables = [] {
        std::array<Table, codePages.size() + 1> all;
        for (std::size_t i = 0; i < codePages.size(); ++i)
            all[i] = readCodePage(codePages[i].number);
        all.back() = readCodePage(ansiCodePage);
        return all;
    }();
    for (std::size_t i = 0; i < codePages.size(); ++i)
        if (codePages[i].encoding == encoding)
            return tables[i];
    return tables.back();
}

} // namespace

CodePageConverter::~CodePageConverter() = default;

std::uint16_t CodePageConverter::codePageOf(std::uint32_t encoding) noexcept
{
    for (const CodePage& c : codePages)
        if (c.encoding == encoding)
            return c.number;
    // Unlike tableFor, this does not fall back to 1252 for an unlisted selector.
    return 0;
}

std::uint16_t CodePageConverter::convert(std::uint16_t code, std::uint32_t encoding)
{
    if (encoding == unicode)
        return code;
    return code <= 0xFF ? tableFor(encoding).toUnicode[code] : 0;
}

std::uint16_t CodePageConverter::convertByTable(std::uint16_t code, std::uint32_t table)
{
    if (table == unicode)
        return code;
    const auto& back = tableFor(table).fromUnicode;
    const auto found = std::lower_bound(back.begin(), back.end(), code,
                                        [](const auto& entry, std::uint16_t c) { return entry.first < c; });
    // lower_bound gives the first entry not below the code, so equality must still be checked. On
    // page 1252, 0x20AC gives 0x80.
    return found != back.end() && found->first == code ? found->second : 0;
}

} // namespace qvplatform
