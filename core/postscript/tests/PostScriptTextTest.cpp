// Text and downloaded fonts of the PostScript back-end: the code mapper, the
// defined-font table, the Type 1 encodings and encryption, the Type 42
// string layout, and jobs with text played through the printer.

#include "DscChecker.h"
#include "GConfiguration.h"
#include "GDownloadFace.h"
#include "GDownloadHeaderCommand.h"
#include "GJobAbort.h"
#include "GPostScriptCharCodeMap.h"
#include "GPostScriptFontList.h"
#include "GPostScriptFontRef.h"
#include "PSFontCodec.h"
#include "PSFontResources.h"
#include "PsFontSupport.h"
#include "RWByteOrder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <vector>

namespace {

using pstest::countOf;
using pstest::FontPlatform;
using pstest::textRun;

// ---- Code mapper -----------------------------------------------------------------------------

TEST(PostScriptCharCodeMap, FoldsWideCodesOntoSubFontsWithoutWrapping)
{
    // Codes below 0x100 stay as they are, here 0x41. A wider code takes the next free place in
    // sub-fonts 1 and up, in order of first use: the high byte of the result is the sub-font, the
    // low byte runs from 0x21 to 0xFF. One sub-font so holds 0xFF - 0x21 + 1 = 223 wide codes.
    GPostScriptCharCodeMap map;
    EXPECT_EQ(map.mapCode(0x41), 0x41);
    EXPECT_EQ(map.mapCode(0x3042), 0x121);
    EXPECT_EQ(map.mapCode(0x3043), 0x122);
    std::uint16_t code = 0x3044;
    // 220 more new codes, so with 0x3042 and 0x3043 the map holds 222 and the last one got 0x1FE.
    // The counts in the checks below depend on this bound.
    for (int i = 3; i < 223; ++i)
        map.mapCode(code++);
    EXPECT_EQ(map.mapCode(0x3042), 0x121) << "a code keeps its value";
    EXPECT_EQ(map.mapCode(code++), 0x1FF) << "the 223rd new code";
    EXPECT_EQ(map.mapCode(code++), 0x221) << "the 224th skips 0x200-0x220";
    // Every sub-font full: new codes get 0 instead of codes of sub-font 0.
    std::uint16_t last = 0;
    for (std::uint32_t c = 0x100; c <= 0xFFFF && last != GPostScriptCharCodeMap::exhausted; ++c)
        if (c < 0x3042 || c >= code)
            last = map.mapCode(static_cast<std::uint16_t>(c));
    EXPECT_EQ(last, GPostScriptCharCodeMap::exhausted);
    EXPECT_EQ(map.mapCode(0x3042), 0x121);
    // Clearing also sets the numbering back: a code not seen before gets 0x121, the first place of
    // sub-font 1, as 0x3042 did at the start.
    map.clear();
    EXPECT_EQ(map.mapCode(0x5000), 0x121);
}

// ---- Type 1 numbers, encryption and charstrings --------------------------------------------------

TEST(PostScriptHelpers, NamesPointsAndHexChunks)
{
    // Each white-space character turns into one underscore and runs are not merged: the CR LF in
    // the second name gives two. PostScript names end at white space, so a face name with a blank
    // would otherwise break into two tokens.
    for (const auto& [in, out] : {std::pair{"Arial Bold", "Arial_Bold"}, std::pair{"a\tb\r\nc", "a_b__c"},
                                  std::pair{"", ""}, std::pair{"NoSpace", "NoSpace"}})
        EXPECT_EQ(std::string(GPostScript::nameWithUnderscores(in).view()), out) << in;

    // The edges belong to the box on all four sides: the corners (10,20) and (30,40) are inside,
    // one unit further out is not.
    const GRect box(10, 20, 30, 40);
    for (const auto& [x, y, inside] : {std::tuple{10, 20, 1}, std::tuple{30, 40, 1}, std::tuple{20, 30, 1},
                                       std::tuple{9, 30, 0}, std::tuple{31, 30, 0}, std::tuple{20, 19, 0},
                                       std::tuple{20, 41, 0}})
        EXPECT_EQ(GPostScript::pointInBox(GPoint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)), box),
                  inside)
            << x << "," << y;

    // The hex digits of the bytes, then zero bytes up to a multiple of 4.
    const auto hexOf = [](const std::vector<std::uint8_t>& bytes, bool pad) {
        // Writes the bytes through a fresh writer and returns the hex digits alone. Line breaks
        // may fall anywhere, so they are dropped before comparing, but a character that is neither
        // a digit nor CR or LF fails the test.
        pstest::Capture c;
        PSLIB w(&c);
        EXPECT_EQ(GPostScript::writeHexChunked(w, bytes.data(), static_cast<std::uint32_t>(bytes.size()), pad), 0);
        std::string digits;
        for (const char ch : pstest::allOf(w, c))
            if (std::isxdigit(static_cast<unsigned char>(ch)))
                digits += ch;
            else
                EXPECT_TRUE(ch == '\r' || ch == '\n');
        return digits;
    };
    EXPECT_EQ(hexOf({0x01, 0xAB, 0xFF, 0x10, 0x7F}, true), "01ABFF107F000000");
    EXPECT_EQ(hexOf({0x01, 0xAB, 0xFF, 0x10, 0x7F}, false), "01ABFF107F");
    EXPECT_EQ(hexOf({0x01, 0x02, 0x03, 0x04}, true), "01020304");
    EXPECT_EQ(hexOf({}, true), "");
    // Beyond one piece the bytes still come out whole and in order.
    for (const std::uint32_t n : {65535u, 65536u, 70001u}) {
        // Multiples of 7 modulo 256 repeat only after 256 bytes, so a lost, doubled or swapped
        // byte near a cut shows up in the digits.
        std::vector<std::uint8_t> bytes(n);
        for (std::uint32_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        // The length is rounded up to a multiple of 4 before doubling: 70,001 bytes become 70,004
        // and so 140,008 digits.
        const std::string digits = hexOf(bytes, true);
        ASSERT_EQ(digits.size(), 2u * ((n + 3) / 4 * 4)) << n;
        // Looks at the bytes from 65,534 on. Byte 65,534 is F2, byte 65,535 is F9 and byte 65,536
        // is 00. With n = 65,535 the F2 is the last data byte and one zero byte pads it, with
        // 65,536 nothing is padded, and with 70,001 the data runs on. At the end of the string
        // substr returns four digits instead of six.
        EXPECT_EQ(digits.substr(2 * 65534, 6), n == 65535 ? "F200" : n == 65536 ? "F2F9" : "F2F900") << n;
    }
}

TEST(PostScriptType1, CharstringNumbers)
{
    // Both sides of each change of length. One byte holds v + 139. Two bytes hold 108 to 1131 as
    // (b - 247) * 256 + c + 108, so 1131 is 3 * 256 + 255 + 108 and gives 250, 255; negative
    // values mirror this from 251 up. The rest is the byte 255 and a big-endian 32-bit two's
    // complement number: 1132 is 0x046C, hence 4, 108.
    const struct {
        std::int32_t value;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {107, {246}},                // last one-byte value
        {-107, {32}},                // first one-byte value
        {108, {247, 0}},             // first positive two-byte value
        {-108, {251, 0}},            // first negative two-byte value
        {1131, {250, 255}},          // last positive two-byte value
        {-1131, {254, 255}},         // last negative two-byte value
        {1132, {255, 0, 0, 4, 108}}, // five bytes from here
        {-1132, {255, 0xFF, 0xFF, 0xFB, 0x94}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::uint8_t> out;
        // The return value is the number of bytes appended, which must agree with what the vector
        // received.
        EXPECT_EQ(psfont::encodeCharstringNumber(out, c.value), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(out, c.bytes);
    }
}

// The decryption of the published Type 1 format, written from it.
std::vector<std::uint8_t> decrypt(const std::vector<std::uint8_t>& cipher, std::uint16_t r)
{
    // The key runs on with the cipher byte, not the plain one, and only after the current byte is
    // decoded; swapping the two lines would spoil the output from the first byte on. The four lead
    // bytes that encryption puts in front stay in the result, so callers skip them themselves.
    std::vector<std::uint8_t> plain;
    for (const std::uint8_t c : cipher) {
        plain.push_back(static_cast<std::uint8_t>(c ^ (r >> 8)));
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return plain;
}

// Joins hex digits in pairs and skips everything else, so the line breaks of the output need no
// removal. Lower-case a to f count as something else and are skipped too, so the hex must be upper
// case. A digit without a partner at the end is dropped.
std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    // -1 means that no first digit is waiting. Zero cannot serve as the mark because it is a valid
    // digit.
    int high = -1;
    for (const char ch : hex) {
        int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

TEST(PostScriptType1, EexecSectionDecryptsToThePrivateDictionary)
{
    // Takes the section through the encryption and the hex writer and back through decrypt, which
    // shares no code with them, so a mistake made the same way in both directions cannot cancel
    // out.
    const auto plain = GPostScript::type1PrivateSection();
    const auto cipher = psfont::encryptType1(plain, psfont::eexecKey);
    const std::string hex = psfont::hexLines(cipher, 64);
    // Two digits a byte plus CR LF after each line of 64 digits, also after a short last one: 40
    // bytes would give 80 digits on two lines, 84 characters.
    EXPECT_EQ(hex.size(), 2 * cipher.size() + 2 * ((2 * cipher.size() + 63) / 64));
    // Upper case only, as fromHex would silently skip lower-case digits.
    EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos);
    // The key is written as a number here, so a changed eexecKey makes the comparison below fail.
    const auto back = decrypt(fromHex(hex), 55665);
    // Stops here on a difference, since the steps below cut pieces out of the result by position.
    // The plain text already holds the four lead bytes, which is why whole vectors can be
    // compared.
    ASSERT_EQ(back, plain);
    const std::string text(back.begin() + 4, back.end());
    EXPECT_EQ(text.rfind("dup/Private 8 dict dup begin/RD{", 0), 0u);
    EXPECT_NE(text.find("mark currentfile\r\nclosefile "), std::string::npos);
    // The .notdef charstring decrypts to four leading bytes and an empty glyph.
    const std::size_t at = text.find("/.notdef 8 RD ") + 14 + 4;
    // The offset counts in the decrypted bytes, not in the text: 14 for the length of the searched
    // string and 4 for the lead bytes that the text leaves out. The charstring is encrypted a
    // second time inside the section, with its own key 4330. Its 8 bytes are 4 lead bytes and 139
    // 139 13 14, that is 0 0 hsbw endchar.
    const auto charstring =
        decrypt(std::vector<std::uint8_t>(back.begin() + static_cast<std::ptrdiff_t>(at),
                                          back.begin() + static_cast<std::ptrdiff_t>(at) + 8),
                4330);
    EXPECT_EQ(std::vector<std::uint8_t>(charstring.begin() + 4, charstring.end()),
              (std::vector<std::uint8_t>{139, 139, 13, 14}));
}

// Builds the input of charstringFromOutline: a ten-byte header with the side bearing at byte 2 and
// the advance at byte 4, both big-endian, then the polygons one after another. The other header
// bytes are zero.
std::vector<std::uint8_t> outlineBuffer(std::int16_t lsb, std::int16_t advance,
                                        const std::vector<std::vector<std::uint8_t>>& polygons)
{
    std::vector<std::uint8_t> b{0,
                                0,
                                static_cast<std::uint8_t>(lsb >> 8),
                                static_cast<std::uint8_t>(lsb),
                                static_cast<std::uint8_t>(advance >> 8),
                                static_cast<std::uint8_t>(advance),
                                0,
                                0,
                                0,
                                0};
    for (const auto& p : polygons)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

using rwbytes::appendBe16;
using rwbytes::appendBe32;

TEST(PostScriptType1, OutlinesBecomeCharstrings)
{
    // A space: no polygons, only the side bearing and width.
    std::vector<std::uint8_t> cs;
    // The result starts with the four lead bytes 0x47 0x24 0xB5 0xCA. Then come the numbers 0 0
    // 651 0 and the two-byte operator 12 7, with 651 as 249, 31: (249 - 247) * 256 + 31 + 108.
    // With no polygon the closing 14 follows at once.
    ASSERT_TRUE(psfont::charstringFromOutline(outlineBuffer(0, 651, {}), cs));
    EXPECT_EQ(cs, (std::vector<std::uint8_t>{0x47, 0x24, 0xB5, 0xCA, 139, 139, 249, 31, 139, 12, 7, 14}));

    // A triangle from (10,0): polyline (110,0) (10,100); a quadratic spline
    // contour from (0,0) through control (30,60) to (60,0).
    std::vector<std::uint8_t> tri;
    // The size of the whole polygon in bytes: 16 for the header with the start point, 4 for the
    // kind and point count of the one curve, and 16 for two points of two 32-bit numbers. It has
    // to change along with the number of points.
    appendBe32(tri, 16 + 4 + 16);
    appendBe32(tri, 24);
    // Coordinates are 16.16 fixed point, so the units sit in the upper half.
    appendBe32(tri, 10 << 16);
    appendBe32(tri, 0);
    // Curve kind 1 is a polyline and the count of 2 covers the points after the start. The contour
    // is not closed in the data; the converter has to add the line back to (10,0).
    tri.insert(tri.end(), {0, 1, 0, 2});
    for (int v : {110, 0, 10, 100})
        appendBe32(tri, v << 16);
    std::vector<std::uint8_t> arc;
    appendBe32(arc, 16 + 4 + 16);
    appendBe32(arc, 24);
    appendBe32(arc, 0);
    appendBe32(arc, 0);
    // Curve kind 2 is a quadratic spline. Of its two points the first is the control point and the
    // last lies on the curve.
    arc.insert(arc.end(), {0, 2, 0, 2});
    for (int v : {30, 60, 60, 0})
        appendBe32(arc, v << 16);
    ASSERT_TRUE(psfont::charstringFromOutline(outlineBuffer(0, 500, {tri, arc}), cs));
    // 248, 136 is the advance: (248 - 247) * 256 + 136 + 108 = 500.
    std::vector<std::uint8_t> expected{0x47, 0x24, 0xB5, 0xCA, 139, 139, 248, 136, 139, 12, 7};
    // Appends one operand. Operands stand before their operator, and the comma operator in the
    // lines below guarantees that order.
    auto num = [&](int v) { psfont::encodeCharstringNumber(expected, v); };
    // Moves are relative to the current point, so the start (10,0) is a purely horizontal move of
    // 10 and takes the short operator with one operand. The line to (110,0) is shortened in the
    // same way.
    num(10), expected.push_back(22);                                             // hmoveto 10
    num(100), expected.push_back(6);                                             // hlineto 100
    num(-100), num(100), expected.push_back(5);                                  // rlineto back up-left
    num(-100), expected.push_back(7);                                            // vlineto back to the start
    expected.push_back(9);                                                       // closepath
    // Closing a path does not move the current point in Type 1. It is still (10,0), the start of
    // the triangle, so the next contour at (0,0) needs a move of -10.
    num(-10), expected.push_back(22);                                            // hmoveto to (0,0)
    // The quadratic curve is raised to a cubic one: each control point lies two thirds of the way
    // from an end to (30,60), which gives (20,40) and (40,40). Written as steps from point to
    // point they become (20,40), (20,0) and (20,-40).
    num(20), num(40), num(20), num(0), num(20), num(-40), expected.push_back(8); // controls (20,40) (40,40)
    num(-60), expected.push_back(6);                                             // back to the start
    expected.push_back(9);
    expected.push_back(14);
    EXPECT_EQ(cs, expected);
    // Nine bytes are one short of the header, and the converter must refuse them rather than read
    // past the end.
    EXPECT_FALSE(psfont::charstringFromOutline(std::vector<std::uint8_t>(9, 0), cs)) << "short header";
}

TEST(PostScriptType1, GlyfGlyphsBecomeCharstrings)
{
    // One contour of four on-curve points, long coordinates: a square of 100.
    std::vector<std::uint8_t> square;
    // In order: one contour, the box 0 0 100 100, the last point index 3 and an instruction length
    // of 0. That makes 14 bytes before the flags, which the cut positions at the end of this test
    // rely on.
    for (int v : {1, 0, 0, 100, 100, 3, 0})
        appendBe16(square, v); // contours, box, end point 3, no instructions
    // Flag 1 means on the curve, with neither the short nor the repeat bit set, so each coordinate
    // is a 16-bit step from the point before.
    square.insert(square.end(), {1, 1, 1, 1});
    // All x steps come first, then all y steps. Added up they give (0,0), (100,0), (100,100) and
    // (0,100).
    for (int v : {0, 100, 0, -100, 0, 0, 100, 0})
        appendBe16(square, v);
    // Four off-curve points under one repeated flag: a diamond.
    std::vector<std::uint8_t> diamond;
    for (int v : {1, 0, 0, 100, 100, 3, 0})
        appendBe16(diamond, v);
    // Flag 8 announces a repeat count, here 3 more times, so two bytes serve four points. The
    // on-curve bit is clear in all of them.
    diamond.insert(diamond.end(), {8, 3});
    // The steps add up to (50,0), (100,50), (50,100) and (0,50). No point lies on the curve, so
    // the converter has to make its own start point.
    for (int v : {50, 50, -50, -50, 0, 50, 50, -50})
        appendBe16(diamond, v);

    // Builds an expected charstring: in each step the last value is an operator byte and the ones
    // before it are encoded as operands. A two-byte operator therefore needs a second step that
    // holds only its second byte, as the {7} after sbw does.
    const auto commands = [](std::initializer_list<std::vector<int>> steps) {
        std::vector<std::uint8_t> out{0x47, 0x24, 0xB5, 0xCA};
        for (const std::vector<int>& step : steps) {
            for (std::size_t i = 0; i + 1 < step.size(); ++i)
                psfont::encodeCharstringNumber(out, step[i]);
            out.push_back(static_cast<std::uint8_t>(step.back()));
        }
        return out;
    };
    const std::vector<int> sbw{0, 0, 500, 0, 12}; // 12 7: sbw
    struct Case {
        const char* name;
        std::vector<std::uint8_t> glyph;
        psfont::GlyfPlacement placement;
        std::vector<std::uint8_t> expected;
    };
    // The placement scales, turns and then moves: the corner (100,0) doubles to (200,0), turns to
    // (0,200) and so yields a vertical line of 200 from the start (10,20). The width stays 500 in
    // each case. In the diamond the controls are cut to whole units before the steps are taken, x
    // = (75 + 2 * 100) / 3 = 91 and y = (25 + 2 * 50) / 3 = 41, so the steps are 16 16, and the
    // end points are still met exactly: 16 + 0 - 16 = 0 and 16 + 17 + 17 = 50.
    const std::vector<Case> cases = {
        {"square", square, {},
         commands({sbw, {7}, {0, 4}, {100, 6}, {100, 7}, {-100, 6}, {-100, 7}, {9}, {14}})},
        {"square turned 90, doubled, moved", square, {2.0f, 2.0f, 10, 20, 90},
         commands({sbw, {7}, {10, 20, 21}, {200, 7}, {-200, 6}, {-200, 7}, {200, 6}, {9}, {14}})},
        // From the midpoint (75,25) of its first two points: through (100,50)
        // to (75,75), (50,100) to (25,75), (0,50) to (25,25), (50,0) back.
        {"diamond of off-curve points", diamond, {},
         // (controls by integer thirds)
         commands({sbw, {7}, {75, 25, 21}, {16, 16, 0, 17, -16, 17, 8}, {-17, 16, -17, 0, -16, -16, 8},
                   {-17, -17, 0, -17, 17, -16, 8}, {16, -17, 17, 0, 17, 17, 8}, {9}, {14}})},
        {"no glyph data: width only", {}, {}, commands({sbw, {7}, {14}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> cs;
        ASSERT_TRUE(psfont::glyfToCharstring(c.glyph, c.placement, 500, cs));
        EXPECT_EQ(cs, c.expected);
    }
    std::vector<std::uint8_t> cs;
    // A contour count of -1 marks a composite glyph, which has no points of its own to convert.
    std::vector<std::uint8_t> composite{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(psfont::glyfToCharstring(composite, {}, 500, cs)) << "a composite glyph";
    // The glyph is 34 bytes long. The cuts fall inside the header, before the instruction length,
    // among the flags, among the x steps and one byte before the end, so each part has its length
    // checked.
    for (const std::size_t cut : std::vector<std::size_t>{5, 12, 15, 20, square.size() - 1})
        EXPECT_FALSE(psfont::glyfToCharstring(std::span(square).first(cut), {}, 500, cs)) << "cut at " << cut;
}

// ---- Type 42 layout ---------------------------------------------------------------------------

TEST(PostScriptType42, GlyfPieces)
{
    // Offsets are glyph starts with the end of the last glyph behind them. A piece takes as many
    // whole glyphs as fit into 65,534 bytes, the largest even length below PostScript's limit of
    // 65,535 for a string. In the third case the glyphs up to 60,001 would fit, but the next piece
    // would then begin at an odd offset, so the cut moves back to 30,000. A single glyph above the
    // limit is not split.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> loca;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;
    } cases[] = {
        {"65,534 bytes travel as one string", {0, 30000, 60000, 65534}, {{0, 65534}}},
        {"65,535 bytes are cut at a glyph boundary", {0, 30000, 60000, 65535}, {{0, 60000}, {60000, 65535}}},
        {"an odd glyph start moves the cut back to an even one",
         {0, 30000, 60001, 65600},
         {{0, 30000}, {30000, 65600}}},
        {"a glyph larger than a string gets one of its own",
         {0, 10, 70010, 70020},
         {{0, 10}, {10, 70010}, {70010, 70020}}},
        {"empty glyphs at the end", {0, 100, 100, 100}, {{0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<psfont::GlyfPiece> pieces;
        ASSERT_TRUE(psfont::glyfPieces(c.loca, psfont::maxSfntsString, 256, pieces));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
        for (const auto& p : pieces)
            got.emplace_back(p.start, p.end);
        EXPECT_EQ(got, c.pieces);
    }
    std::vector<psfont::GlyfPiece> pieces;
    // Offsets that fall, 100 and then 50, would give a glyph a negative length, so the whole table
    // is refused.
    EXPECT_FALSE(psfont::glyfPieces({0, 100, 50}, psfont::maxSfntsString, 256, pieces))
        << "glyphs out of order";
}

// ---- Bookkeeping ------------------------------------------------------------------------------

TEST(PostScriptFontTable, MarksGrowAndClear)
{
    // The table has one bit for each pair of font number and sub-font. Before ensureFontTable
    // there is none, and marking neither creates it nor fails.
    GPostScript ps;
    EXPECT_EQ(ps.isFontDefined(2, 9), 0) << "no table yet";
    ps.markFontDefined(2, 9);
    EXPECT_EQ(ps.isFontDefined(2, 9), 0) << "marks are dropped without a table";
    ASSERT_EQ(ps.ensureFontTable(), 1);
    // Room for 512 font numbers at 32 bytes each, one bit for each of 256 sub-fonts.
    EXPECT_EQ(ps.fontTable().size(), 16384u);
    ps.markFontDefined(2, 9);
    ps.markFontDefined(2, 10);
    // Font 2 begins at byte 64. Sub-fonts 9 and 10 are bits 1 and 2 of the next byte, 0x02 + 0x04
    // = 0x06.
    EXPECT_EQ(ps.fontTable()[65], 0x06);
    ps.unmarkFontDefined(2, 9);
    EXPECT_EQ(ps.fontTable()[65], 0x04) << "bit 1 of byte 65 only";
    ps.markFontDefined(700, 3);
    EXPECT_EQ(ps.isFontDefined(700, 3), 1) << "the table grows past 512 font numbers";
    EXPECT_EQ(ps.highestFontNumber(), 700);
    // Clears the row of one font number only, while releasing the table below forgets the marks of
    // all fonts.
    ps.clearFontRow(700);
    EXPECT_EQ(ps.isFontDefined(700, 3), 0);
    ps.releaseFontTable();
    EXPECT_EQ(ps.isFontDefined(2, 10), 0);
    // The number is read from the digits in front of the record name. A name without digits counts
    // as number 0.
    EXPECT_EQ(GPostScript::fontNumberOf("12TTArial"), 12);
    EXPECT_EQ(GPostScript::fontNumberOf("TTArial"), 0);
}

TEST(PostScriptFontList, CursorWalksInListOrderAndStopsAtClear)
{
    // first() sets the cursor and next() moves it, so next() on a list that was never started
    // returns null.
    GPostScriptFontList list;
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.next(), nullptr) << "no cursor yet";
    std::vector<GPostScriptDownloadedFont*> records;
    for (const char* name : {"1TTa", "2TTb", "3TTc"}) {
        // The list takes the reference over: the test deletes none of them, and clear() below
        // frees them. The record pointers are kept for comparing the order only.
        auto* ref = new GPostScriptFontRef(static_cast<GPrinterLanguage*>(nullptr));
        ref->setName(RWCString(name));
        records.push_back(ref->record());
        list.append(GFontInfo{}, GFontRequest{}, ref);
    }
    std::vector<GPostScriptDownloadedFont*> walked;
    for (GPostScriptFontRef* r = list.first(); r; r = list.next())
        walked.push_back(r->record());
    EXPECT_EQ(walked, records);
    EXPECT_EQ(list.next(), nullptr) << "the cursor stays at the end";

    // A cursor left inside the list must not reach the freed entries.
    ASSERT_NE(list.first(), nullptr);
    list.clear();
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.entries(), 0u);
}

TEST(PostScriptFonts, EncodingTablesAndFaceLists)
{
    // Encoding numbers are folded onto the few vectors the back-end can write. vectorOf gives the
    // number that shows up in the output of the jobs below: encoding 5 has vector 1, so its text
    // uses (Times-Roman001) and "mappings 1 [".
    EXPECT_EQ(GPostScript::downloadEncodingFor(1), 2);
    EXPECT_EQ(GPostScript::downloadEncodingFor(16), 2);
    EXPECT_EQ(GPostScript::downloadEncodingFor(23), 2);
    EXPECT_EQ(GPostScript::downloadEncodingFor(4), 4);
    EXPECT_EQ(GPostScript::vectorOf(5), 1);
    EXPECT_EQ(GPostScript::vectorOf(6), 2);
    EXPECT_EQ(GPostScript::vectorOf(12), 3);
    EXPECT_EQ(GPostScript::vectorOf(3), 4);
    EXPECT_EQ(GPostScript::vectorOf(54), 5);
    EXPECT_EQ(GPostScript::vectorOf(4), 0);
    // The first argument is a vector number as vectorOf returns it, not an encoding: 4 is the
    // symbol vector. Codes without a glyph give .notdef.
    EXPECT_EQ(psfont::glyphName(4, 0x22), "universal");
    EXPECT_EQ(psfont::glyphName(4, 0xA1), "Upsilon1");
    EXPECT_EQ(psfont::glyphName(4, 0xF0), "apple");
    EXPECT_EQ(psfont::glyphName(4, 0xFF), ".notdef");
    EXPECT_EQ(psfont::glyphName(2, 0xD0), "Gbreve");
    EXPECT_EQ(psfont::glyphName(0, 0xC5), "Aring");
    // Vector 5 has no names of its own and is written as an empty array.
    EXPECT_EQ(psfont::encodingVector(5), "mappings 5 [] put ");
    EXPECT_EQ(psfont::encodingVector(1).substr(psfont::encodingVector(1).size() - 2), "\r\n");
    // Only a whole name between commas matches: "Roman" is not found inside "TimesRoman".
    for (const auto& [list, face, match] :
         {std::tuple{"Times,TimesRoman,", "TimesRoman", true}, std::tuple{"Times,TimesRoman,", "Times", true},
          std::tuple{"Times,TimesRoman,", "Roman", false}, std::tuple{"XTimes,Times,", "Times", false}})
        EXPECT_EQ(GPostScript::faceListMatches(list, face), match) << list << " " << face;
}

// ---- Jobs with text ------------------------------------------------------------------------

class PostScriptTextJob : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests below can use the font file
    // without asking again.
    void SetUp() override
    {
        if (!fonts_.hasDejaVu())
            GTEST_SKIP() << pstest::dejaVuPath() << " is missing";
    }
    GPostScript* ps() { return printer_.backEnd(); }
    // Plays all commands on one page. The errors are joined with OR and the job runs to its end
    // even after a failure, so the printer is ready for the next job; the result is therefore
    // useful only as zero or not zero. Commands are made with new and not deleted by the tests.
    std::uint16_t job(const std::vector<pstest::Setting>& settings, const std::vector<GCommand*>& commands)
    {
        std::uint16_t error = printer_.start(settings);
        error |= printer_.page();
        for (GCommand* c : commands)
            error |= printer_.play(c);
        error |= printer_.pageEnd();
        error |= printer_.end();
        return error;
    }
    /// The output since the last take.
    std::string take()
    {
        // The printer's output grows over all jobs of a test, so the part already returned is
        // remembered by its length. Calling this and ignoring the result drops what earlier steps
        // wrote.
        const std::string all = printer_.output();
        std::string out = all.substr(taken_);
        taken_ = all.size();
        return out;
    }
    // The caller gets a new font object to delete or to pass on inside a command.
    static GTTFont* dejaVu(std::int16_t height = 100) { return FontPlatform::font(1, height); }

    // Declared before the printer and so destroyed after it: the fonts are still there while the
    // printer is torn down.
    FontPlatform fonts_;
    pstest::PsPrinter printer_;
    std::size_t taken_ = 0;
};

// Setting 570 chooses how TrueType fonts are sent: 0 as Type 42, 1 as Type 1.
constexpr pstest::Setting type42{570, 0};
constexpr pstest::Setting type1{570, 1};

TEST_F(PostScriptTextJob, Type42SendsEachGlyphOncePerJobAndAgainInTheNextJob)
{
    // The texts get copies made from this one object, and the copies lead to the same font record.
    // That is what lets the second job find the record again.
    GTTFont* font = dejaVu();
    const std::vector<std::uint16_t> text{'H', 0xE9, 'H', 0xC5};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(job({type42}, {textRun(new GTTFont(*font), 16, text, pstest::spaced(4, 60), 100, 200),
                                 textRun(new GTTFont(*font), 16, {'H'}, {}, 100, 400)}),
                  0);
        const std::string out = take();
        SCOPED_TRACE(round);
        EXPECT_EQ(countOf(out, "initFont\r\n"), 1u);
        EXPECT_NE(out.find("/F000000 t42newfontname t42mF"), std::string::npos);
        // H, e-acute with its two components, A-ring with its two.
        EXPECT_EQ(countOf(out, "exch putinterval"), 5u) << "every glyph once";
        EXPECT_NE(out.find("/F000000 DF"), std::string::npos);
        EXPECT_NE(out.find("<48E948C5> [60 60 60 60 ] 0  XS"), std::string::npos);
        // Every sfnts string is even and at most 65,534 bytes.
        const std::size_t sfnts = out.find("/fontstring000000 [<");
        ASSERT_NE(sfnts, std::string::npos);
        // Checks each "N string" entry from the font array on. The number stands in front of the
        // word, so the inner loop walks back over its digits.
        for (std::size_t at = out.find(" string", sfnts); at != std::string::npos;
             at = out.find(" string", at + 1)) {
            std::size_t from = at;
            while (from > 0 && std::isdigit(static_cast<unsigned char>(out[from - 1])))
                --from;
            const long n = std::stol(out.substr(from, at - from));
            EXPECT_TRUE(n % 2 == 0 && n <= 65534) << n;
        }
    }
    delete font;
    // The counter hands out font numbers. Two jobs with four texts used only one.
    EXPECT_EQ(ps()->fontCounter(), 1u) << "the second job found the listed record";
}

TEST_F(PostScriptTextJob, Type42SubFontsOfWideText)
{
    // Sub-fonts 0x30 and 0x4E each become a font of their own; the passes
    // draw every code of one sub-font: 0x410 0x391 0x411 gives two passes.
    ASSERT_EQ(job({type42}, {textRun(dejaVu(), 16, {0x3042, 0x4E00}, {}, 10, 10),
                             textRun(dejaVu(), 16, {0x410, 0x391, 0x411}, {50, 60, 70}, 100, 200)}),
              0);
    // For Type 42 the sub-font is the high byte of the code. In the output it stands in decimal,
    // 0x30 as 48 and 0x4E as 78, and it forms the last three digits of the font name after three
    // digits for the font number.
    const std::string out = take();
    EXPECT_NE(out.find("0 48 initFont"), std::string::npos);
    EXPECT_NE(out.find("0 78 initFont"), std::string::npos);
    EXPECT_NE(out.find("/F000048 t42newfontname t42mF"), std::string::npos);
    EXPECT_NE(out.find("/F000078 t42newfontname t42mF"), std::string::npos);
    // The start points follow from the spacings: the three characters stand at x = 100, 150 and
    // 210. The first pass draws 0x410 and 0x411, so the advance after the first one is 50 + 60 =
    // 110, which skips the place of 0x391. The second pass then starts at 150 with 0x391 alone.
    const std::size_t first = out.find("100 200 Q");
    const std::size_t second = out.find("150 200 Q");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(out.find("/F001004 DF", first), std::string::npos) << out.substr(first, 300);
    EXPECT_NE(out.find("<1011> [110 70 ] 0  XS", first), std::string::npos);
    EXPECT_NE(out.find("/F001003 DF", second), std::string::npos);
    EXPECT_NE(out.find("<91>  0  SH", second), std::string::npos);
}

TEST_F(PostScriptTextJob, Type1SendsDefinitionsAndBatchesPerSubFont)
{
    GTTFont* font = dejaVu();
    // The second round shows that the procedures, definitions and glyphs are sent again in a new
    // job, as each job is a document that must print by itself.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(job({type1}, {textRun(new GTTFont(*font), 16, {'A', 0x3B1, 'B', 0x3B2}, {}, 100, 200),
                                textRun(new GTTFont(*font), 16, {'A'}, {}, 100, 300)}),
                  0);
        const std::string out = take();
        SCOPED_TRACE(round);
        EXPECT_EQ(countOf(out, "/DefineNewType1Font {"), 1u) << "procedures once per job";
        EXPECT_NE(out.find("2048 0 0 DefineNewType1Font\r\n"), std::string::npos) << "units per em from head";
        EXPECT_NE(out.find("2048 1 0 DefineNewType1Font\r\n"), std::string::npos) << "the mapped sub-font";
        // Type 1 takes its sub-fonts from the code mapper, not from the high byte: 0x3B1 and 0x3B2
        // go to sub-font 1, while Type 42 would use sub-font 3.
        EXPECT_NE(out.find("/F000001 /DDL000001 t1mF \r\n"), std::string::npos);
        // The batch for sub-font 0 holds A and B and the one for sub-font 1 the two Greek letters.
        // The second text needs only A, which is there already, and adds no batch.
        EXPECT_EQ(countOf(out, "currentfile eexec\r\n"), 2u) << "one batch per sub-font";
        // 512 zeros on eight lines, the trailer that ends an encrypted section in a Type 1 font.
        // Interpreters read ahead while decrypting, and the zeros with cleartomark absorb that.
        std::string zeros;
        for (int i = 0; i < 8; ++i)
            zeros += std::string(64, '0') + "\r\n";
        EXPECT_EQ(countOf(out, zeros + "cleartomark\r\n"), 4u) << "two definitions, two batches";
    }
    delete font;
}

TEST_F(PostScriptTextJob, Type1GlyphBatchDecryptsToGlyphRecords)
{
    ASSERT_EQ(job({type1}, {textRun(dejaVu(), 16, {'A', ' '}, {}, 0, 0)}), 0);
    const std::string out = take();
    const std::size_t at = out.find("currentfile eexec\r\n");
    ASSERT_NE(at, std::string::npos);
    // 19 is the length of the searched line with its CR LF. The hex ends where the zeros of the
    // trailer begin, and fromHex skips the line breaks in between.
    const std::string hex = out.substr(at + 19, out.find("00000000", at) - at - 19);
    const auto plain = decrypt(fromHex(hex), 55665);
    const std::string text(plain.begin() + 4, plain.end());
    // Glyph names carry the code in hexadecimal here: A is G41 and the space G20. In Type 42 fonts
    // the same kind of name is decimal, as in G233 for 0xE9.
    EXPECT_EQ(text.rfind("/DDL000000 findfont dup /Private get begin /CharStrings get begin/G41 ", 0), 0u)
        << text.substr(0, 80);
    EXPECT_NE(text.find(" ND /G20 "), std::string::npos);
    EXPECT_NE(text.find("end end mark currentfile closefile "), std::string::npos);
}

TEST_F(PostScriptTextJob, FontsWithoutOutlinesOrCmapFallBackToBitmaps)
{
    // Units per em 0 in head and in the font information: no Type 1 matrix.
    // No (3, 1) or (1, 0) subtable: no Type 42 code table. Either way the
    // text goes as Type 3 bitmaps and nothing half-defined is left behind.
    auto tables = sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3)}, {{'A', 1}});
    fonts_.add(2, pstest::sfntBytes(tables));
    // The first table is the cmap. Font 2 was built from the tables before this change, so only
    // font 3 lacks a usable subtable.
    tables[0].second = sfnt::cmap({{3, 0, sfnt::cmapFormat4({{'A', 1}})}});
    fonts_.add(3, pstest::sfntBytes(tables));
    ASSERT_EQ(job({type1}, {textRun(FontPlatform::font(2, 50, 16, "Small"), 16, {'A'}, {}, 0, 0)}), 0);
    std::string out = take();
    EXPECT_EQ(out.find("DefineNewType1Font\r\n"), std::string::npos);
    EXPECT_EQ(out.find("cleartomark\r\n/F"), std::string::npos);
    EXPECT_NE(out.find("0 0 50 50 DefineNewFont /F000000 /DDL000000 t3mF"), std::string::npos);
    EXPECT_NE(out.find("] AddImg"), std::string::npos);
    ASSERT_EQ(job({type42}, {textRun(FontPlatform::font(3, 50, 16, "NoMap"), 16, {'A'}, {}, 0, 0)}), 0);
    // The second font has number 1 although it comes in a new job, because numbers are not handed
    // out anew for each job.
    out = take();
    EXPECT_EQ(out.find("initFont\r\n"), std::string::npos);
    EXPECT_NE(out.find("DefineNewFont /F001000 /DDL001000 t3mF"), std::string::npos);
    EXPECT_NE(out.find("] AddImg"), std::string::npos);
}

// DejaVu Sans with one glyph whose outline cannot be had.
class OutlineLacking : public GTTFont {
public:
    OutlineLacking(const GTTFont& font, std::uint16_t lacking) : GTTFont(font), lacking_(lacking) {}
    // Reports a null image for the glyph of one character and leaves the rest to the real font.
    // The code is looked up as Unicode, encoding 16, on each call, since callers ask by glyph
    // index.
    std::int32_t glyphImage(std::int32_t useCache, std::uint16_t glyph, std::uint16_t value, GDataBuffer*& image,
                            std::int32_t value5, std::int32_t value6, const GFontInfo& info) const override
    {
        if (glyph == glyphIndex(lacking_, 16)) {
            image = nullptr;
            return 0;
        }
        return GTTFont::glyphImage(useCache, glyph, value, image, value5, value6, info);
    }

private:
    std::uint16_t lacking_;
};

TEST_F(PostScriptTextJob, Type1GlyphsWithoutOutlinesGoAsBitmaps)
{
    // A first run converts and goes as Type 1; the second holds the glyph
    // without an outline: from there the font goes as Type 3 under the
    // same names, every glyph of the run as a bitmap (none left as a blank
    // .notdef of the Type 1 font).
    std::unique_ptr<GTTFont> font(dejaVu());
    // The output is checked for the absence of bitmaps, so a font that lacks some other glyph must
    // still go as Type 1 as long as that glyph is not needed.
    ASSERT_EQ(job({type1}, {textRun(new OutlineLacking(*font, 'B'), 16, {'A'}, {}, 0, 0)}), 0);
    std::string out = take();
    EXPECT_NE(out.find("2048 0 0 DefineNewType1Font\r\n"), std::string::npos);
    EXPECT_EQ(out.find("] AddImg"), std::string::npos);

    // The first text defines the font as Type 1 and the second one turns it into Type 3 in the
    // middle of the job. The order of the two texts is what matters here.
    ASSERT_EQ(job({type1}, {textRun(new OutlineLacking(*font, 'B'), 16, {'A'}, {}, 0, 0),
                            textRun(new OutlineLacking(*font, 'B'), 16, {'A', 'B'}, {}, 0, 100)}),
              0);
    out = take();
    const std::size_t outlines = out.find("DefineNewType1Font\r\n");
    const std::size_t bitmaps = out.find("DefineNewFont /F000000 /DDL000000 t3mF");
    ASSERT_NE(outlines, std::string::npos);
    ASSERT_NE(bitmaps, std::string::npos) << out.substr(outlines);
    EXPECT_LT(outlines, bitmaps);
    // Counted from the Type 3 definition on: A was sent as an outline before, but the new font
    // does not have it and needs it again.
    EXPECT_EQ(countOf(out.substr(bitmaps), "] AddImg"), 2u) << "A and B as bitmaps";
    EXPECT_EQ(countOf(out, "DefineNewFont /F"), 1u) << "defined once, also for a record of an earlier job";

    // Every glyph lacking: the font is Type 3 from the start.
    ASSERT_EQ(job({type1}, {textRun(new OutlineLacking(*font, 'B'), 16, {'B'}, {}, 0, 0)}), 0);
    out = take();
    EXPECT_EQ(out.find("DefineNewType1Font\r\n"), std::string::npos);
    EXPECT_NE(out.find("DefineNewFont /F000000 /DDL000000 t3mF"), std::string::npos);
    EXPECT_EQ(countOf(out, "] AddImg"), 1u);
}

TEST_F(PostScriptTextJob, NestedCompositesAreSentWhole)
{
    // C is made of B, which is made of A.
    fonts_.add(4, pstest::sfntBytes(sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3),
                                                      sfnt::compositeGlyph({1}), sfnt::compositeGlyph({2})},
                                                     {{'A', 1}, {'B', 2}, {'C', 3}})));
    GTTFont* font = FontPlatform::font(4, 50, 16, "Nested");
    ASSERT_EQ(job({type42}, {textRun(new GTTFont(*font), 16, {'C'}, {}, 0, 0),
                             textRun(new GTTFont(*font), 16, {'A'}, {}, 0, 0)}),
              0);
    delete font;
    const std::string out = take();
    // C brings B, and B brings A, so three glyphs are sent. The second text finds A already there
    // and sends nothing.
    EXPECT_EQ(countOf(out, "exch putinterval"), 3u);

    // A damaged font whose composite names itself ends.
    fonts_.add(6, pstest::sfntBytes(sfnt::fontTables(
                      {sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::compositeGlyph({2, 1})}, {{'L', 2}})));
    // Glyph 2 is made of itself and glyph 1. Following the components has to stop at glyphs
    // already taken, or it would not end; the result is two glyphs, each sent once.
    ASSERT_EQ(job({type42}, {textRun(FontPlatform::font(6, 50, 16, "Loop"), 16, {'L'}, {}, 0, 0)}), 0);
    EXPECT_EQ(countOf(take(), "exch putinterval"), 2u);
}

TEST_F(PostScriptTextJob, AbortKeepsFontNumbersApart)
{
    GTTFont* font = dejaVu();
    // Not through job(), because the abort has to come in the middle of a page, without a page end
    // or job end before it.
    printer_.start({type42});
    printer_.page();
    printer_.play(textRun(new GTTFont(*font), 16, {'A'}, {}, 0, 0));
    printer_.play(new GJobAbort());
    // Drops the output of the aborted job, so the searches below see only what the next one sends.
    take();
    // The first font keeps its record (number 0); a font of another face
    // after the abort must not get number 0 too, or it would print with
    // the first font's glyphs.
    ASSERT_EQ(job({type42}, {textRun(new GTTFont(*font), 16, {'A'}, {}, 0, 0),
                             textRun(FontPlatform::font(1, 100, 16, "Other"), 16, {'A'}, {}, 0, 0)}),
              0);
    const std::string out = take();
    EXPECT_NE(out.find("/F000000 t42newfontname t42mF"), std::string::npos)
        << "defined again after the abort";
    EXPECT_NE(out.find("/F001000 t42newfontname t42mF"), std::string::npos);
    EXPECT_EQ(countOf(out, "initFont\r\n"), 2u);
    delete font;
}

TEST_F(PostScriptTextJob, DocumentEndForgetsCodesButKeepsTheEntries)
{
    GTTFont* font = dejaVu();
    ASSERT_EQ(job({type1}, {textRun(new GTTFont(*font), 16, {'A'}, {}, 0, 0)}), 0);
    // The job was given a copy, yet the original leads to the record as well.
    auto* record = dynamic_cast<GPostScriptFontRef*>(font->downloadedFont());
    ASSERT_TRUE(record);
    // The glyph marks must go at the end of the document, as the next job starts with an empty
    // printer font and would otherwise leave out glyphs it needs.
    EXPECT_EQ(record->glyphCount(), 0);
    EXPECT_EQ(record->hasCode('A'), 0);
    EXPECT_EQ(record->memory(), 0u);
    // A separate object of the same face finds the entry, so the search goes by the properties of
    // the font and not by its address.
    GTTFont* other = dejaVu();
    GPostScriptFontRef* found = ps()->fontList().findFor(other);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->font(), record->font());
    // The digit in front is the font number that fontNumberOf reads back.
    EXPECT_EQ(found->name(), RWCString("0TTDejaVu Sans"));
    delete other;
    delete font;
}

TEST_F(PostScriptTextJob, ResidentFontsAreReencodedOncePerJob)
{
    // Describes two fonts built into the printer with the encodings each can show. The face names
    // are the ones a text may ask for, the second name is the one the printer knows.
    ps()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("Times New Roman,Times,", "Times-Roman", {4, 5, 6, 12}),
                               pstest::residentFont("Symbol,", "Symbol", {3})}));
    auto times = [] { return FontPlatform::font(1, 100, 4, "Times"); };
    ASSERT_EQ(job({}, {textRun(times(), 4, {'A', 0xE9}, {}, 10, 10), textRun(times(), 4, {'B'}, {}, 10, 20),
                       textRun(FontPlatform::font(1, 100, 5, "Times"), 5, {0x8A}, {}, 10, 30),
                       textRun(FontPlatform::font(1, 100, 3, "Symbol"), 3, {0x22}, {}, 10, 40)}),
              0);
    const std::string out = take();
    // Two texts use encoding 4 but its vector 0 is written once. Encoding 5 adds vector 1 and the
    // symbol encoding 3 adds vector 4, and the three digits after the printer's font name are the
    // same numbers.
    EXPECT_EQ(countOf(out, "mappings 0 ["), 1u);
    EXPECT_EQ(countOf(out, "mappings 1 ["), 1u);
    EXPECT_EQ(countOf(out, "mappings 4 ["), 1u);
    EXPECT_NE(out.find("(Times-Roman000) DF"), std::string::npos);
    EXPECT_NE(out.find("(Times-Roman001) DF"), std::string::npos);
    EXPECT_NE(out.find("(Symbol004) DF"), std::string::npos);
    EXPECT_EQ(out.find("initFont"), std::string::npos);
    EXPECT_EQ(out.find("eexec"), std::string::npos);
}

/// Glyph images only, like a printer font's stand-in: no TrueType data.
class BitmapOnlyImp : public GTTFontImp {
public:
    using GTTFontImp::GTTFontImp;
    // Offers bitmaps only, so the back-end does not take the codes of this font for glyph indexes
    // of a TrueType file.
    std::uint16_t downloadKinds() const override { return GFontImp::bitmapGlyphs; }
};

// A printer font's own codes (encoding 1) show in that printer font in its
// own encoding; a TrueType font's glyph indexes are downloaded.
TEST_F(PostScriptTextJob, APrinterFontTakesItsOwnCodesButNotGlyphIndexes)
{
    ps()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("Times New Roman,Times,", "Times-Roman", {4, 5})}));
    std::unique_ptr<GTTFont> like(FontPlatform::font(1, 100, 5, "Times"));
    // Has the same face and request as the real font, so the two jobs of this test differ in the
    // kind of font data and not in the name.
    auto* resident = new GTTFont(new BitmapOnlyImp(1, like->info(), like->request()), nullptr);
    ASSERT_EQ(job({type42}, {textRun(resident, 1, {'H', 0x8A, 0x18A}, {}, 10, 10)}), 0);
    std::string out = take();
    EXPECT_NE(out.find("mappings 1 ["), std::string::npos) << "the font's own encoding: " << out;
    EXPECT_NE(out.find("(Times-Roman001) DF"), std::string::npos) << out;
    // The text goes out with one byte a character. The code 0x18A does not fit and is written as
    // 00, not cut to 0x8A, which would print another character.
    EXPECT_NE(out.find("<488A00>"), std::string::npos) << out;
    EXPECT_EQ(out.find("initFont"), std::string::npos) << "nothing downloaded";

    // The same encoding number 1 on a real TrueType font: 43 and 44 are glyph indexes of its file,
    // which a printer font with its own glyph order could not show.
    ASSERT_EQ(job({type42}, {textRun(FontPlatform::font(1, 100, 5, "Times"), 1, {43, 44}, {}, 10, 10)}), 0);
    out = take();
    EXPECT_EQ(out.find("(Times-Roman"), std::string::npos) << "glyph indexes need the face's own glyphs";
    EXPECT_NE(out.find("initFont"), std::string::npos);
}

// Text placed glyph by glyph carries 16-bit codes whatever its encoding:
// a printer font's code page still takes them as its bytes.
TEST_F(PostScriptTextJob, PlacedCodePageTextKeepsThePrinterFont)
{
    ps()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("Times New Roman,Times,", "Times-Roman", {4, 5})}));
    // The array passes to the text command and is not deleted here. The points stay with the test,
    // and the vector lives until the job is over.
    auto* codes = new std::uint16_t[2]{'A', 0xE9};
    const std::vector<GPoint> at{GPoint(10, 10), GPoint(80, 10)};
    ASSERT_EQ(job({}, {new GTextStringGraphic(FontPlatform::font(1, 100, 4, "Times"), codes, 1, 4, at.data(), 2,
                                              nullptr)}),
              0);
    const std::string out = take();
    EXPECT_NE(out.find("(Times-Roman000) DF"), std::string::npos) << out;
    EXPECT_NE(out.find("<41E9>"), std::string::npos) << out;
    EXPECT_EQ(out.find("/F000"), std::string::npos) << "nothing downloaded";
}

TEST_F(PostScriptTextJob, WideTextNoCodePageHoldsIsDownloaded)
{
    ps()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("DejaVu Sans,", "Helvetica", {4, 16})}));
    ASSERT_EQ(job({type42}, {textRun(dejaVu(), 16, {'A', 0x3B1}, {}, 10, 10)}), 0);
    const std::string out = take();
    // The last three digits are sub-font 3, the high byte of 0x3B1.
    EXPECT_NE(out.find("/F000003 DF"), std::string::npos) << "the Greek letter reaches the page";
    EXPECT_NE(out.find("initFont"), std::string::npos);
}

TEST_F(PostScriptTextJob, PseudoBoldAndSkew)
{
    ASSERT_EQ(job({type42}, {textRun(FontPlatform::font(1, 100, 16, "DejaVu Sans", 400, 0, 700, 1), 16, {'A'},
                                     {}, 0, 0)}),
              0);
    // The face has weight 400 and is upright, while the request asks for 700 and italic, so both
    // are imitated: the 2 before SH makes the text bolder, and the third matrix value slants it by
    // 0.31623 of the height 100.
    const std::string out = take();
    EXPECT_NE(out.find("<41>  2  SH"), std::string::npos);
    EXPECT_NE(out.find("[  100  0  31.6229 -100  0 0 ]"), std::string::npos)
        << "skew 0.31623 of an italic request";
}

// The "/F" names a job defines, in order.
std::vector<std::string> definedFonts(const std::string& out)
{
    // "/F" also begins other names and uses, so a name counts only if the 23 characters after it
    // are the end of a Type 42 definition with its CR LF. Fonts of other types are not collected.
    std::vector<std::string> names;
    for (std::size_t at = out.find("/F"); at != std::string::npos; at = out.find("/F", at + 1)) {
        const std::size_t end = out.find(' ', at);
        if (end != std::string::npos && out.compare(end, 23, " t42newfontname t42mF\r\n") == 0)
            names.push_back(out.substr(at, end - at));
    }
    return names;
}

TEST_F(PostScriptTextJob, DownloadedFacesAndTextFontsNeverShareANumber)
{
    // Text fonts and downloaded faces take their numbers from one counter:
    // faces whose own numbers differ by 500, or a number past 999, once
    // took a name in use and printed with another font's glyphs.
    std::set<std::string> names;
    for (std::uint16_t number : {0, 1, 500, 1001}) {
        SCOPED_TRACE(number);
        GTTFont* face = dejaVu();
        // The face's own number must not find its way into the font name; the values are the ones
        // that would collide if it did.
        face->setFontNumber(number);
        ASSERT_EQ(job({type42}, {textRun(dejaVu(80), 16, {'A'}, {}, 0, 0), new GDownloadFace(face, 0)}), 0);
        const std::vector<std::string> defined = definedFonts(take());
        EXPECT_EQ(defined.size(), 2u) << "the text's font and the face";
        names.insert(defined.begin(), defined.end());
    }
    // Four jobs with two fonts each. A name used twice would make the set smaller.
    EXPECT_EQ(names.size(), 8u);
}

TEST_F(PostScriptTextJob, EachFileAndEachTextEncodingHasItsOwnFont)
{
    // Two files whose faces have no name, and glyph indexes beside Unicode
    // in one of them: three fonts, each with the glyphs of its own codes.
    fonts_.add(2, pstest::fileBytes(pstest::dejaVuPath()));
    // Both fonts have an empty face name and the same file contents; only the file number tells
    // them apart. If fonts were matched by name alone, they would share one record.
    GTTFont* one = FontPlatform::font(1, 100, 16, "");
    GTTFont* two = FontPlatform::font(2, 100, 16, "");
    ASSERT_EQ(job({type42}, {textRun(new GTTFont(*one), 16, {'H'}, {}, 0, 0),
                             textRun(new GTTFont(*two), 16, {'H'}, {}, 0, 100),
                             textRun(new GTTFont(*one), 1, {'H'}, {}, 0, 200)}),
              0);
    const std::string out = take();
    EXPECT_EQ(definedFonts(out), (std::vector<std::string>{"/F000000", "/F001000", "/F002000"}));
    // Code 0x48 is "H" in Unicode and glyph 72 ("e") as a glyph index.
    const std::size_t third = out.find("2 0 initFont");
    ASSERT_NE(third, std::string::npos);
    EXPECT_NE(out.find("/G72 72 ", third), std::string::npos) << "glyph 72 under code 0x48";
    EXPECT_EQ(countOf(out, "initFont\r\n"), 3u);
    delete one;
    delete two;
}

TEST_F(PostScriptTextJob, DownloadFaceSendsAWholeFont)
{
    GTTFont* font = dejaVu();
    font->setFontNumber(7);
    // Setting 570 asks for Type 1, but the downloaded face is still sent as a Type 42 font, and
    // whole.
    ASSERT_EQ(job({type1}, {new GDownloadFace(new GTTFont(*font), 0), new GDownloadHeaderCommand(19, 0),
                            textRun(new GTTFont(*font), 16, {'A'}, {}, 0, 0)}),
              0);
    const std::string out = take();
    // The face is the back-end's first font: number 0.
    EXPECT_NE(out.find("/fontstring000000 [<"), std::string::npos);
    const std::size_t sfnts = out.find("/fontstring000000");
    // Placeholders of the form "N string" belong to fonts whose glyphs follow later. None may come
    // before initFont, as the whole glyf data stands in the array; if there is none at all, find
    // returns its largest value and the check holds too.
    EXPECT_GT(out.find(" string ", sfnts), out.find("0 0 initFont", sfnts))
        << "the glyf data itself, not empty strings";
    EXPECT_NE(out.find("%%BeginResource: procset QV_Standard_Proc", out.find("t42mF")), std::string::npos)
        << "header 19 sends the main procset again";
    EXPECT_NE(out.find("/F000000 t42newfontname t42mF"), std::string::npos);
    // 233 is 0xE9 in decimal.
    EXPECT_NE(out.find("/G233 "), std::string::npos) << "e-acute by its Latin 1 code";
    delete font;
}

} // namespace

namespace {

TEST_F(PostScriptTextJob, TextJobsKeepTheDocumentStructure)
{
    GBitmapFont* bitmap = FontPlatform::bitmapFont(60);
    bitmap->setFontNumber(40);
    // Both settings, since fonts are sent through different code in each. Texts and downloaded
    // faces of both font kinds come in one job, so their resources follow each other in the
    // output.
    for (const pstest::Setting mode : {type1, type42}) {
        ASSERT_EQ(
            job({mode}, {textRun(dejaVu(), 16, {'A', 0x3B1}, {}, 0, 0),
                         textRun(new GBitmapFont(*bitmap), 16, {'B', 0x3B2}, {}, 0, 100),
                         new GDownloadFace(dejaVu(), 0), new GDownloadFace(new GBitmapFont(*bitmap), 0)}),
            0);
        // The output is taken after each job, because the checker has to see one complete
        // document.
        const drvtest::DscReport report = drvtest::checkDsc(take());
        EXPECT_TRUE(report.ok()) << report.text();
    }
    delete bitmap;
}

TEST_F(PostScriptTextJob, ApplicationModeSendsEncodingsWithTheProcedures)
{
    ps()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("Times,", "Times-Roman", {4, 5})}));
    auto times = [](std::int32_t encoding) { return FontPlatform::font(1, 100, encoding, "Times"); };
    ASSERT_EQ(job({{600, 1}}, {textRun(times(4), 4, {'A'}, {}, 0, 0), new GDownloadHeaderCommand(5, 0),
                               new GDownloadHeaderCommand(5, 0), textRun(times(5), 5, {'B'}, {}, 0, 0)}),
              0);
    const std::string out = take();
    // The text writes no vector; the first download header brings all six
    // with the Type 3 and Type 42 procedures, the second nothing more.
    EXPECT_EQ(countOf(out, "mappings 0 ["), 1u);
    EXPECT_EQ(countOf(out, "mappings 5 [] put "), 1u);
    EXPECT_EQ(countOf(out, "/DefineNewFont {"), 1u);
    EXPECT_EQ(countOf(out, "/t42mF {"), 1u);
    // The text goes out before the vectors: in this mode it refers to the encoding and relies on
    // the header to bring it.
    EXPECT_LT(out.find("(Times-Roman000) DF"), out.find("mappings 0 ["));
    EXPECT_EQ(ps()->fontList().encodingSent(4), 0) << "document end empties the set";
}

TEST_F(PostScriptTextJob, DoubleByteJobsEmptyType3FontsAtPageEnd)
{
    GBitmapFont* wide = FontPlatform::bitmapFont(60, "Wide");
    GFontInfo info = wide->info();
    // The character set is what makes the job a double-byte one. The information of an existing
    // font is copied and changed, and a second font is built from it, so everything else stays as
    // usual.
    info.characterSet = 18;
    auto* font = new GBitmapFont(0, info, wide->request(), nullptr);
    delete wide;
    // Played step by step, because job() makes only a single page and the effect shows on the
    // second one.
    printer_.start({});
    for (int page = 0; page < 2; ++page) {
        printer_.page();
        printer_.play(textRun(new GBitmapFont(*font), 16, {'A'}, {}, 0, 0));
        printer_.pageEnd();
    }
    printer_.end();
    const std::string out = take();
    // The font is defined empty again on each page, so two definitions appear. With other
    // character sets a glyph goes out once per job, as Type3GlyphsAreSentOncePerJob checks.
    EXPECT_EQ(countOf(out, "100 100 DefineNewFont /F000000 /DDL000000 t3mF %Font Delete \r\n"), 2u);
    EXPECT_EQ(countOf(out, "] AddImg\r\n"), 2u) << "the glyph is sent again on the second page";
    delete font;
}

} // namespace

namespace {

// A font whose tables other than glyf exceed one string: 20,000 glyphs.
renderer::FontBytes manyGlyphs()
{
    // All glyphs but 1 and 2 are empty. The file gets its size from the tables with an entry for
    // each glyph, not from outlines.
    std::vector<sfnt::Bytes> glyphs(20000);
    glyphs[1] = sfnt::simpleGlyph(4);
    glyphs[2] = sfnt::simpleGlyph(5);
    return pstest::sfntBytes(sfnt::fontTables(glyphs, {{'A', 1}, {'B', 2}}));
}

// The byte lengths of the strings of the first sfnts array: hexadecimal
// strings and "N string" ones, in order.
std::vector<std::size_t> sfntsStrings(const std::string& out)
{
    std::vector<std::size_t> sizes;
    const std::size_t from = out.find("/fontstring");
    const std::size_t to = out.find("] def", from);
    std::size_t digits = 0;
    bool inHex = false;
    // Walks through the array from its opening bracket. Between < and > only hex digits count, two
    // to a byte, so line breaks do not matter; outside them the number in front of " string" is
    // read.
    for (std::size_t i = out.find('[', from) + 1; i < to; ++i) {
        const char c = out[i];
        if (c == '<') {
            inHex = true;
            digits = 0;
        } else if (c == '>') {
            inHex = false;
            sizes.push_back(digits / 2);
        } else if (inHex && std::isxdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (!inHex && out.compare(i, 7, " string") == 0) {
            std::size_t start = i;
            while (start > 0 && std::isdigit(static_cast<unsigned char>(out[start - 1])))
                --start;
            sizes.push_back(std::stoul(out.substr(start, i - start)));
            // With the step of the loop this passes the seven characters of " string".
            i += 6;
        }
    }
    return sizes;
}

TEST_F(PostScriptTextJob, EverySfntsStringIsEvenAndFitsTheLimit)
{
    fonts_.add(5, manyGlyphs());
    GTTFont* font = FontPlatform::font(5, 60, 16, "Many");
    ASSERT_EQ(job({type42}, {textRun(new GTTFont(*font), 16, {'A'}, {}, 0, 0),
                             textRun(new GTTFont(*font), 16, {'B'}, {}, 0, 0)}),
              0);
    delete font;
    const std::string out = take();
    const auto sizes = sfntsStrings(out);
    ASSERT_GE(sizes.size(), 3u) << "the header and tables take more than one string";
    for (const std::size_t n : sizes)
        EXPECT_TRUE(n % 2 == 0 && n <= 65534) << n;
    // Both glyphs go into the glyf string, which follows the header strings,
    // also the one sent after the definition.
    EXPECT_EQ(countOf(out, " fontstring000000 " + std::to_string(sizes.size() - 1) + " get<"), 2u);
}

TEST_F(PostScriptTextJob, Type3GlyphsAreSentOncePerJob)
{
    GBitmapFont* font = FontPlatform::bitmapFont(40);
    ASSERT_EQ(job({}, {textRun(new GBitmapFont(*font), 16, {'A', 'B'}, {}, 0, 0),
                       textRun(new GBitmapFont(*font), 16, {'A', 'A'}, {}, 0, 50)}),
              0);
    // Three uses of A and one of B, but two images, whether the repeat is in another text or
    // within the same one.
    EXPECT_EQ(countOf(take(), "] AddImg\r\n"), 2u);
    delete font;
}

TEST_F(PostScriptTextJob, FontQuestionsOfTheCore)
{
    ps()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("Times,", "Times-Roman", {4})}));
    // These calls only ask about fonts and do not take them over, so the test keeps the ownership.
    std::unique_ptr<GTTFont> trueType(dejaVu());
    std::unique_ptr<GBitmapFont> bitmap(FontPlatform::bitmapFont(40));
    std::unique_ptr<GTTFont> times(FontPlatform::font(1, 100, 4, "Times"));
    std::unique_ptr<GTTFont> wide(FontPlatform::font(1, 100, 18, "Wide"));
    // The four answers differ by what the back-end would do: a font it can send as TrueType, one
    // with bitmaps only, one the printer has itself, and a double-byte one. Times is a TrueType
    // font here too, but the printer's own font goes first.
    EXPECT_EQ(ps()->classifyFont(trueType.get()), 0x30);
    EXPECT_EQ(ps()->classifyFont(bitmap.get()), 0x20);
    EXPECT_EQ(ps()->classifyFont(times.get()), 0x08);
    // Asked before and after the wide font, because classifying such a font also leaves a mark in
    // the back-end.
    EXPECT_EQ(ps()->doubleByteMet(), 0);
    EXPECT_EQ(ps()->classifyFont(wide.get()), 0x80);
    EXPECT_EQ(ps()->doubleByteMet(), 1);
    const char* name = "x";
    GDeviceFontDescription found;
    // On a match the description is filled in and the name pointer is overwritten, here with null,
    // so its old value must not be used afterwards.
    EXPECT_EQ(ps()->matchDeviceFont(times.get(), 1, 0, name, 0, 0, &found), 0x08);
    EXPECT_EQ(found.selectionString(), RWCString("Times-Roman"));
    EXPECT_EQ(name, nullptr) << "the description has no name id";
    EXPECT_EQ(ps()->matchDeviceFont(trueType.get(), 0, 0, name, 0, 0, &found), 0x20);
    EXPECT_EQ(ps()->matchDeviceFont(trueType.get(), 7, 0, name, 0, 0, &found), 0x04);
}

} // namespace
