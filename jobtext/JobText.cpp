#include "JobText.h"

#include "GUnicodeConverter.h"
#include "PrinterProfiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace jobtext {

namespace {

// The value of `count` hex digits at `p`, or nothing.
std::optional<std::uint32_t> hexDigits(std::string_view raw, std::size_t p, std::size_t count)
{
    if (raw.size() - p < count)
        return std::nullopt;
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(raw.data() + p, raw.data() + p + count, v, 16);
    if (ec != std::errc() || end != raw.data() + p + count)
        return std::nullopt;
    return v;
}

std::string utf8Of(std::uint32_t v)
{
    std::string out;
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (v >> 18));
        out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
    return out;
}

struct Token {
    std::string_view text;
    std::string_view raw; ///< quoted: the text as written between the quotes
    bool quoted = false;
    bool codeOnly = false; ///< quoted: an escape gives a code no name holds (NUL, a surrogate)
};

struct Failure {
    std::string message;
};

// The tokens of one line, entry after entry; a quoted token's unescaped
// text lives in `unescaped`, which is sized once for the whole line so the
// views into it stay put.
struct Tokens {
    std::vector<Token> tokens;
    std::vector<std::size_t> entryEnds;
    std::string unescaped;
};

// The most words of one entry: a pass-through of 65535 bytes written a
// hex digit a word, and its first three.
constexpr std::size_t maxWordsPerEntry = 2 * 65535 + 3;

// The characters that end an unquoted word.
constexpr std::array<bool, 256> endsWord = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {' ', '\t', '\r', ';', '#', '"'})
        t[c] = true;
    return t;
}();

// Backslashes in a quoted string: \" and \\ give the character, \xHH
// and \uHHHH a code (a name takes it as that character); any other is
// refused, never read as the letter after it. `i` is just past the
// backslash; a last backslash stays (the string is then unterminated).
bool escape(std::string_view line, std::size_t& i, Token& token, std::string& out, std::string& error)
{
    if (i == line.size()) {
        out.push_back('\\');
        return true;
    }
    const char kind = line[i];
    if (kind == '"' || kind == '\\') {
        out.push_back(kind);
        ++i;
        return true;
    }
    if (kind == 'x' || kind == 'u') {
        const std::size_t digits = kind == 'x' ? 2 : 4;
        const std::optional<std::uint32_t> v = hexDigits(line, i + 1, digits);
        if (!v) {
            error = std::string("the escape \\") + kind + " takes " + std::to_string(digits) + " hex digits";
            return false;
        }
        if (*v == 0 || (*v >= 0xD800 && *v <= 0xDFFF))
            token.codeOnly = true;
        else
            out += utf8Of(*v);
        i += 1 + digits;
        return true;
    }
    const auto c = static_cast<unsigned char>(kind);
    char shown[32];
    if (c > 0x20 && c < 0x7F)
        std::snprintf(shown, sizeof shown, "'\\%c'", kind);
    else
        std::snprintf(shown, sizeof shown, "\\ before byte 0x%02X", c);
    error = std::string("unknown escape ") + shown + R"( (a string takes \", \\, \xHH or \uHHHH))";
    return false;
}

// Splits one line into entries of tokens; '#' outside quotes ends the line.
bool tokenize(std::string_view line, Tokens& out, std::string& error)
{
    out.tokens.clear();
    out.entryEnds.clear();
    out.unescaped.clear();
    out.unescaped.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';') {
            out.entryEnds.push_back(out.tokens.size());
            ++i;
            continue;
        }
        // More than an entry can take: the line is not kept word by word.
        if (out.tokens.size() - (out.entryEnds.empty() ? 0 : out.entryEnds.back()) >= maxWordsPerEntry) {
            error = "too many words in one entry";
            return false;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            const std::size_t rawFrom = i;
            bool closed = false;
            const std::size_t from = out.unescaped.size();
            while (i < line.size()) {
                // The run up to the next quote or backslash goes over whole.
                std::size_t j = i;
                while (j < line.size() && line[j] != '"' && line[j] != '\\')
                    ++j;
                out.unescaped.append(line.data() + i, j - i);
                i = j;
                if (i == line.size())
                    break;
                if (line[i++] == '"') {
                    closed = true;
                    break;
                }
                if (!escape(line, i, token, out.unescaped, error))
                    return false;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            token.text = std::string_view(out.unescaped).substr(from);
            token.raw = line.substr(rawFrom, i - 1 - rawFrom);
        } else {
            const std::size_t from = i;
            while (i < line.size() && !endsWord[static_cast<unsigned char>(line[i])])
                ++i;
            token.text = line.substr(from, i - from);
        }
        out.tokens.push_back(token);
    }
    out.entryEnds.push_back(out.tokens.size());
    return true;
}

class Reader {
public:
    Reader(const Token* tokens, std::size_t count) : tokens_(tokens), count_(count) {}

    bool atEnd() const { return next_ >= count_; }
    std::size_t left() const { return count_ - next_; }
    const Token& word(const char* what)
    {
        if (atEnd())
            throw Failure{std::string("missing ") + what};
        return tokens_[next_++];
    }
    bool accept(const char* keyword)
    {
        if (!atEnd() && !tokens_[next_].quoted && tokens_[next_].text == keyword) {
            ++next_;
            return true;
        }
        return false;
    }
    void expect(const char* keyword)
    {
        if (!accept(keyword))
            throw Failure{std::string("expected '") + keyword + "'"};
    }
    std::int32_t number(const char* what, std::int64_t low = std::numeric_limits<std::int32_t>::min(),
                        std::int64_t high = std::numeric_limits<std::int32_t>::max())
    {
        const Token& t = word(what);
        std::optional<std::int64_t> v = t.quoted ? std::nullopt : parseInteger(t.text);
        if (!v || *v < low || *v > high)
            throw Failure{std::string("bad ") + what + " '" + std::string(t.text) + "'"};
        return static_cast<std::int32_t>(*v);
    }
    std::int32_t coordinate(const char* what) { return number(what, -32768, 32767); }
    float real(const char* what)
    {
        const Token& t = word(what);
        const std::string text(t.text);
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (t.quoted || text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) ||
            std::fabs(v) > 1e6)
            throw Failure{std::string("bad ") + what + " '" + text + "'"};
        return static_cast<float>(v);
    }
    /// A name, a path or a word: an escape in it must give a character.
    std::string_view string(const char* what) { return named(word(what)).text; }
    static const Token& named(const Token& t)
    {
        if (t.codeOnly)
            throw Failure{"a name takes characters: \\x00 and \\uD800-\\uDFFF give none"};
        return t;
    }
    const Token& quoted(const char* what)
    {
        const Token& t = word(what);
        if (!t.quoted)
            throw Failure{std::string("the ") + what + " goes in quotes"};
        return t;
    }
    /// A size in points with at most two decimals, in hundredths.
    std::int32_t hundredths(const char* what, std::int32_t low, std::int32_t high)
    {
        const Token& t = word(what);
        const std::string_view v = t.text;
        const std::size_t dot = v.find('.');
        std::string digits(v.substr(0, dot));
        const bool hasPart = dot != std::string_view::npos;
        const std::string_view part = hasPart ? v.substr(dot + 1) : std::string_view();
        bool good = !t.quoted && !digits.empty() && digits.size() <= 6 && part.size() <= 2 &&
                    (!hasPart || !part.empty());
        digits += std::string(part) + std::string(2 - std::min<std::size_t>(part.size(), 2), '0');
        std::int64_t out = 0;
        // Summed only while good: a long run of digits would overflow.
        for (std::size_t i = 0; good && i < digits.size(); ++i) {
            good = digits[i] >= '0' && digits[i] <= '9';
            out = out * 10 + (digits[i] - '0');
        }
        if (!good || out < low || out > high)
            throw Failure{std::string("bad ") + what + " '" + std::string(v) + "' (points, to 1/100)"};
        return static_cast<std::int32_t>(out);
    }
    void end()
    {
        if (!atEnd())
            throw Failure{"unexpected '" + std::string(tokens_[next_].text) + "'"};
    }

    static std::optional<std::int64_t> parseInteger(std::string_view v)
    {
        bool negative = false;
        if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
            negative = v[0] == '-';
            v.remove_prefix(1);
        }
        int base = 10;
        if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
            base = 16;
            v.remove_prefix(2);
        }
        // One sign at most: from_chars would take a second one after ours.
        if (v.empty() || v.size() > 12 || v[0] == '-' || v[0] == '+')
            return std::nullopt;
        std::int64_t out = 0;
        if (base == 10) {
            // Twelve digits at most: no overflow.
            for (const char c : v) {
                if (c < '0' || c > '9')
                    return std::nullopt;
                out = out * 10 + (c - '0');
            }
            return negative ? -out : out;
        }
        const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
        if (ec != std::errc() || p != v.data() + v.size())
            return std::nullopt;
        return negative ? -out : out;
    }

private:
    const Token* tokens_;
    std::size_t count_;
    std::size_t next_ = 0;
};

using Kind = JobEntry::Kind;

void rgb(Reader& r, JobEntry& e)
{
    r.expect("rgb");
    for (const char* c : {"red", "green", "blue"})
        e.numbers.push_back(r.number(c, 0, 255));
}

void points(Reader& r, JobEntry& e, std::size_t minimum)
{
    while (!r.atEnd()) {
        if (e.numbers.size() >= 2 * maxPointsPerEntry)
            throw Failure{"too many points"};
        e.numbers.push_back(r.coordinate("x"));
        e.numbers.push_back(r.coordinate("y"));
    }
    if (e.numbers.size() < 2 * minimum)
        throw Failure{"at least " + std::to_string(minimum) + " points needed"};
}

void box(Reader& r, JobEntry& e)
{
    for (const char* c : {"left", "top", "right", "bottom"})
        e.numbers.push_back(r.coordinate(c));
}

// Empties `e`, which may be a used entry: its buffers are kept, not its values.
void clearEntry(JobEntry& e, std::uint32_t line)
{
    e.kind = Kind::page;
    e.line = line;
    e.numbers.clear();
    e.keys.clear();
    e.text.clear();
    e.text2.clear();
    e.stringValue = false;
    e.prescaled = false;
    e.installedOnly = false;
    e.bare = false;
    e.pattern = false;
    e.transparent = false;
    e.real = 0;
    e.bytes.clear();
    e.codes.clear();
}

// The UTF-8 character at `i` of `text` and its `length` in bytes; nothing
// when the bytes there are not one (overlong forms, surrogates and values
// beyond U+10FFFF are not).
std::optional<std::uint32_t> utf8At(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto c = static_cast<unsigned char>(text[i]);
    length = c < 0x80                 ? 1
             : c >= 0xC2 && c <= 0xDF ? 2
             : c >= 0xE0 && c <= 0xEF ? 3
             : c >= 0xF0 && c <= 0xF4 ? 4
                                      : 0;
    std::uint32_t v = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    bool good = length != 0 && text.size() - i >= length;
    for (std::size_t k = 1; good && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        good = (next & 0xC0) == 0x80;
        v = (v << 6) | (next & 0x3F);
    }
    good = good && !(length == 3 && v < 0x800) && !(length == 4 && (v < 0x10000 || v > 0x10FFFF)) &&
           !(v >= 0xD800 && v <= 0xDFFF);
    if (!good)
        return std::nullopt;
    return v;
}

// A quoted text as written: UTF-8 characters, and escapes: \xHH and
// \uHHHH give codes as they are, a backslash before any other character
// takes that character.
void decodeText(const Token& t, JobEntry& e)
{
    const std::string_view raw = t.raw;
    e.text.assign(t.text);
    e.codes.reserve(raw.size());
    std::size_t i = 0;
    bool literal = false; // after a backslash that takes the next character
    while (i < raw.size()) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == '\\' && i + 1 < raw.size() && !std::exchange(literal, false)) {
            const char kind = raw[i + 1];
            if (kind == 'x' || kind == 'u') {
                const std::size_t digits = kind == 'x' ? 2 : 4;
                const std::optional<std::uint32_t> v = hexDigits(raw, i + 2, digits);
                if (!v)
                    throw Failure{std::string("the escape \\") + kind + " takes " + std::to_string(digits) +
                                  " hex digits"};
                e.codes.push_back(*v | rawCode);
                i += 2 + digits;
                continue;
            }
            ++i; // the next character as it is
            literal = true;
            continue;
        }
        std::size_t length = 0;
        const std::optional<std::uint32_t> v = utf8At(raw, i, length);
        if (!v) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            throw Failure{"the text is not UTF-8: byte " + std::string(hex) + " at character " +
                          std::to_string(e.codes.size() + 1)};
        }
        e.codes.push_back(*v);
        i += length;
        literal = false;
    }
}

// One parser per entry word; each reads the words after it into `e`, whose
// kind the table set already (some choose a kind of their own by a keyword).
void parsePrinter(Reader& r, JobEntry& e)
{
    e.text = r.string("profile");
    if (!qvplatform::PrinterProfiles::find(e.text))
        throw Failure{"unknown profile '" + e.text + "'"};
}

void parseKeyPath(Reader& r, JobEntry& e)
{
    const std::string path(r.string("key path"));
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
        const auto v = Reader::parseInteger(part);
        if (!v || *v < 0 || *v > 0xFFFFFFFFll || e.keys.size() >= 8)
            throw Failure{"bad key path '" + path + "'"};
        e.keys.push_back(static_cast<std::uint32_t>(*v));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (e.keys.size() < 2)
        throw Failure{"a key path names a group and a key"};
}

void parseSet(Reader& r, JobEntry& e)
{
    parseKeyPath(r, e);
    const Token& value = r.word("value");
    if (!value.quoted && value.text == "treatment") {
        // Colour treatment: colour map and halftone for text, graphics, raster.
        e.text = "treatment";
        for (const char* c : {"text colour map", "text halftone", "graphics colour map", "graphics halftone",
                              "raster colour map", "raster halftone"})
            e.numbers.push_back(r.number(c, 0, 255));
    } else if (value.quoted) {
        e.stringValue = true;
        e.text = Reader::named(value).text;
    } else {
        const auto v = Reader::parseInteger(value.text);
        if (!v || *v < -32768 || *v > 32767)
            throw Failure{"bad value '" + std::string(value.text) + "'"};
        e.numbers.push_back(static_cast<std::int32_t>(*v));
    }
}

void parseAppFlags(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("flags", 0, 0xFFFFFFFFll));
}

void parseOutput(Reader& r, JobEntry& e)
{
    e.text = r.string("output path");
    if (e.text.empty())
        throw Failure{"empty output path"};
}

void parseDevMode(Reader& r, JobEntry& e)
{
    e.text = r.string("DEVMODE file");
    if (e.text.empty())
        throw Failure{"empty DEVMODE file path"};
}

void parseCopies(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("copies", -32768, 32767));
}

void parseDocument(Reader& r, JobEntry& e)
{
    e.text = r.atEnd() ? std::string_view("Document") : r.string("name");
    if (!utf16Of(e.text))
        throw Failure{"the document name is not UTF-8"};
}

void parsePen(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("pen width", 0, 32767));
    rgb(r, e);
}

void parseUnits(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("units per inch", 1, 9600));
}

void parseTextColour(Reader& r, JobEntry& e)
{
    r.accept("rgb");
    for (const char* c : {"red", "green", "blue"})
        e.numbers.push_back(r.number(c, 0, 255));
}

void parseBrush(Reader& r, JobEntry& e)
{
    if (r.accept("pattern")) {
        e.pattern = true;
        e.text = r.string("pattern file");
        e.transparent = r.accept("transparent");
    } else {
        rgb(r, e);
    }
}

void parseRop(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("raster operation", 0, 255));
}

void parseFill(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("fill mode", 0, 1));
}

void parseCap(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("cap", 0, 2));
}

void parseJoin(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("join", 0, 2));
    e.real = r.atEnd() ? 10.0f : r.real("miter limit");
}

void parseClip(Reader& r, JobEntry& e)
{
    if (r.accept("rect")) {
        e.kind = Kind::clipRect;
        box(r, e);
    } else if (r.accept("page")) {
        e.kind = Kind::clipPage;
    } else if (r.accept("path")) {
        e.kind = Kind::clipPath;
        e.numbers.push_back(r.number("clip mode", 0, 3));
    } else {
        throw Failure{"clip takes rect, page or path"};
    }
}

void parseRoundRect(Reader& r, JobEntry& e)
{
    box(r, e);
    e.numbers.push_back(r.coordinate("corner width"));
    e.numbers.push_back(r.coordinate("corner height"));
}

void parseArc(Reader& r, JobEntry& e)
{
    box(r, e);
    for (const char* c : {"x1", "y1", "x2", "y2"})
        e.numbers.push_back(r.coordinate(c));
}

void parsePointList(Reader& r, JobEntry& e)
{
    points(r, e,
           e.kind == Kind::polyline || e.kind == Kind::polygon ? 2
           : e.kind == Kind::bezier                            ? 4
                                                               : 1);
    const std::size_t n = e.numbers.size() / 2;
    if ((e.kind == Kind::bezier && (n - 1) % 3 != 0) || (e.kind == Kind::bezierTo && n % 3 != 0))
        throw Failure{"a bezier takes three points per segment"};
}

void parsePath(Reader& r, JobEntry& e)
{
    if (r.accept("begin")) {
        e.kind = Kind::pathBegin;
    } else if (r.accept("end")) {
        e.kind = Kind::pathEnd;
        e.numbers.push_back(r.atEnd() ? 0 : r.accept("close") ? 1 : r.number("path mode", 0, 3));
    } else {
        throw Failure{"path takes begin or end"};
    }
}

void parseScan(Reader& r, JobEntry& e)
{
    if (r.accept("start")) {
        e.kind = Kind::scanStart;
        e.numbers.push_back(r.atEnd() ? 0 : r.coordinate("row"));
    } else if (r.accept("end")) {
        e.kind = Kind::scanEnd;
    } else {
        e.kind = Kind::scan;
        e.numbers.push_back(r.coordinate("row"));
        points(r, e, 1);
    }
}

void parseImage(Reader& r, JobEntry& e)
{
    r.expect("pbm");
    e.text = r.string("image file");
    r.expect("src");
    for (const char* c : {"x", "y", "width", "height"})
        e.numbers.push_back(r.number(c, 0, 32767));
    r.expect("dst");
    box(r, e);
    e.prescaled = r.accept("prescaled");
    e.bare = r.accept("bare");
    e.transparent = r.accept("transparent");
}

void parseFont(Reader& r, JobEntry& e)
{
    if (r.accept("resident")) {
        e.text = "resident";
        e.text2 = r.string("face name");
    } else if (r.accept("installed")) {
        // A font image installed on the printer: a resident font found
        // among the mass-storage fonts alone.
        e.text = "resident";
        e.installedOnly = true;
        e.text2 = r.string("face name");
    } else if (r.accept("ttf")) {
        e.text = "ttf";
        e.text2 = r.string("font file");
    } else if (r.accept("bitmap")) {
        e.text = "bitmap";
    } else {
        throw Failure{"font takes resident, installed, ttf or bitmap"};
    }
    // Hundredths of a point: applications print 9.5, 10.5 and 11.04 pt text.
    e.numbers.push_back(r.hundredths("point size", 1, 100000));
}

void parseText(Reader& r, JobEntry& e)
{
    r.expect("enc");
    e.numbers.push_back(r.number("encoding", 0, 255));
    if (r.accept("at")) {
        e.kind = Kind::text;
        e.numbers.push_back(r.coordinate("x"));
        e.numbers.push_back(r.coordinate("y"));
        decodeText(r.quoted("text"), e);
    } else {
        r.expect("pos");
        e.kind = Kind::textPositions;
        decodeText(r.quoted("text"), e);
        points(r, e, 1);
    }
    if (e.codes.empty() || e.codes.size() > 32767)
        throw Failure{"text of 1 to 32767 characters"};
    if (e.kind == Kind::textPositions && (e.numbers.size() - 1) / 2 != e.codes.size())
        throw Failure{"one position per character"};
}

void parsePassThrough(Reader& r, JobEntry& e)
{
    e.numbers.push_back(r.number("class id", 0, 65535));
    r.expect("hex");
    std::string hex;
    while (!r.atEnd())
        hex += r.string("hex");
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > 65535)
        throw Failure{"pass-through data of 1 to 65535 bytes in hex pairs"};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        const auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (ec != std::errc() || p != hex.data() + i + 2)
            throw Failure{"bad hex '" + hex.substr(i, 2) + "'"};
        e.bytes.push_back(static_cast<std::uint8_t>(v));
    }
}

// Every entry word, the kind it makes and its parser (none: the word alone).
struct EntryParser {
    std::string_view word;
    Kind kind;
    void (*parse)(Reader&, JobEntry&);
};
constexpr EntryParser entryParsers[] = {
    {"printer", Kind::printer, parsePrinter},
    {"set", Kind::set, parseSet},
    {"appflags", Kind::appflags, parseAppFlags},
    {"output", Kind::output, parseOutput},
    {"devmode", Kind::devMode, parseDevMode},
    {"copies", Kind::copies, parseCopies},
    {"document", Kind::document, parseDocument},
    {"page", Kind::page, nullptr},
    {"endpage", Kind::endPage, nullptr},
    {"firsthalf", Kind::firstHalf, nullptr},
    {"enddocument", Kind::endDocument, nullptr},
    {"abort", Kind::abort, nullptr},
    {"pen", Kind::pen, parsePen},
    {"units", Kind::units, parseUnits},
    {"textcolor", Kind::textColor, parseTextColour},
    {"nopen", Kind::noPen, nullptr},
    {"brush", Kind::brush, parseBrush},
    {"nobrush", Kind::noBrush, nullptr},
    {"rop", Kind::rop, parseRop},
    {"fill", Kind::fill, parseFill},
    {"cap", Kind::cap, parseCap},
    {"join", Kind::join, parseJoin},
    {"clip", Kind::clipRect, parseClip},
    {"rect", Kind::rect, box},
    {"ellipse", Kind::ellipse, box},
    {"rrect", Kind::roundRect, parseRoundRect},
    {"arc", Kind::arc, parseArc},
    {"chord", Kind::chord, parseArc},
    {"pie", Kind::pie, parseArc},
    {"polyline", Kind::polyline, parsePointList},
    {"polygon", Kind::polygon, parsePointList},
    {"bezier", Kind::bezier, parsePointList},
    {"polylineto", Kind::polylineTo, parsePointList},
    {"bezierto", Kind::bezierTo, parsePointList},
    {"path", Kind::pathBegin, parsePath},
    {"scan", Kind::scan, parseScan},
    {"image", Kind::image, parseImage},
    {"font", Kind::font, parseFont},
    {"text", Kind::text, parseText},
    {"passthrough", Kind::passThrough, parsePassThrough},
};

void parseEntry(Reader& r, std::uint32_t line, JobEntry& e)
{
    clearEntry(e, line);
    const Token& head = r.word("entry");
    const std::string_view w = head.text;
    if (head.quoted)
        throw Failure{"an entry starts with a word"};
    const auto parser = std::find_if(std::begin(entryParsers), std::end(entryParsers),
                                     [w](const EntryParser& p) { return p.word == w; });
    if (parser == std::end(entryParsers))
        throw Failure{"unknown entry '" + std::string(w) + "'"};
    // No entry has more numbers than words left: one allocation, not a growth.
    e.numbers.reserve(std::min<std::size_t>(r.left(), 2 * maxPointsPerEntry + 8));
    e.kind = parser->kind;
    if (parser->parse)
        parser->parse(r, e);
    r.end();
}

} // namespace

namespace {

// Where a line's entries go: the entries of `v` from `used` on are reused
// in place, buffers and all (a page's worth of lines then allocates nothing).
struct EntrySink {
    std::vector<JobEntry>& v;
    std::size_t used = 0;

    JobEntry& take()
    {
        if (used == v.size())
            v.emplace_back();
        return v[used++];
    }
};

// Where the quick reader puts what it reads. Kept: the entries of a sink,
// as the full reader fills them. Checked: nothing but a count of the
// numbers, for a pass that only asks whether the text is good.
struct KeptEntries {
    EntrySink& sink;
    JobEntry* e = nullptr;

    void begin(std::uint32_t line)
    {
        e = &sink.take();
        clearEntry(*e, line);
    }
    void kind(Kind k) { e->kind = k; }
    void push(std::int32_t v) { e->numbers.push_back(v); }
    std::size_t count() const { return e->numbers.size(); }
    /// A text of plain ASCII characters, each its own code.
    void characters(std::string_view s)
    {
        e->text.assign(s);
        e->codes.assign(s.begin(), s.end());
    }
    void names(std::string_view first, std::string_view second)
    {
        e->text.assign(first);
        e->text2.assign(second);
    }
    /// Whole points as the full reader keeps them, in hundredths.
    void inHundredths() { e->numbers.back() *= 100; }
};

struct CheckedEntries {
    std::size_t n = 0;
    std::vector<Kind>* kinds = nullptr; ///< the line's entries, in order

    void begin(std::uint32_t) { n = 0; }
    void kind(Kind k)
    {
        if (kinds)
            kinds->push_back(k);
    }
    void push(std::int32_t) { ++n; }
    std::size_t count() const { return n; }
    void characters(std::string_view) {}
    void names(std::string_view, std::string_view) {}
    void inHundredths() {}
};

// Reads the lines a vector page is made of (shapes, pens, brushes), text
// in plain ASCII, its colour and TrueType fonts straight from the text, with no token list. It takes only
// the plain form: on anything else (escapes, comments, other entries, a
// number out of range or written another way, a missing part) it gives up
// and the full reader reads the line, with the same entries or the same refusal.
template <typename Out> class QuickLine {
public:
    QuickLine(std::string_view line, Out& out) : p_(line.data()), end_(line.data() + line.size()), out_(out) {}

    bool read(std::uint32_t line)
    {
        while (true) {
            blanks();
            if (p_ == end_)
                return true;
            if (*p_ == ';') {
                ++p_;
                continue;
            }
            const std::string_view w = word();
            if (w.empty())
                return false;
            out_.begin(line);
            if (!entry(w))
                return false;
            blanks();
            if (p_ != end_ && *p_ != ';')
                return false;
        }
    }

private:
    static constexpr std::array<bool, 256> blank = [] {
        std::array<bool, 256> t{};
        t[' '] = t['\t'] = t['\r'] = true;
        return t;
    }();
    void blanks()
    {
        while (p_ != end_ && blank[static_cast<unsigned char>(*p_)])
            ++p_;
    }
    bool atEntryEnd()
    {
        blanks();
        return p_ == end_ || *p_ == ';';
    }
    // A word or number ends where the full reader's does, at a blank, ';'
    // or the line's end; a '#' or '"' there is left to the full reader.
    bool separated() const { return p_ == end_ || blank[static_cast<unsigned char>(*p_)] || *p_ == ';'; }
    std::string_view word()
    {
        blanks();
        const char* from = p_;
        while (p_ != end_ && *p_ >= 'a' && *p_ <= 'z')
            ++p_;
        if (!separated())
            return {};
        return std::string_view(from, static_cast<std::size_t>(p_ - from));
    }
    // A fixed-length compare, inlined: a keyword test per entry.
    template <std::size_t n> static bool is(std::string_view w, const char (&k)[n])
    {
        return w.size() == n - 1 && std::memcmp(w.data(), k, n - 1) == 0;
    }
    template <std::size_t n> bool keyword(const char (&k)[n]) { return is(word(), k); }
    // Every number of every shape is read here, in both passes over a file:
    // `count` numbers from low to high, or as many as the entry has when
    // `count` is 0 (at most `most`).
    bool numbers(std::size_t count, std::int32_t low, std::int32_t high, std::size_t most = 0)
    {
        const char* p = p_;
        for (std::size_t k = 0; count == 0 || k < count; ++k) {
            while (p != end_ && blank[static_cast<unsigned char>(*p)])
                ++p;
            if (count == 0 && (p == end_ || *p == ';' || out_.count() >= most))
                break;
            const bool negative = p != end_ && *p == '-';
            if (negative)
                ++p;
            const char* const from = p;
            std::int32_t v = 0;
            if (unsigned n = 0; end_ - p >= 8 && shortDigits(p, n, v)) {
                p += n;
            } else {
                // Nine digits at most: no overflow; longer ones go to the full reader.
                const char* const last = end_ - p > 9 ? p + 9 : end_;
                for (unsigned digit = 0;
                     p != last && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
                    v = v * 10 + static_cast<std::int32_t>(digit);
            }
            if (p == from || (p != end_ && !blank[static_cast<unsigned char>(*p)] && *p != ';'))
                return false;
            if (negative)
                v = -v;
            if (v < low || v > high)
                return false;
            out_.push(v);
        }
        p_ = p;
        return true;
    }
    // The digits at `p` (eight readable bytes) read a word at a time: false
    // when all eight are digits; else their count (perhaps 0) and value.
    static bool shortDigits(const char* p, unsigned& count, std::int32_t& value)
    {
        if constexpr (std::endian::native != std::endian::little) {
            return false;
        } else {
            constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0u;
            constexpr std::uint64_t zeros = 0x3030303030303030u;
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, p, sizeof bytes);
            // A byte is a digit when it is 0x3X and stays so with 6 added; a
            // carry out of a byte past the first non-digit moves nothing before it.
            const std::uint64_t other =
                ((bytes & highNibbles) ^ zeros) | (((bytes + 0x0606060606060606u) & highNibbles) ^ zeros);
            if (other == 0)
                return false;
            count = static_cast<unsigned>(std::countr_zero(other)) / 8;
            if (count == 0) {
                value = 0;
                return true;
            }
            // The digits moved to the top (leading zeros below), then paired
            // into two, four and eight digits at a time.
            std::uint64_t v = (bytes - zeros) << (64 - 8 * count);
            v = ((v * (1 + (10u << 8))) >> 8) & 0x00FF00FF00FF00FFu;
            v = ((v * (1 + (100u << 16))) >> 16) & 0x0000FFFF0000FFFFu;
            v = (v * (1 + (std::uint64_t{10000} << 32))) >> 32;
            value = static_cast<std::int32_t>(v);
            return true;
        }
    }
    bool number(std::int32_t low, std::int32_t high) { return numbers(1, low, high); }
    bool rgb() { return numbers(3, 0, 255); }
    bool points(std::size_t minimum)
    {
        // The full reader refuses a point list longer than the most; here
        // one more number is read, then given up on.
        const std::size_t most = 2 * maxPointsPerEntry + 1;
        if (!numbers(0, -32768, 32767, most))
            return false;
        const std::size_t n = out_.count();
        return n % 2 == 0 && n >= 2 * minimum && n <= 2 * maxPointsPerEntry;
    }

    bool entry(std::string_view w)
    {
        switch (w.size()) {
        case 3:
            if (is(w, "pen")) {
                out_.kind(Kind::pen);
                return number(0, 32767) && keyword("rgb") && rgb();
            }
            break;
        case 4:
            if (is(w, "page")) {
                out_.kind(Kind::page);
                return true;
            }
            if (is(w, "rect")) {
                out_.kind(Kind::rect);
                return box();
            }
            if (is(w, "font"))
                return trueTypeFont();
            if (is(w, "text")) {
                out_.kind(Kind::text);
                return keyword("enc") && number(0, 255) && keyword("at") && numbers(2, -32768, 32767) &&
                       plainText();
            }
            if (is(w, "path")) {
                const std::string_view what = word();
                if (is(what, "begin")) {
                    out_.kind(Kind::pathBegin);
                    return true;
                }
                if (!is(what, "end"))
                    return false;
                out_.kind(Kind::pathEnd);
                if (atEntryEnd()) {
                    out_.push(0);
                    return true;
                }
                if (*p_ >= 'a' && *p_ <= 'z') {
                    if (!keyword("close"))
                        return false;
                    out_.push(1);
                    return true;
                }
                return number(0, 3);
            }
            break;
        case 5:
            if (is(w, "brush")) {
                out_.kind(Kind::brush);
                return keyword("rgb") && rgb();
            }
            if (is(w, "nopen")) {
                out_.kind(Kind::noPen);
                return true;
            }
            break;
        case 6:
            if (is(w, "bezier"))
                return shape(Kind::bezier, 4);
            break;
        case 7:
            if (is(w, "endpage")) {
                out_.kind(Kind::endPage);
                return true;
            }
            if (is(w, "ellipse")) {
                out_.kind(Kind::ellipse);
                return box();
            }
            if (is(w, "nobrush")) {
                out_.kind(Kind::noBrush);
                return true;
            }
            if (is(w, "polygon"))
                return shape(Kind::polygon, 2);
            break;
        case 8:
            if (is(w, "polyline"))
                return shape(Kind::polyline, 2);
            if (is(w, "bezierto"))
                return shape(Kind::bezierTo, 1);
            break;
        case 9:
            if (is(w, "textcolor"))
                return textColour();
            break;
        case 10:
            if (is(w, "polylineto"))
                return shape(Kind::polylineTo, 1);
            break;
        default:
            break;
        }
        return false;
    }
    // A text colour: "rgb" may go unsaid; another word goes to the full reader.
    bool textColour()
    {
        out_.kind(Kind::textColor);
        blanks();
        if (p_ != end_ && *p_ >= 'a' && *p_ <= 'z' && !keyword("rgb"))
            return false;
        return rgb();
    }
    // A TrueType file named by a plain word, at whole points.
    bool trueTypeFont()
    {
        out_.kind(Kind::font);
        if (!keyword("ttf"))
            return false;
        const std::string_view path = plainWord();
        if (path.empty() || !number(1, 1000))
            return false;
        out_.names("ttf", path);
        out_.inHundredths();
        return true;
    }
    // An unquoted word of printable ASCII (a file's path), ending where the
    // full reader ends it; empty when it ends otherwise.
    std::string_view plainWord()
    {
        blanks();
        const char* const from = p_;
        while (p_ != end_ && *p_ > ' ' && *p_ <= '~' && *p_ != ';' && *p_ != '#' && *p_ != '"')
            ++p_;
        if (!separated())
            return {};
        return std::string_view(from, static_cast<std::size_t>(p_ - from));
    }
    // A quoted text of printable ASCII alone, ending the entry: no escape,
    // nothing for the UTF-8 decoder.
    bool plainText()
    {
        blanks();
        if (p_ == end_ || *p_ != '"')
            return false;
        const char* const from = ++p_;
        while (p_ != end_ && *p_ >= ' ' && *p_ <= '~' && *p_ != '"' && *p_ != '\\')
            ++p_;
        const auto n = static_cast<std::size_t>(p_ - from);
        if (p_ == end_ || *p_ != '"' || n == 0 || n > 32767)
            return false;
        ++p_;
        if (!separated())
            return false;
        out_.characters(std::string_view(from, n));
        return true;
    }
    bool box() { return numbers(4, -32768, 32767); }
    bool shape(Kind kind, std::size_t minimum)
    {
        out_.kind(kind);
        if (!points(minimum))
            return false;
        const std::size_t n = out_.count() / 2;
        return !(kind == Kind::bezier && (n - 1) % 3 != 0) && !(kind == Kind::bezierTo && n % 3 != 0);
    }

    const char* p_;
    const char* end_;
    Out& out_;
};

// The full reader's entries of one line, into `out`; "" or why the line is refused.
std::string parseFully(std::string_view current, std::uint32_t line, EntrySink& out)
{
    // Kept from line to line: a page has thousands of lines.
    thread_local Tokens tokens;
    if (tokens.unescaped.capacity() > 64 * 1024 || tokens.tokens.capacity() > 16 * 1024)
        tokens = Tokens{}; // a huge line before this one keeps no memory
    std::string error;
    if (current.find('\0') != std::string_view::npos)
        return "NUL byte in the line";
    if (!tokenize(current, tokens, error))
        return error;
    try {
        std::size_t from = 0;
        for (const std::size_t to : tokens.entryEnds) {
            if (to > from) {
                Reader reader(tokens.tokens.data() + from, to - from);
                parseEntry(reader, line, out.take());
            }
            from = to;
        }
    } catch (const Failure& f) {
        return f.message;
    }
    return {};
}

// Adds the entries of one line to `out`; "" or why the line is refused.
std::string parseLine(std::string_view current, std::uint32_t line, EntrySink& out)
{
    const std::size_t before = out.used;
    KeptEntries kept{out};
    if (QuickLine<KeptEntries>(current, kept).read(line))
        return {};
    out.used = before;
    return parseFully(current, line, out);
}

// As parseLine, keeping nothing but what a line the quick reader gives up
// on needs: "" or why the line is refused.
// `kinds` gets the line's entries.
std::string checkLine(std::string_view current, std::uint32_t line, std::vector<JobEntry>& scratch,
                      std::vector<Kind>& kinds)
{
    kinds.clear();
    CheckedEntries counted;
    counted.kinds = &kinds;
    if (QuickLine<CheckedEntries>(current, counted).read(line))
        return {};
    kinds.clear();
    EntrySink sink{scratch};
    std::string error = parseFully(current, line, sink);
    for (std::size_t i = 0; i < sink.used; ++i)
        kinds.push_back(scratch[i].kind);
    return error;
}

// What an editor may write before the first line of a UTF-8 text.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

// The order of a job's entries, checked as the job is read: a page
// or drawing belongs in the one document, a document holds a page, and the
// printer's settings come before the document.
class JobStructure {
public:
    /// "" or why the entry cannot stand where it is.
    std::string take(Kind k, std::uint32_t line)
    {
        switch (k) {
        case Kind::printer:
        case Kind::set:
        case Kind::appflags:
        case Kind::output:
        case Kind::devMode:
            if (documentLine_ != 0)
                return std::string(jobEntryName(k)) + " comes after the document began (line " +
                       std::to_string(documentLine_) + "): the printer's settings come before the document";
            return {};
        case Kind::document:
            if (documentLine_ != 0)
                return "a second document: the job holds one (line " + std::to_string(documentLine_) +
                       " began it)";
            documentLine_ = line;
            open_ = true;
            return {};
        case Kind::endDocument:
        case Kind::abort:
            if (!open_)
                return std::string(jobEntryName(k)) + " outside a document";
            open_ = false;
            // An abort drops the page; an end would leave it unended.
            if (k == Kind::endDocument && pageLine_ != 0)
                return "enddocument inside the page begun on line " + std::to_string(pageLine_) +
                       " (endpage ends it)";
            pageLine_ = 0;
            if (k == Kind::endDocument && !sawPage_)
                return "the document begun on line " + std::to_string(documentLine_) + " has no page";
            return {};
        case Kind::copies:
        case Kind::units:
        case Kind::pen:
        case Kind::noPen:
        case Kind::brush:
        case Kind::noBrush:
        case Kind::rop:
        case Kind::fill:
        case Kind::cap:
        case Kind::join:
        case Kind::clipRect:
        case Kind::clipPage:
        case Kind::font:
        case Kind::textColor:
            return {}; // the job's state, kept for the page to come
        default:
            if (!open_)
                return std::string(k == Kind::page ? "a page" : jobEntryName(k)) + " outside a document" +
                       (documentLine_ != 0 ? " (it ended before this line)" : " (no document line before it)");
            return inDocument(k, line);
        }
    }
    /// "" or why the text may not end here (a document left open ends the
    /// job aborted, as the runner says).
    Refusal end() const
    {
        if (open_ && !sawPage_)
            return {documentLine_, "the document has no page"};
        return {};
    }

private:
    // An entry of the open document: a page begins and ends in it, and
    // what draws stands on a page.
    std::string inDocument(Kind k, std::uint32_t line)
    {
        // Built only for a refusal: every drawing entry of a page comes here.
        const auto before = [this] {
            return pageEndLine_ != 0 ? " (the page before ended on line " + std::to_string(pageEndLine_) + ")"
                                     : std::string(" (no page line before it)");
        };
        switch (k) {
        case Kind::page:
            if (pageLine_ != 0)
                return "a page inside the page begun on line " + std::to_string(pageLine_) + " (endpage ends it)";
            pageLine_ = line;
            sawPage_ = true;
            return {};
        case Kind::endPage:
            if (pageLine_ == 0)
                return "endpage without a page" + before();
            pageLine_ = 0;
            pageEndLine_ = line;
            return {};
        case Kind::firstHalf:
        case Kind::passThrough:
        case Kind::clipPath:
            return {}; // between pages too: a mark, printer bytes, a clip saved or restored
        default:
            if (pageLine_ == 0)
                return std::string(jobEntryName(k)) + " outside a page" + before();
            return {};
        }
    }

    std::uint32_t documentLine_ = 0;
    std::uint32_t pageLine_ = 0;    ///< the open page's
    std::uint32_t pageEndLine_ = 0; ///< the last page's end
    bool open_ = false;
    bool sawPage_ = false;
};

namespace {

// A line longer than this is read in pieces, each ending at a ';' between
// entries, so the entries of a long line are never all held at once.
constexpr std::size_t pieceBytes = 64 * 1024;

// The length of the first piece of `line`: all of it when short, else up to
// the first ';' between entries past pieceBytes (a '#' outside quotes ends
// the line; in quotes a backslash takes the byte after it).
std::size_t pieceLength(std::string_view line)
{
    if (line.size() <= pieceBytes)
        return line.size();
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '#') {
            break;
        } else if (c == ';' && i >= pieceBytes) {
            return i + 1;
        }
    }
    return line.size();
}

} // namespace

JobText readJobText(std::string_view text)
{
    JobText out;
    if (text.size() > maxJobTextBytes) {
        out.error = {1, "the job text is too large"};
        return out;
    }
    std::uint32_t line = 0;
    std::size_t start = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    EntrySink sink{out.entries};
    while (start < text.size()) {
        ++line;
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        std::string_view rest = text.substr(start, stop - start);
        start = stop + 1;
        do {
            const std::size_t length = pieceLength(rest);
            if (const std::string error = parseLine(rest.substr(0, length), line, sink); !error.empty()) {
                out.entries.clear();
                out.error = {line, error};
                return out;
            }
            rest.remove_prefix(length);
        } while (!rest.empty());
    }
    out.entries.resize(sink.used); // a line given up by the quick reader may leave one behind
    return out;
}

Refusal checkJobOrder(const std::vector<JobEntry>& entries)
{
    JobStructure structure;
    for (const JobEntry& e : entries)
        if (std::string why = structure.take(e.kind, e.line); !why.empty())
            return {e.line, std::move(why)};
    return structure.end();
}

JobTextStream::JobTextStream(std::istream& in) : in_(in) {}

JobTextStream::~JobTextStream() = default;

void JobTextStream::checkOrder(bool on)
{
    if (!on)
        order_.reset();
    else if (!order_)
        order_ = std::make_unique<JobStructure>();
}

bool JobTextStream::readLine(std::string_view& line)
{
    lineText_.clear();
    bool started = false;
    while (true) {
        if (at_ == buffer_.size()) {
            buffer_.resize(64 * 1024);
            in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            buffer_.resize(static_cast<std::size_t>(in_.gcount()));
            at_ = 0;
            if (buffer_.empty()) {
                line = lineText_;
                return started;
            }
        }
        const char* from = buffer_.data() + at_;
        const std::size_t left = buffer_.size() - at_;
        const auto* stop = static_cast<const char*>(std::memchr(from, '\n', left));
        const std::size_t take = stop ? static_cast<std::size_t>(stop - from) : left;
        if (stop && !started) {
            // A line whole in the buffer is read where it lies, not copied.
            line = std::string_view(from, take);
            at_ += take + 1;
            return true;
        }
        // Past the cap the rest of the line is not kept: it is refused anyway.
        if (lineText_.size() <= maxJobTextBytes)
            lineText_.append(from, std::min(take, maxJobTextBytes + 1 - lineText_.size()));
        started = true;
        at_ += take;
        if (stop) {
            ++at_;
            line = lineText_;
            return true;
        }
    }
}

bool JobTextStream::nextPiece(std::string_view& piece, std::string& error)
{
    if (rest_.empty()) {
        // The line read stays where it lies until its last piece is read.
        if (!readLine(rest_))
            return false;
        if (++line_ == 1 && rest_.starts_with(byteOrderMark))
            rest_.remove_prefix(byteOrderMark.size());
        if (rest_.size() > maxJobTextBytes) {
            error = "the line is too long";
            rest_ = {};
            return true;
        }
    }
    const std::size_t length = pieceLength(rest_);
    piece = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
}

bool JobTextStream::next(std::vector<JobEntry>& entries)
{
    if (!error_.empty() || done_) {
        entries.clear();
        return false;
    }
    // The last batch's entries are refilled in place for this one.
    EntrySink sink{entries};
    std::string_view piece;
    std::string error;
    while (true) {
        if (!nextPiece(piece, error)) {
            done_ = true;
            if (order_)
                error_ = order_->end();
            if (!error_.empty()) {
                entries.clear();
                return false;
            }
            entries.resize(sink.used);
            return !entries.empty();
        }
        const std::size_t before = sink.used;
        if (error.empty())
            error = parseLine(piece, line_, sink);
        for (std::size_t i = before; order_ && error.empty() && i < sink.used; ++i)
            error = order_->take(entries[i].kind, line_);
        if (!error.empty()) {
            entries.clear();
            error_ = {line_, error};
            return false;
        }
        if (sink.used >= maxStreamEntries ||
            (sink.used > 0 && entries[sink.used - 1].kind == JobEntry::Kind::endPage)) {
            entries.resize(sink.used);
            return true;
        }
    }
}

bool JobTextStream::checkRest()
{
    if (!error_.empty())
        return false;
    std::vector<JobEntry> scratch;
    std::vector<Kind> kinds;
    std::string_view piece;
    std::string error;
    while (!done_) {
        if (!nextPiece(piece, error)) {
            done_ = true;
            if (order_)
                error_ = order_->end();
            break;
        }
        if (error.empty())
            error = checkLine(piece, line_, scratch, kinds);
        for (std::size_t i = 0; order_ && error.empty() && i < kinds.size(); ++i)
            error = order_->take(kinds[i], line_);
        if (!error.empty()) {
            error_ = {line_, error};
            return false;
        }
    }
    return error_.empty();
}

bool fontTakesEncoding(std::string_view font, std::int32_t encoding)
{
    return std::any_of(std::begin(fontEncodings), std::end(fontEncodings), [&](const FontEncoding& f) {
        return f.font == font && encoding >= f.first && encoding <= f.last;
    });
}

std::optional<std::u16string> utf16Of(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const std::optional<std::uint32_t> v = utf8At(utf8, i, length);
        if (!v)
            return std::nullopt;
        if (*v > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((*v - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((*v - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(*v);
        }
        i += length;
    }
    return out;
}

std::string encodingsOf(std::string_view font)
{
    // Neighbouring ids join into one range: "1, 3-9, 12, 14-16".
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (const FontEncoding& f : fontEncodings) {
        if (f.font != font)
            continue;
        if (!ranges.empty() && ranges.back().second + 1 == f.first)
            ranges.back().second = f.last;
        else
            ranges.emplace_back(f.first, f.last);
    }
    std::string out;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto [first, last] = ranges[i];
        out += (i == 0 ? "" : i + 1 == ranges.size() ? " or " : ", ") + std::to_string(first) +
               (first == last ? "" : "-" + std::to_string(last));
    }
    return out;
}

std::string jobTextEncodings()
{
    std::string out;
    for (const FontEncoding& f : fontEncodings) {
        const std::string ids = f.first == f.last ? std::to_string(f.first)
                                                  : std::to_string(f.first) + "-" + std::to_string(f.last);
        out += std::string("  ") + f.font + std::string(9 - std::strlen(f.font), ' ') + "enc " + ids +
               std::string(ids.size() < 6 ? 6 - ids.size() : 1, ' ') + f.meaning + "\n";
    }
    out += "A text is UTF-8. Under a code page each character is converted into it, and one\n"
           "the code page lacks is refused; \\xHH and \\uHHHH give a code as it is, unconverted\n"
           "(under a code page the page's own letter of that byte). \\\\ and \\\" give \\ and \".\n";
    return out;
}

std::string characterName(std::uint32_t v)
{
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(v));
    if (v < 0x20 || (v >= 0x7F && v < 0xA0))
        return number;
    return "'" + utf8Of(v) + "' (" + number + ")";
}

EncodedText encodeText(const std::vector<std::uint32_t>& codes, std::string_view font, std::int32_t encoding,
                       GUnicodeConverter* converter)
{
    EncodedText out;
    encodeText(codes, font, encoding, converter, out);
    return out;
}

void encodeText(const std::vector<std::uint32_t>& codes, std::string_view font, std::int32_t encoding,
                GUnicodeConverter* converter, EncodedText& out)
{
    out.codes.clear();
    out.error.clear();
    const FontEncoding* f = nullptr;
    for (const FontEncoding& candidate : fontEncodings)
        if (candidate.font == font && encoding >= candidate.first && encoding <= candidate.last)
            f = &candidate;
    if (!f) {
        out.error = "a " + std::string(font) + " font takes encoding " + encodingsOf(font) + ", not " +
                    std::to_string(encoding);
        return;
    }
    const bool wide = encoding == 1 || encoding == 16;
    // The font's own codes of a code page are those of its encoding id.
    const std::uint32_t table = encoding == 1 ? 4 : static_cast<std::uint32_t>(encoding);
    const auto refuse = [&](std::string why) {
        out.codes.clear();
        out.error = std::move(why);
    };
    // Every character of every text entry comes here: written in place,
    // with what decides a character's way read once.
    const std::uint16_t codePage = f->codePage;
    const bool symbols = encoding == 3;
    out.codes.resize(codes.size());
    std::uint16_t* to = out.codes.data();
    for (const std::uint32_t v : codes) {
        if (v & rawCode) {
            const std::uint32_t code = v & ~rawCode;
            if (!wide && code > 0xFF) {
                char escape[16];
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
                return refuse("the escape " + std::string(escape) + " is beyond the byte codes of encoding " +
                              std::to_string(encoding) + " (use \\xHH)");
            }
            *to++ = static_cast<std::uint16_t>(code);
        } else if (codePage != 0) {
            const std::uint16_t b = v < 0x80 ? static_cast<std::uint16_t>(v)
                                    : converter && v <= 0xFFFF
                                        ? converter->fromUnicode(static_cast<std::uint16_t>(v), table)
                                        : 0;
            if (v >= 0x80 && (b < 0x80 || b > 0xFF))
                return refuse("Windows " + std::to_string(codePage) + " (encoding " + std::to_string(encoding) +
                              ") has no " + characterName(v));
            *to++ = b;
        } else if (symbols) {
            if (v > 0xFF && (v < 0xF000 || v > 0xF0FF))
                return refuse("symbol codes take characters up to U+00FF or U+F020-U+F0FF, not " +
                              characterName(v));
            *to++ = static_cast<std::uint16_t>(v & 0xFF);
        } else {
            // Unicode, or glyph indices: 16-bit codes. No font here maps a
            // character beyond U+FFFF (their character maps end there).
            if (v > 0xFFFF)
                return refuse(characterName(v) + " lies beyond U+FFFF, which encoding " + std::to_string(encoding) +
                              " cannot print");
            *to++ = static_cast<std::uint16_t>(v);
        }
    }
}

const char* jobTextEntries()
{
    return "  printer PROFILE                  one of the printers (profiles) listed below\n"
           "  set GROUP/KEY[/KEY...] VALUE     settings override: a number or a \"string\"\n"
           "  set GROUP/KEY treatment TM TH GM GH RM RH   colour treatment (colour map and\n"
           "                                   halftone for text, graphics, raster)\n"
           "  appflags FLAGS ; output FILE | - ; copies N   (1 to the printer's most, 999)\n"
           "  devmode FILE                     the settings of a saved DEVMODE (read only;\n"
           "                                   `set` lines after it change them further)\n"
           "  units N                          N units per inch from here on (600 at the start)\n"
           "  document [\"NAME\"] ; page ; endpage ; firsthalf ; enddocument ; abort   (what\n"
           "      draws stands between a page and its endpage: shapes, paths, scan lines,\n"
           "      images, text; a page ends before the next page or enddocument)\n"
           "  pen WIDTH rgb R G B | nopen ; brush rgb R G B | nobrush   (pen: black, 1 unit;\n"
           "                                   brush: solid white, until these lines)\n"
           "  textcolor R G B                  the colour of text (black at the start)\n"
           "  brush pattern FILE [transparent]   (a PBM tile; transparent: its white\n"
           "      bits leave what lies under them)\n"
           "  rop ROP ; fill 0|1 ; cap 0-2 ; join 0-2 [MITER]\n"
           "  clip rect L T R B | clip page | clip path MODE   (0 save, 1 restore,\n"
           "                                   2 and 3 clip to the open path)\n"
           "  rect|ellipse L T R B ; rrect L T R B W H ; arc|chord|pie L T R B X1 Y1 X2 Y2\n"
           "  polyline|polygon|bezier|polylineto|bezierto X Y X Y ...\n"
           "  path begin ; path end [MODE | close]\n"
           "  scan start [Y] ; scan Y X1 X2 [X1 X2 ...] ; scan end\n"
           "  image pbm FILE src X Y W H dst L T R B [prescaled] [bare] [transparent]\n"
           "      (PBM 1 black, 0 white, whatever the brush; transparent: 0 bits leave what\n"
           "      lies under them); src: an area in the image's pixels, holding some of\n"
           "      it (only that part prints, at the scale of the whole area); prescaled:\n"
           "      already at the printer's resolution, placed at L T, R and B only giving\n"
           "      its size in printer dots; bare: no palette, the bits in the platform's\n"
           "      1-bit convention, 0 black)\n"
           "  font resident \"FACE\" SIZE | font ttf FILE SIZE | font bitmap SIZE   (SIZE in\n"
           "      points to 1/100, 0.01-1000: 9.5, 11.04; every printer takes the nearest\n"
           "      printer dot, 0.12 pt at 600 dpi, and the PCL 5e printer's own fonts the\n"
           "      nearest quarter point; resident: Courier, CG Times, Univers, Arial,\n"
           "      Times New Roman, Letter Gothic, each also as \"FACE Bold\";\n"
           "      font installed \"FACE\" SIZE: a face of a font image installed on the\n"
           "      printer (the font installer lists it), never a resident one;\n"
           "      ttf: a TrueType file; bitmap: the rendering module's own face, the font\n"
           "      of a job until its first font line, at 12 points)\n"
           "  text enc N at X Y \"TEXT\" | text enc N pos \"TEXT\" X Y X Y ...   (X Y: the\n"
           "      start of the baseline, each character where the advances before it\n"
           "      put it at SIZE (a resident or ttf font's own, not rounded to dots);\n"
           "      pos: one position per character; TEXT is UTF-8,\n"
           "      with \\xHH and \\uHHHH for codes as they are: see the encodings below.\n"
           "      A character the font has no glyph for prints as its empty box, and\n"
           "      standard error names such characters once for each font. Hebrew and\n"
           "      Arabic print in the order their characters are given, left to right,\n"
           "      and Arabic letters unjoined: give them in the order they are seen,\n"
           "      Arabic in its presentation forms, U+FB50-U+FEFF)\n"
           "  passthrough CLASSID hex BYTES\n";
}

const char* jobEntryName(JobEntry::Kind kind)
{
    static constexpr const char* names[] = {
        "printer",    "set",       "appflags",    "output",     "copies",   "document",   "page",
        "endpage",    "firsthalf", "enddocument", "abort",      "pen",      "nopen",      "brush",
        "nobrush",    "rop",       "fill",        "cap",        "join",     "clip rect",  "clip page",
        "clip path",  "rect",      "ellipse",     "rrect",      "arc",      "chord",      "pie",
        "polyline",   "polygon",   "bezier",      "polylineto", "bezierto", "path begin", "path end",
        "scan start", "scan",      "scan end",    "image",      "font",     "text",       "text pos",
        "passthrough", "devmode",   "units",    "textcolor"};
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}

} // namespace jobtext
