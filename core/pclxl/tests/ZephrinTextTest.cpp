// Text on the PCL XL back-end: resident fonts, TrueType and bitmap
// downloads with each glyph sent once, the selection cache, the code map,
// and the faults mended on the way (header fallback, byte rows, composite
// walks, code-map wrap).

#include "GDataBuffer.h"
#include "GDownloadedFontRef.h"
#include "GSettingKeys.h"
#include "GTransformAttribute.h"
#include "GZephrinCodeMap.h"
#include "GZephrinDownloadedFontRef.h"
#include "GlyfComponents.h"
#include "GoldenBytes.h"
#include "XlFontData.h"
#include "ZephrinTextSupport.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace xltest;
namespace px = drvtest::pclxl;

class ZephrinText : public TextFixture {
protected:
    /// The dump of a whole job checked and compared with its golden dump.
    void expectGolden(const std::string& name, const std::vector<std::uint8_t>& data,
                      const px::Options& options = {})
    {
        // Two checks that do not depend on each other: the checker judges whether the stream is
        // well formed, the golden dump whether it has changed. Both are EXPECTs, so one failure
        // does not hide the other.
        EXPECT_TRUE(px::passesPclXlChecker(data, options));
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pclxl/tests/golden/text." + name + ".dump.txt",
                                               drvtest::toBytes(px::dumpPclXl(data))));
    }
    static int count(const std::string& dump, const std::string& line)
    {
        // Counts whole lines only: a hit must begin the dump or follow a newline, and end the dump
        // or stand before one. Thus "Text" does not count a line that begins with "TextData", and
        // "SetFont" does not count a longer operator name that contains it.
        int n = 0;
        for (std::size_t at = dump.find(line); at != std::string::npos; at = dump.find(line, at + 1))
            if ((at == 0 || dump[at - 1] == '\n') &&
                (at + line.size() == dump.size() || dump[at + line.size()] == '\n'))
                ++n;
        return n;
    }
};

TEST_F(ZephrinText, TwoTextsInOneTrueTypeFontSendOneHeaderAndEachGlyphOnce)
{
    start();
    GTTFont font(smallFont, info("Small"), request(), nullptr);
    // The text gets a heap copy while the original stays on the stack for further copies. The
    // single font in the report shows that copies of one font lead to one download.
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("ABA"), 16)), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("BCA"), 16, GPoint(300, 500))), 0);
    const auto data = finish();
    expectGolden("two-texts", data);

    const px::Report r = px::checkPclXl(data);
    ASSERT_EQ(r.fonts.size(), 1u);
    std::vector<std::uint16_t> codes;
    for (const auto& c : r.fonts[0].chars)
        codes.push_back(c.code);
    // Glyph 0, then A and B, then C with its components already there.
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0xFFFF, 'A', 'B', 'C'}));
    // The header declares the range given by info(), 224 characters, not the four that are sent.
    EXPECT_EQ(r.fonts[0].numChars, 0xFF - 0x20 + 1);
    // The name is put together from a running number, "TT" and the face name, so a second TrueType
    // face in a job begins with 2.
    EXPECT_EQ(r.fonts[0].name, "1TTSmall");
}

TEST_F(ZephrinText, ComponentsAreSentOnceAndCyclesEnd)
{
    start();
    GTTFont font(smallFont, info("Small"), request(), nullptr);
    // C, D and F are glyphs 3, 4 and 6. Glyph 4 leads to 5 and 5 back to 4, and 6 leads to itself,
    // so the walk over components ends only if it leaves out glyphs it has already met. The
    // composite itself goes out before the parts it names.
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("CDF"), 16)), 0);
    const px::Report r = px::checkPclXl(finish());
    EXPECT_TRUE(r.ok()) << r.summary();
    ASSERT_EQ(r.fonts.size(), 1u);
    std::vector<std::uint16_t> glyphs;
    for (const auto& c : r.fonts[0].chars)
        glyphs.push_back(px::parseChar(c).glyphIndex);
    // C brings 1 and 2 as 0xFFFF; D brings E's glyph 5, which names D again;
    // F names itself.
    EXPECT_EQ(glyphs, (std::vector<std::uint16_t>{0, 3, 1, 2, 4, 5, 6}));
}

// A composite goes with the metrics of its own character header: the
// use-my-metrics flag of its components is cleared, the rest of its bytes
// as the font has them.
TEST_F(ZephrinText, CompositesGoWithTheirOwnMetrics)
{
    if (!std::ifstream(dejaVuPath).good())
        GTEST_SKIP() << dejaVuPath << " is missing";
    start();
    GTTFont font(dejaVu, info("DejaVu Sans"), request(), nullptr);
    // The glyph index is asked from the font itself, so the test depends on no fixed numbering of
    // the installed DejaVu file.
    const std::uint16_t composite = font.glyphIndex(0xE9, 16);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), {0xE9}, 16)), 0);
    const px::Report r = px::checkPclXl(finish());
    ASSERT_EQ(r.fonts.size(), 1u) << r.summary();
    const renderer::FontBytes file = renderer::readFontFile(dejaVuPath);
    ASSERT_TRUE(file);
    const auto outlines = px::sfntGlyphs(*file);
    ASSERT_LT(composite, outlines.size());
    std::vector<std::uint8_t> expected = outlines[composite];
    // A glyph begins with a 10-byte header, and the flags of the first component take the next two
    // bytes; 12 bytes are the least that the reads below need.
    ASSERT_GE(expected.size(), 12u);
    // The first two bytes are the big-endian contour count, which is negative for a composite.
    ASSERT_LT(static_cast<std::int16_t>(expected[0] << 8 | expected[1]), 0) << "e acute is a composite";
    ASSERT_TRUE(expected[10] & 0x02) << "its first component lends its metrics";
    // Byte 10 is the high byte of the 16-bit flags, so use-my-metrics, 0x0200, appears there as
    // 0x02. Just this bit is changed in the expected bytes; a difference anywhere else in the
    // glyph still fails the comparison.
    expected[10] &= static_cast<std::uint8_t>(~0x02);
    // Without this flag the test would pass when the composite was not sent at all, since the loop
    // would then compare nothing.
    bool found = false;
    for (const auto& c : r.fonts[0].chars) {
        const px::CharInfo info = px::parseChar(c);
        if (info.glyphIndex != composite)
            continue;
        found = true;
        EXPECT_EQ(std::vector<std::uint8_t>(info.data.begin(), info.data.end()), expected);
    }
    EXPECT_TRUE(found);
}

// The operators that load and unload fonts, with the font they name.
std::vector<std::string> fontTraffic(const std::string& dump)
{
    std::vector<std::string> out;
    // The dump puts attributes before their operator, so the name is carried from its FontName
    // line to the operator that follows. It is kept from the opening quote on, which gives entries
    // such as BeginFontHeader "1TTOne" with the quotes included.
    std::string name;
    std::size_t at = 0;
    while (at < dump.size()) {
        const std::size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A last line without a newline moves at to the end of the dump, which ends the loop;
        // otherwise at goes just past the newline.
        at = end == std::string::npos ? dump.size() : end + 1;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("  FontName ", 0) == 0)
            name = line.substr(line.find('"'));
        else if (line == "BeginFontHeader" || line == "RemoveFont")
            out.push_back(line + " " + name);
    }
    return out;
}

TEST_F(ZephrinText, ShortPrinterMemoryUnloadsTheLeastRecentlyUsedDownload)
{
    // One unit, 10,485 bytes, against a download overhead of 4 KB leaves no room for a second font
    // beside the first.
    printerMemory(1);
    start(4);
    GTTFont one(smallFont, info("One"), request(), nullptr);
    GTTFont two(smallFont, info("Two"), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(one), codesOf("AB"), 16)), 0);
    // The page break is what lets the next text unload One: a download used on the current page
    // would be kept in spite of the short memory.
    ASSERT_EQ(job_.endPage(), 0);
    ASSERT_EQ(job_.page(), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(two), codesOf("AB"), 16)), 0);
    ASSERT_EQ(job_.endPage(), 0);
    ASSERT_EQ(job_.page(), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(one), codesOf("BC"), 16)), 0);
    const auto data = finish();
    EXPECT_TRUE(px::passesPclXlChecker(data));
    // One comes back under its old name, 1TTOne, not under a new number. The last RemoveFont
    // belongs to the end of the document and not to the budget.
    EXPECT_EQ(fontTraffic(px::dumpPclXl(data)),
              (std::vector<std::string>{"BeginFontHeader \"1TTOne\"", "RemoveFont \"1TTOne\"",
                                        "BeginFontHeader \"2TTTwo\"", "RemoveFont \"2TTTwo\"",
                                        "BeginFontHeader \"1TTOne\"", "RemoveFont \"1TTOne\""}));
}

// A download the page has drawn with is needed again before the page ends:
// unloading it frees nothing and sends it again. With the default budget
// (one font's estimate is more than the whole printer) three faces in turn
// used to unload and resend a font on every line.
TEST_F(ZephrinText, ShortPrinterMemoryKeepsTheFontsOfThePage)
{
    printerMemory(1);
    start(4);
    GTTFont one(smallFont, info("One"), request(), nullptr);
    GTTFont two(smallFont, info("Two"), request(), nullptr);
    GTTFont three(smallFont, info("Three"), request(), nullptr);
    // The rounds overlap on purpose: One needs A and B, then only C, then only F. C is built of A
    // and B, which are there already, and F names itself, so neither brings a further component.
    for (const char* codes : {"AB", "BC", "CF"}) {
        EXPECT_EQ(job_.play(text16(new GTTFont(one), codesOf(codes), 16)), 0);
        EXPECT_EQ(job_.play(text16(new GTTFont(two), codesOf(codes), 16)), 0);
    }
    ASSERT_EQ(job_.endPage(), 0);
    ASSERT_EQ(job_.page(), 0);
    // On the next page the downloads of the last one go, least recently
    // used first, to make room for Three; Two, back on this page, then
    // comes again without unloading Three.
    EXPECT_EQ(job_.play(text16(new GTTFont(three), codesOf("AB"), 16)), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(two), codesOf("AB"), 16)), 0);
    const auto data = finish();
    const px::Report r = px::checkPclXl(data);
    ASSERT_TRUE(r.ok()) << r.summary();
    EXPECT_EQ(fontTraffic(px::dumpPclXl(data)),
              (std::vector<std::string>{"BeginFontHeader \"1TTOne\"", "BeginFontHeader \"2TTTwo\"",
                                        "RemoveFont \"1TTOne\"", "BeginFontHeader \"3TTThree\"",
                                        "RemoveFont \"2TTTwo\"", "BeginFontHeader \"2TTTwo\"",
                                        "RemoveFont \"2TTTwo\"", "RemoveFont \"3TTThree\""}));
    // Codes of downloads with the same name run together here. One is the face to check because it
    // has a single header; Two has two, and its characters would show up from both.
    std::map<std::string, std::vector<std::uint16_t>> codesOfFont;
    for (const auto& f : r.fonts)
        for (const auto& c : f.chars)
            codesOfFont[f.name].push_back(c.code);
    EXPECT_EQ(codesOfFont["1TTOne"], (std::vector<std::uint16_t>{0xFFFF, 'A', 'B', 'C', 'F'}))
        << "each glyph once";
}

// Glyphs a download holds depend on the file and on the encoding of the
// text's codes: two files whose faces have no name, and glyph indexes
// beside Unicode in one face, each get a download of their own, while a
// font seen before finds its own again.
TEST_F(ZephrinText, EachFileAndEachTextEncodingHasItsOwnDownload)
{
    start();
    GTTFont one(smallFont, info(""), request(), nullptr);
    GTTFont two(verticalFont, info(""), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(one), codesOf("AB"), 16)), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(two), codesOf("AB"), 16, GPoint(300, 500))), 0);
    // The same file and face with encoding 1, where 2 and 1 are glyph indexes and not Unicode. Put
    // into One's first download, they would meet characters filed under codes of another meaning.
    EXPECT_EQ(job_.play(text16(new GTTFont(one), {2, 1}, 1, GPoint(300, 600))), 0);
    // Returning to Unicode must find the first download again. A and B are there, so this text
    // adds neither a header nor a character, and 1TT stays at glyphs 1 and 2.
    EXPECT_EQ(job_.play(text16(new GTTFont(one), codesOf("BA"), 16, GPoint(300, 700))), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(two), codesOf("C"), 16, GPoint(300, 800))), 0);
    const auto data = finish();
    const px::Report r = px::checkPclXl(data);
    ASSERT_TRUE(r.ok()) << r.summary();
    EXPECT_EQ(fontTraffic(px::dumpPclXl(data)),
              (std::vector<std::string>{"BeginFontHeader \"1TT\"", "BeginFontHeader \"2TT\"",
                                        "BeginFontHeader \"3TT\"", "RemoveFont \"1TT\"",
                                        "RemoveFont \"2TT\"", "RemoveFont \"3TT\""}));
    ASSERT_EQ(r.fonts.size(), 3u);
    std::map<std::string, std::vector<std::uint16_t>> glyphsOf;
    for (const auto& f : r.fonts)
        for (const auto& c : f.chars)
            if (c.code != 0xFFFF && c.data.size() >= 10)
                glyphsOf[f.name].push_back(static_cast<std::uint16_t>(c.data[8] << 8 | c.data[9]));
    EXPECT_EQ(glyphsOf["1TT"], (std::vector<std::uint16_t>{1, 2})) << "A and B of the first file";
    EXPECT_EQ(glyphsOf["2TT"], (std::vector<std::uint16_t>{1, 2, 3})) << "A, B and C of the second";
    EXPECT_EQ(glyphsOf["3TT"], (std::vector<std::uint16_t>{2, 1})) << "glyphs 2 and 1 by their indexes";
}

TEST_F(ZephrinText, DeclaredCharactersOverflowRemovesAndDownloadsAgain)
{
    start();
    GFontInfo wide = info("Wide");
    wide.firstChar = 0x20;
    // The range covers 2000 characters, more than the 1024 that the header will declare, so the
    // limit and not the font's range decides when the download is full.
    wide.lastChar = 0x20 + 1999;
    GTTFont font(smallFont, wide, request(), nullptr);
    std::vector<std::uint16_t> first, second;
    // 1000 codes fit into 1024. The 31 codes of the second text are all new, and 1031 do not fit,
    // so the font has to be removed and sent again before that text.
    for (std::uint16_t c = 0; c < 1000; ++c)
        first.push_back(static_cast<std::uint16_t>(0x4E00 + c));
    for (std::uint16_t c = 0; c < 30; ++c)
        second.push_back(static_cast<std::uint16_t>(0x6000 + c));
    second.push_back('A');
    // A step of 2 puts the last of the 1000 characters at x 2098, well inside the 16-bit range.
    EXPECT_EQ(job_.play(text16(new GTTFont(font), first, 16, GPoint(100, 300), 2)), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), second, 16)), 0);
    const auto data = finish();
    expectGolden("declared-1024", data);

    const px::Report r = px::checkPclXl(data);
    ASSERT_EQ(r.fonts.size(), 2u);
    EXPECT_EQ(r.fonts[1].name, r.fonts[0].name) << "the same download comes back";
    EXPECT_EQ(r.fonts[0].numChars, 1024);
    const std::string dump = px::dumpPclXl(data);
    EXPECT_EQ(count(dump, "BeginFontHeader"), 2);
    EXPECT_EQ(count(dump, "RemoveFont"), 2) << "the overflow and the document end";
}

TEST_F(ZephrinText, AFontThatReportsNoRangeDeclaresTheMost)
{
    start();
    GFontInfo open = info("Open");
    // Taken literally, 0 to 0 would declare a single character, too few for A and B. It has to
    // count as no range and lead to the limit of 1024.
    open.firstChar = 0;
    open.lastChar = 0;
    GTTFont font(smallFont, open, request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("AB"), 16)), 0);
    const px::Report r = px::checkPclXl(finish());
    ASSERT_EQ(r.fonts.size(), 1u);
    EXPECT_EQ(r.fonts[0].numChars, 1024);
}

TEST_F(ZephrinText, MultiByteTextGoesThroughTheCodeMapIntoEncodingTwo)
{
    start();
    GTTFont font(smallFont, info("Small", 50, 18), request(), nullptr);
    // A stays 65, the two-byte codes get 256 and 257 in the order in which they appear, and the
    // repeated 0x8140 gets 256 again and uses no further code.
    EXPECT_EQ(job_.play(text16(new GTTFont(font), {'A', 0x8140, 0x8141, 0x8140}, 18)), 0);
    const auto data = finish();
    expectGolden("encoding-18", data);
    const std::string dump = px::dumpPclXl(data);
    EXPECT_NE(dump.find("SymbolSet uint16 2\n"), std::string::npos);
    EXPECT_NE(dump.find("uint16_array[4] 65 256 257 256"), std::string::npos) << dump;
}

TEST_F(ZephrinText, AfterTheFirst7936MappedCodesTheNextIs8448)
{
    start();
    GTTFont font(smallFont, info("Small", 50, 18), request(), nullptr);
    std::vector<std::uint16_t> first;
    // The codes run from 0x8140 to 0xA03F, so 0xA140 and 0xA141 in the second text are new to the
    // map.
    for (std::uint16_t c = 0; c < 7936; ++c)
        first.push_back(static_cast<std::uint16_t>(0x8140 + c));
    // A step of 0 keeps all characters at x 100; at 30 apart, 7936 of them would run far beyond a
    // 16-bit coordinate.
    EXPECT_EQ(job_.play(text16(new GTTFont(font), first, 18, GPoint(100, 300), 0)), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), {0x8140, 0xA140, 0xA141}, 18)), 0);
    const auto data = finish();
    expectGolden("encoding-18-past-8191", data);
    const std::string dump = px::dumpPclXl(data);
    // The first 7936 codes take 256 to 8191. The range 0x2000 to 0x20FF, 8192 to 8447, is passed
    // over, so the next new code is 8448. 0x8140 was met before and keeps 256.
    EXPECT_NE(dump.find("TextData uint16_array[3] 256 8448 8449\n"), std::string::npos);
}

TEST_F(ZephrinText, CodeMapSkipsItsOwnRangesAndNeverReachesTheTop)
{
    GZephrinCodeMap map;
    std::set<std::uint16_t> seen;
    std::uint16_t code = 0x0100;
    std::uint16_t last = 0;
    for (std::uint32_t i = 0; i < GZephrinCodeMap::capacity; ++i) {
        // Codes in these high bytes are passed over as input. A kept code comes back as it is, so
        // it would take nothing from the map, and the number of turns would no longer equal the
        // number of codes handed out.
        while ((code >> 8) == 0x20 || (code >> 8) == 0x00 || (code >> 8) == 0xFF)
            ++code;
        last = map.mapCode(code++);
        // insert() reports false for a value that is already in the set, which makes this the test
        // that no two inputs share a code.
        ASSERT_TRUE(seen.insert(last).second) << "code handed out twice: " << last;
        ASSERT_FALSE(last >= 0x2000 && last <= 0x20FF) << last;
        ASSERT_LE(last, GZephrinCodeMap::lastMappedCode) << "the kept top range";
        if (i == 7935) {
            EXPECT_EQ(last, 8191);
        }
        if (i == 7936) {
            EXPECT_EQ(last, 8448) << "after 7,936 codes from 256";
        }
    }
    EXPECT_EQ(*seen.begin(), 256);
    // From 256 to 0xFEFF there are 65,024 codes; without the 256 of the range at 0x2000 that
    // leaves 64,768.
    EXPECT_EQ(last, 0xFEFF);
    EXPECT_EQ(map.remaining(), 0u);
    // The map is full at this point, yet kept codes still work, because they need no free entry.
    EXPECT_EQ(map.mapCode(0xFFFE), 0xFFFE) << "kept range";
    EXPECT_EQ(map.mapCode(0x2001), 0x2001) << "kept range";
    map.clear();
    EXPECT_EQ(map.remaining(), GZephrinCodeMap::capacity);
    // After clear() the count starts at 256 again, and 0x4E00, which had another code before, is
    // treated as new.
    EXPECT_EQ(map.mapCode(0x4E00), 256);
}

TEST_F(ZephrinText, AFullCodeMapRestartsTheDownloadsInItsCodes)
{
    start();
    GFontInfo wide = info("Wide");
    wide.lastChar = 0xFFFF;
    GTTFont font(smallFont, wide, request(), nullptr);
    std::vector<std::uint16_t> many;
    for (std::uint32_t c = 0x0100; many.size() < 60000; ++c)
        if ((c >> 8) != 0x20)
            many.push_back(static_cast<std::uint16_t>(c));
    EXPECT_EQ(job_.play(text16(new GTTFont(font), many, 16, GPoint(100, 300), 0)), 0);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), {0xF000, 0xF001, 0xF002, 0xF003, 0xF004}, 16)), 0);
    // Codes met before, but more than the map could still hand out.
    const std::vector<std::uint16_t> again(many.begin() + 1000, many.begin() + 6000);
    // After 60,005 codes the map has 4,763 left, fewer than the 5,000 of this text. It starts
    // again although these codes are known, so the need is judged by the length of the text and
    // not by how many of its codes are new.
    EXPECT_EQ(job_.play(text16(new GTTFont(font), again, 16, GPoint(100, 300), 0)), 0);
    const auto data = finish();
    EXPECT_TRUE(px::passesPclXlChecker(data));
    const std::string dump = px::dumpPclXl(data);
    // The last text starts the map again: its first code is 256, not 1256.
    const std::size_t last = dump.rfind("TextData uint16_array[5000] ");
    ASSERT_NE(last, std::string::npos);
    // 28 is the length of the text searched for above, so the comparison begins at the first
    // value. The blank after 256 keeps a longer number such as 2560 from passing.
    EXPECT_EQ(dump.compare(last + 28, 4, "256 "), 0) << dump.substr(last, 60);
}

TEST_F(ZephrinText, ResidentBoldIsSimulatedOnceAndTheSecondTextSelectsNothing)
{
    deviceFonts({residentFont("Sans", "Sans-Resident", 400)});
    start();
    // The face name matches the resident font, whose weight is 400, while the request asks for
    // 700. The difference is made up with a bold value instead of a download.
    GTTFont font(smallFont, info("Sans"), request(700), nullptr);
    EXPECT_EQ(job_.play(text8(new GTTFont(font), "Hi", 12)), 0);
    EXPECT_EQ(job_.play(text8(new GTTFont(font), "Ho", 12, GPoint(300, 500))), 0);
    const auto data = finish();
    px::Options options;
    // The stream selects this font without ever loading it, so the checker has to be told that the
    // printer has it.
    options.residentFonts = {"Sans-Resident"};
    expectGolden("resident-bold", data, options);
    const std::string dump = px::dumpPclXl(data);
    EXPECT_EQ(count(dump, "SetCharBoldValue"), 1);
    // Both texts use the same face, size and weight, so the selection made for the first one still
    // holds for the second.
    EXPECT_EQ(count(dump, "SetFont"), 1);
    EXPECT_EQ(count(dump, "BeginFontHeader"), 0);
}

/// Glyph images only, like a printer font's stand-in: no TrueType data.
class BitmapOnlyImp : public GTTFontImp {
public:
    using GTTFontImp::GTTFontImp;
    std::uint16_t downloadKinds() const override { return GFontImp::bitmapGlyphs; }
};

// A printer font's own codes (encoding 1) select that printer font, codes
// as they are in its own symbol set; a TrueType font's glyph indexes never do.
TEST_F(ZephrinText, APrinterFontTakesItsOwnCodesButNotGlyphIndexes)
{
    deviceFonts({residentFont("Sans", "Sans-Resident", 400)});
    start();
    // Both fonts use the same file, face name and text encoding 1. What sets them apart is the
    // kind of download they offer, and that decides whether the codes are printer codes or glyph
    // indexes.
    GTTFont resident(new BitmapOnlyImp(smallFont, info("Sans", 50, 12), request()), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(resident), {'H', 0xE9, 0x1E9}, 1)), 0);
    GTTFont trueType(smallFont, info("Sans", 50, 12), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(trueType), {1, 2}, 1, GPoint(300, 500))), 0);
    const auto data = finish();
    px::Options options;
    options.residentFonts = {"Sans-Resident"};
    EXPECT_TRUE(px::passesPclXlChecker(data, options));
    const std::string dump = px::dumpPclXl(data);
    const std::size_t selected = dump.find("FontName ubyte_array[13] \"Sans-Resident\"");
    ASSERT_NE(selected, std::string::npos) << dump;
    // 620 is the value that belongs to character set 12, the one this font reports and the
    // resident font lists among its own.
    EXPECT_NE(dump.find("SymbolSet uint16 620\nSetFont", selected), std::string::npos) << dump;
    // H is 72 and 0xE9 is 233. 0x1E9 does not fit into a byte and becomes 0; cutting it down to
    // its low byte would print a second 233.
    EXPECT_NE(dump.find("TextData ubyte_array[3] 72 233 0\n", selected), std::string::npos) << dump;
    EXPECT_LT(selected, dump.find("BeginFontHeader")) << "only the glyph indexes are downloaded: " << dump;
    EXPECT_EQ(count(dump, "BeginFontHeader"), 1) << dump;
}

TEST_F(ZephrinText, SizeZeroAndSetFontAfterRemoveFont)
{
    deviceFonts({residentFont("Sans", "Sans-Resident", 400)});
    start();
    // A height of 0 has to pass through the selection without an error; the golden dump holds what
    // is sent for it.
    GTTFont zero(smallFont, info("Sans", 0), request(), nullptr);
    EXPECT_EQ(job_.play(text8(new GTTFont(zero), "a", 12)), 0);
    GTTFont font(smallFont, info("Small"), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("AB"), 16)), 0);
    // The text was played with a copy, yet the record is reached through the original, so the two
    // share it. Unloading must also clear the remembered selection; otherwise the next text would
    // find its font still selected and send no SetFont for a font that has been removed.
    font.downloadedFont()->unload();
    EXPECT_EQ(job_.lang().fontSelection().name, RWCString("No Font"));
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("AB"), 16, GPoint(300, 500))), 0);
    const auto data = finish();
    px::Options options;
    options.residentFonts = {"Sans-Resident"};
    expectGolden("size-zero-remove-font", data, options);
}

// Segment signatures of a font header, in order.
std::vector<std::string> segments(const px::Font& font)
{
    std::vector<std::string> out;
    const auto& h = font.header;
    // Segments begin after 8 header bytes. Each has a two-byte signature, a four-byte big-endian
    // size and then its data. G, C, 0, 0, 0, 12 gives "GC12", and the next one starts 18 bytes
    // further on. The bound makes sure that a signature and size are complete before they are
    // read.
    for (std::size_t p = 8; p + 6 <= h.size();) {
        const std::size_t size =
            std::size_t{h[p + 2]} << 24 | std::size_t{h[p + 3]} << 16 | std::size_t{h[p + 4]} << 8 | h[p + 5];
        // A signature that starts with 0xFF is reported as NULL without its size, since its bytes
        // are not letters.
        out.push_back(h[p] == 0xFF ? "NULL" : std::string{char(h[p]), char(h[p + 1])} + std::to_string(size));
        p += 6 + size;
    }
    return out;
}

TEST_F(ZephrinText, VerticalDownloadCarriesVerticalMetrics)
{
    start();
    GFontInfo upright = info("Tall", 50, 17);
    // The vertical flag, together with a file that has vhea and vmtx, is what asks for vertical
    // metrics; the text itself is ordinary Unicode.
    upright.vertical = 1;
    GTTFont font(verticalFont, upright, request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("AB"), 16)), 0);
    const auto data = finish();
    expectGolden("vertical", data);
    const px::Report r = px::checkPclXl(data);
    ASSERT_EQ(r.fonts.size(), 1u);
    // GC with the one region of character set 17 in encoding 2, VE by the
    // text's Unicode encoding, VR with the font's descender of -200.
    EXPECT_EQ(segments(r.fonts[0]), (std::vector<std::string>{"GT168", "GC12", "VE94", "VR4", "NULL"}));
    ASSERT_FALSE(r.fonts[0].chars.empty());
    for (const auto& c : r.fonts[0].chars) {
        const px::CharInfo ch = px::parseChar(c);
        EXPECT_EQ(c.data[1], 2) << "class 2: vertical metrics";
        // The fixture's vmtx gives glyph g a bearing of 100 + g, so 101 for A and 102 for B.
        // Metrics taken from the wrong glyph would show up here.
        EXPECT_EQ(ch.topSideBearing, 100 + ch.glyphIndex);
    }
    const std::string dump = px::dumpPclXl(data);
    EXPECT_NE(dump.find("  WritingMode ubyte 1\nSetCharAttributes"), std::string::npos);
}

TEST_F(ZephrinText, AHeaderThatCannotBeBuiltFallsBackToBitmapsOrSendsNoText)
{
    start();
    // This file has no hhea table. The plain GTTFont may still send bitmaps, while the
    // TrueType-only one below has no other way; its text is left out, yet play() returns 0.
    GTTFont both(incompleteFont, info("Broken"), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(both), codesOf("AB"), 16)), 0);
    GTTFont trueTypeOnly(new TrueTypeOnlyImp(incompleteFont, info("Broken"), request()), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(trueTypeOnly), codesOf("AB"), 16, GPoint(300, 500))), 0);
    const auto data = finish();
    expectGolden("header-fallback", data);
    const px::Report r = px::checkPclXl(data);
    ASSERT_EQ(r.fonts.size(), 1u);
    EXPECT_EQ(r.fonts[0].scaling, 254) << "a bitmap download";
    const std::string dump = px::dumpPclXl(data);
    EXPECT_EQ(count(dump, "SetFont"), 1) << "no SetFont of a font the printer lacks";
    // One Text operator for two played texts: the second leaves neither a font selection nor
    // characters in the stream.
    EXPECT_EQ(count(dump, "Text"), 1);
}

TEST_F(ZephrinText, AFontWithoutImplementationOrAnotherBackEndsRecord)
{
    start();
    // A bare GFont has no implementation to ask for glyphs; playing it must return 0 and leave the
    // job fit for the next text.
    EXPECT_EQ(job_.play(text16(new GFont, codesOf("AB"), 16)), 0);
    GTTFont font(smallFont, info("Small"), request(), nullptr);
    GZephrin other;
    auto* foreign = new GZephrinDownloadedFontRef(&other);
    // The foreign record is marked as a bitmap on purpose. If it were taken over, the report would
    // show scaling 254; the 1 expected at the end proves that a new TrueType record took its
    // place.
    foreign->setKind(GDownloadedFont::bitmapFont);
    font.setDownloadedFont(foreign);
    EXPECT_EQ(job_.play(text16(new GTTFont(font), codesOf("AB"), 16)), 0);
    EXPECT_EQ(font.downloadedFont()->font()->backEnd(), &job_.lang()) << "a record of this back-end";
    const px::Report r = px::checkPclXl(finish());
    EXPECT_TRUE(r.ok()) << r.summary();
    ASSERT_EQ(r.fonts.size(), 1u);
    EXPECT_EQ(r.fonts[0].scaling, 1);
}

TEST_F(ZephrinText, BitmapCharactersCarryByteRows)
{
    start();
    GBitmapFont font(1, info("Bits", 37), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GBitmapFont(font), codesOf("Aw "), 16)), 0);
    const auto data = finish();
    const px::Report r = px::checkPclXl(data);
    EXPECT_TRUE(r.ok()) << r.summary();
    ASSERT_EQ(r.fonts.size(), 1u);
    ASSERT_FALSE(r.fonts[0].chars.empty());
    for (const auto& c : r.fonts[0].chars) {
        const px::CharInfo ch = px::parseChar(c);
        EXPECT_TRUE(ch.bitmap);
        EXPECT_NE(ch.width % 32, 0) << "a width the 32-bit padding would garble";
        // Rows are padded to whole bytes only. A width of 20 takes 3 bytes a row, where 32-bit
        // padding would make it 4 and shift the rows that follow.
        EXPECT_EQ(ch.data.size(), (ch.width + 7u) / 8u * ch.height);
    }
}

TEST_F(ZephrinText, BitmapsFollowTheTransformWhenTheRequestAsks)
{
    start();
    auto* transform = new GTransformAttribute(0, GPoint(0, 0), GScaleFactors(2.0f, 3.0f));
    // The transform is in force for both cases, twice the width and three times the height; only
    // the request value differs between them.
    job_.lang().stateFor(SettingKey::graphicState)->append(transform);
    struct Case {
        const char* what;
        std::uint32_t value2;
        float size;
    } cases[] = {{"unscaled", 0, 20.0f}, {"scaled by the transform", 0x10000, 60.0f}};
    for (const Case& c : cases) {
        GFontRequest r = request();
        r.requestValue2 = c.value2;
        // The description serves as the face name as well, so the two cases have different names,
        // and the report holds one font for each.
        GBitmapFont font(1, info(c.what, 20), r, nullptr);
        EXPECT_EQ(job_.play(text16(new GBitmapFont(font), codesOf("A"), 16)), 0);
    }
    const auto data = finish();
    const px::Report report = px::checkPclXl(data);
    EXPECT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.fonts.size(), 2u);
    const px::CharInfo plain = px::parseChar(report.fonts[0].chars.at(0));
    const px::CharInfo scaled = px::parseChar(report.fonts[1].chars.at(0));
    EXPECT_EQ(scaled.height, 3 * plain.height);
    // The height is exactly three times the plain one, but the width is only bounded from below,
    // so it may come out somewhat larger than double.
    EXPECT_GE(scaled.width, 2 * plain.width);
    const std::string dump = px::dumpPclXl(data);
    EXPECT_NE(dump.find("CharSize real32 20\n"), std::string::npos);
    // The character size follows the vertical factor: 20 times 3 is 60, not the 40 that the
    // horizontal factor would give.
    EXPECT_NE(dump.find("CharSize real32 60\n"), std::string::npos);
}

TEST_F(ZephrinText, LongTablesGoInPiecesWithTheirPadding)
{
    struct Case {
        const char* what;
        std::size_t cvt;
        // A piece length is a 16-bit value, so 65,535 is the most. 65,538 bytes are padded to
        // 65,540 and go as 65,535 and 5. 65,534 bytes fit, but not with their 2 bytes of padding,
        // which follow alone. 65,532 is a multiple of 4 and needs none.
        std::vector<int> pieces; ///< FontHeaderLength of the cvt table's pieces
    } cases[] = {
        {"padding in the last piece", 65536 + 2, {65535, 3 + 2}},
        {"padding alone", 65534, {65534, 2}},
        {"exactly one piece", 65532, {65532}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tables = sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3)}, {{'A', 1}});
        tables.emplace_back("cvt ", sfnt::Bytes(c.cvt, 7));
        // Adding 100 keeps these handles clear of the fixture's 1 to 4, and the table length makes
        // them differ from case to case.
        pool_->registerFont(100 + static_cast<std::uint32_t>(c.cvt), bytes(tables));
        // A job of its own for each case, so that the report holds one font and the header lengths
        // can be counted from the start of the dump.
        Job job;
        job.lang().configuration()->append(new GRangeAttribute(0, 32767, 1, 2000, 202));
        ASSERT_EQ(job.start({{932, 0}}, 600), 0);
        ASSERT_EQ(job.page(), 0);
        GTTFont font(100 + static_cast<std::uint32_t>(c.cvt), info("Long"), request(), nullptr);
        EXPECT_EQ(job.play(text16(new GTTFont(font), codesOf("A"), 16)), 0);
        (void)job.endPage();
        (void)job.end();
        const px::Report r = px::checkPclXl(job.flushed());
        EXPECT_TRUE(r.ok()) << r.summary();
        ASSERT_EQ(r.fonts.size(), 1u);
        const auto tablesSent = px::gtTables(r.fonts[0]);
        ASSERT_TRUE(tablesSent.count("cvt "));
        // Rounds up to a multiple of 4, so 65,538 becomes 65,540 and 65,532 stays as it is.
        EXPECT_EQ(tablesSent.at("cvt ").size(), (c.cvt + 3) / 4 * 4);
        // The pieces after the 8-byte header and the GT directory.
        std::vector<int> lengths;
        for (std::size_t at = r.dump.find("FontHeaderLength uint16 "); at != std::string::npos;
             at = r.dump.find("FontHeaderLength uint16 ", at + 1))
            lengths.push_back(std::stoi(r.dump.substr(at + 24)));
        // Guards the iterators below: if fewer pieces were sent, begin() + 2 and beyond would lie
        // outside the vector.
        ASSERT_GE(lengths.size(), 2 + c.pieces.size());
        EXPECT_EQ(std::vector<int>(lengths.begin() + 2,
                                   lengths.begin() + 2 + static_cast<std::ptrdiff_t>(c.pieces.size())),
                  c.pieces);
    }
}

TEST_F(ZephrinText, SymbolSetValues)
{
    const std::pair<std::int32_t, std::uint16_t> cases[] = {
        {1, 1},    {2, 2},      {3, 621},  {12, 620}, {16, 590}, {17, 619}, {18, 579},
        {21, 616}, {53, 18540}, {55, 460}, {0, 0},    {10, 0},   {24, 0},
    };
    // An encoding without a symbol set yields 0. Besides 0 itself, 10 and 24 are tried because
    // they lie in gaps between known encodings.
    for (auto [encoding, value] : cases)
        EXPECT_EQ(xlSymbolSetOf(encoding), value) << encoding;
}

TEST_F(ZephrinText, ClassifyAndMatchDeviceFonts)
{
    GDeviceFontDescription dimm = residentFont("Sans", "Sans-Dimm", 400);
    // Rebuilt to give the last argument the value 4, which residentFont() leaves at 0. The new
    // description is complete before it is assigned, so reading the symbol sets of the old one
    // here is in order.
    dimm = GDeviceFontDescription("Sans", "Sans-Dimm", 12, *dimm.symbolSets(), 400, 0, 0x20, 0, 1, 0, 0, 4);
    deviceFonts({dimm});
    GTTFont font(smallFont, info("Sans"), request(), nullptr);
    GTTFont other(smallFont, info("Serif"), request(), nullptr);
    GBitmapFont bitmap(1, info("Sans"), request(), nullptr);
    GFont empty;
    EXPECT_EQ(job_.lang().classifyFont(&font), 0x48);
    // The face name decides: "Sans" is in the device font list and yields 0x48 for TrueType and
    // bitmap fonts alike, while "Serif" is not and yields 0x30. A font without an implementation
    // yields 4.
    EXPECT_EQ(job_.lang().classifyFont(&other), 0x30);
    EXPECT_EQ(job_.lang().classifyFont(&bitmap), 0x48);
    EXPECT_EQ(job_.lang().classifyFont(&empty), 4);

    // Starts out non-null so that the check for null below shows that the call itself has set it.
    const char* name = "x";
    GDeviceFontDescription out;
    EXPECT_EQ(job_.lang().matchDeviceFont(&font, 3, 0, name, 0, 0, &out), 4);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(job_.lang().matchDeviceFont(&other, 1, 0, name, 0, 0, &out), 0x30);
    EXPECT_EQ(job_.lang().matchDeviceFont(&font, 0, 0, name, 0, 0, &out), 0x48);
    // The description is read after the call that found the device font, so it must carry that
    // font's selection string.
    EXPECT_EQ(out.selectionString(), RWCString("Sans-Dimm"));
}

// A page in a resident font and in TrueType and bitmap downloads of DejaVu
// Sans; the GT tables and every outline sent are the font's own bytes.
TEST_F(ZephrinText, DejaVuPage)
{
    if (!std::ifstream(dejaVuPath).good())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The trailing blanks belong to the selection string, so the name given to the checker below
    // has to repeat them exactly.
    deviceFonts({residentFont("Sans", "Arial           ", 400)});
    start();
    GTTFont resident(dejaVu, info("Sans"), request(), nullptr);
    EXPECT_EQ(job_.play(text8(new GTTFont(resident), "Resident", 12, GPoint(300, 300))), 0);
    GTTFont trueType(dejaVu, info("DejaVu Sans"), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GTTFont(trueType), codesOf("TrueType \xC4 fi%"), 16, GPoint(300, 500))),
              0);
    // A second text in the same font. The report still shows one TrueType font, so these
    // characters were added to the existing download.
    EXPECT_EQ(job_.play(text16(new GTTFont(trueType), {0x01FA, 0x0416, 0x2030}, 16, GPoint(300, 600))), 0);
    GBitmapFont bitmap(dejaVu, info("DejaVu Sans", 42), request(), nullptr);
    EXPECT_EQ(job_.play(text16(new GBitmapFont(bitmap), codesOf("Bitmap"), 16, GPoint(300, 700))), 0);
    const auto data = finish();

    px::Options options;
    options.residentFonts = {"Arial           "};
    EXPECT_TRUE(px::passesPclXlChecker(data, options));
    const auto dumper = [](std::span<const std::uint8_t> b) { return px::dumpPclXl(b); };
    // The golden file here is the raw stream, not a dump as in expectGolden().
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/pclxl/tests/golden/text.dejavu.pxl", data, dumper));

    const px::Report r = px::checkPclXl(data, options);
    // Two fonts for three faces: the resident one is never loaded, and the other two stand in the
    // order in which they were played, TrueType before bitmap.
    ASSERT_EQ(r.fonts.size(), 2u);
    const px::Font& tt = r.fonts[0];
    EXPECT_EQ(tt.scaling, 1);
    EXPECT_EQ(r.fonts[1].scaling, 254);

    // Copied into a vector of its own, because the returned handle is a temporary that ends with
    // this statement, while the bytes are needed down to the last loop.
    const sfnt::Bytes file = *renderer::readFontFile(dejaVuPath);
    const auto own = px::sfntTables(file);
    const auto sent = px::gtTables(tt);
    ASSERT_EQ(sent.size(), 6u) << "cvt, fpgm, gdir, head, maxp, prep";
    for (const auto& [tag, bytes] : sent) {
        if (tag == "gdir") {
            // gdir has no counterpart to compare with in the font file; it goes out empty, and the
            // glyphs follow as separate characters.
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_TRUE(own.count(tag)) << tag;
        sfnt::Bytes expected = own.at(tag);
        // Tables are sent padded with zeros to a multiple of 4, so the font's own bytes are padded
        // in the same way before comparing. A head table of 54 bytes, for example, is compared as
        // 56.
        expected.resize((expected.size() + 3) / 4 * 4, 0);
        EXPECT_EQ(bytes, expected) << tag;
    }
    const auto glyphs = px::sfntGlyphs(file);
    ASSERT_FALSE(glyphs.empty());
    std::set<std::uint16_t> composites;
    for (const auto& c : tt.chars) {
        const px::CharInfo ch = px::parseChar(c);
        ASSERT_FALSE(ch.bitmap);
        ASSERT_LT(ch.glyphIndex, glyphs.size());
        // The font's bytes, but for the use-my-metrics flags of composites.
        sfnt::Bytes expected = glyphs[ch.glyphIndex];
        glyfcomponents::clearUseMyMetrics(expected);
        EXPECT_EQ(sfnt::Bytes(ch.data.begin(), ch.data.end()), expected) << ch.glyphIndex;
        if (c.code == 0xFFFF)
            composites.insert(ch.glyphIndex);
    }
    // Glyph 0 alone would make one entry, so more than one proves that components went out too.
    EXPECT_GT(composites.size(), 1u) << "glyph 0 and the components of the accented letters";
}

} // namespace
