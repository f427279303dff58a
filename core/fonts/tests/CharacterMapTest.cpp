// Character codes to glyphs: the choice of the cmap subtable, the format 4
// and format 2 lookups, the code adjustments of symbol fonts and multi-byte
// subtables, and the vertical forms of mort and GSUB.

#include "GTTCharacterMap.h"

#include "GDataBuffer.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using sfnt::Bytes;

// Builds a cmap whose records keep the given order. Each gets its own format 4 subtable mapping
// 'A' to the record's encoding id, so the subtables differ in content as well as offset.
Bytes recordsOnly(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& records)
{
    std::vector<std::tuple<std::uint16_t, std::uint16_t, Bytes>> subtables;
    for (auto [p, e] : records)
        subtables.emplace_back(p, e, sfnt::cmapFormat4({{'A', e}}));
    return sfnt::cmap(subtables);
}

// Each case gives the records, the requested encoding and the record that must win. Order matters:
// a preferred record ends the scan, a less preferred one is only held until something better
// follows.
TEST(CmapChoice, RecordsAreScannedInOrderByPreference)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> records;
        std::int32_t encoding;
        // The expected return value; when it is 0 the two fields after it are not looked at.
        std::int32_t found;
        std::uint16_t encodingId;
        // Position in records, used to find the expected offset in the table itself.
        std::uint32_t recordIndex;
    };
    const Case cases[] = {
        {"(3,10) first is replaced by (3,1)", {{3, 10}, {3, 1}}, 0, 1, 1, 1},
        {"(3,1) first stops the scan", {{3, 1}, {3, 10}}, 0, 1, 1, 0},
        {"Unicode prefers only id 1", {{3, 2}, {3, 1}}, 16, 1, 1, 1},
        {"encoding 23 prefers id 4", {{3, 1}, {3, 4}}, 23, 1, 4, 1},
        {"encoding 23 falls back to id 1", {{3, 1}, {3, 5}}, 23, 1, 1, 0},
        {"symbol encoding takes (3,0)", {{3, 1}, {3, 0}}, 3, 1, 0, 1},
        {"an unlisted id never replaces", {{3, 3}, {3, 7}}, 17, 1, 3, 0},
        {"other platforms are skipped", {{1, 0}, {0, 3}}, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes table = recordsOnly(c.records);
        GTTCmapChoice choice;
        EXPECT_EQ(selectCmapSubtable(table, c.encoding, choice), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(choice.platformId, 3);
        EXPECT_EQ(choice.encodingId, c.encodingId);
        EXPECT_EQ(choice.format, 4);
        // Records of 8 bytes follow a 4-byte header, and the offset fills a record's last 4 bytes.
        // For record 1 the low half is at bytes 18 and 19; the tables are small enough for that
        // half to suffice.
        EXPECT_EQ(choice.offset, table[4 + 8 * c.recordIndex + 7] + (table[4 + 8 * c.recordIndex + 6] << 8));
    }
    GTTCmapChoice choice;
    EXPECT_EQ(selectCmapSubtable(Bytes{0, 0, 0, 9}, 16, choice), 0) << "records past the table's end";
}

// Downloads take the first (3, 1) subtable, else the first (1, 0), and
// look codes up in format 4 or 0.
TEST(CmapChoice, DownloadsTakeUnicodeElseRoman)
{
    // A 6-byte header and then one glyph byte per code.
    Bytes roman(6 + 256, 0);
    roman[1] = 0; // format 0
    // 'B' is 0x42, so its glyph is at byte 6 + 66 = 72.
    roman['B' + 6] = 7;
    const auto both = sfnt::cmap({{1, 0, roman}, {3, 1, sfnt::cmapFormat4({{'A', 1}, {'B', 2}, {0x3042, 3}})}});
    GTTCmapChoice choice;
    ASSERT_EQ(selectDownloadCmapSubtable(both, choice), 1);
    EXPECT_EQ(choice.format, 4) << "(3, 1) is preferred";
    EXPECT_EQ(cmapSubtableGlyph(both, choice, 'B'), 2);
    EXPECT_EQ(cmapSubtableGlyph(both, choice, 0x3042), 3);
    EXPECT_EQ(cmapSubtableGlyph(both, choice, 'C'), 0);

    const auto romanOnly = sfnt::cmap({{1, 0, roman}});
    ASSERT_EQ(selectDownloadCmapSubtable(romanOnly, choice), 1);
    EXPECT_EQ(choice.format, 0);
    EXPECT_EQ(cmapSubtableGlyph(romanOnly, choice, 'B'), 7);
    // The low byte of 0x142 is 'B', so a lookup that dropped the high byte would wrongly answer 7.
    EXPECT_EQ(cmapSubtableGlyph(romanOnly, choice, 0x142), 0) << "format 0 holds single bytes";

    // Every cut of the table is read inside its bounds.
    for (std::size_t cut = 0; cut < both.size(); ++cut) {
        // Each prefix is copied into a vector of its own, so a memory checker can see a read past
        // the cut. The looked-up values do not matter here.
        const Bytes part(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(cut));
        if (selectDownloadCmapSubtable(part, choice))
            (void)cmapSubtableGlyph(part, choice, 'B');
    }
}

TEST(CmapLookup, Format4)
{
    // idDelta 65535 maps code 1 to glyph 0.
    Bytes wrap = sfnt::cmapFormat4({{1, 0}});
    // The lookup expects the data after the 6 bytes of format, length and language, hence
    // subspan(6) throughout.
    EXPECT_EQ(cmapFormat4Glyph(std::span(wrap).subspan(6), 1), 0);

    // Many segments (the halving path) agree with a plain map for every code.
    std::map<std::uint16_t, std::uint16_t> map;
    // The glyphs end in + 1 so that none is 0, which is kept for codes missing from the map.
    for (std::uint16_t c = 0x20; c < 0x400; c += 7)
        map[c] = static_cast<std::uint16_t>(c * 3 % 5000 + 1);
    Bytes big = sfnt::cmapFormat4(map);
    // The counter is 32 bits wide because a 16-bit one would wrap after 0xFFFF and never end the
    // loop.
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        auto it = map.find(static_cast<std::uint16_t>(c));
        const std::uint16_t want = it == map.end() ? 0 : it->second;
        ASSERT_EQ(cmapFormat4Glyph(std::span(big).subspan(6), static_cast<std::uint16_t>(c)), want) << c;
    }

    // A segment with an idRangeOffset into the glyph array: codes 0x41..0x43.
    sfnt::Be b;
    // After the format come length and language, both 0, then the doubled segment count 4 and
    // three search fields left at 0. The lookups below must work without these zeroed values.
    b.u16(4).u16(0).u16(0).u16(4).u16(0).u16(0).u16(0); // two segments
    // In order: end codes, a pad word, start codes, deltas 100 and 1, range offsets 4 and 0. The
    // offset counts from its own position, so 4 skips both offset words and lands on the glyph
    // array.
    b.u16(0x43).u16(0xFFFF).u16(0).u16(0x41).u16(0xFFFF).u16(100).u16(1).u16(4).u16(0);
    b.u16(9).u16(0).u16(11); // glyph array: 0 stays 0
    const std::span data = std::span(b.out).subspan(6);
    // 0x41 is the segment's first code: array entry 9 plus delta 100 gives 109. 0x43 takes the
    // third entry, 11, and gives 111.
    EXPECT_EQ(cmapFormat4Glyph(data, 0x41), 109);
    // The delta is not added to an array entry of 0, otherwise this would be 100.
    EXPECT_EQ(cmapFormat4Glyph(data, 0x42), 0);
    EXPECT_EQ(cmapFormat4Glyph(data, 0x43), 111);
    EXPECT_EQ(cmapFormat4Glyph(data, 0x40), 0) << "below the segment's start";

    // An idRangeOffset pointing past the table reads nothing.
    b.at16(28, 0x7000);
    // Byte 28 is the first segment's range offset, behind 14 header bytes, 4 of end codes, 2 of
    // padding, 4 of start codes and 4 of deltas.
    EXPECT_EQ(cmapFormat4Glyph(std::span(b.out).subspan(6), 0x41), 0);
    // Ten bytes hold the segment count, the search fields and a single end code; everything behind
    // that is missing.
    EXPECT_EQ(cmapFormat4Glyph(std::span(b.out).subspan(6, 10), 0x41), 0) << "a cut table";
}

TEST(CmapLookup, Format2)
{
    // Sub-header 0 for single bytes (identity delta 0 over 0..255 via the
    // array), sub-header 1 for lead byte 0x82.
    sfnt::Be b;
    // The 256 two-byte keys, one per lead byte, come first because the data starts after the
    // 6-byte header. Key 0 means sub-header 0.
    b.zeros(512);
    // A key is the sub-header's index times 8, so 8 selects sub-header 1.
    b.at16(2 * 0x82, 8);
    // Sub-header 0: firstCode 0x40, entryCount 0x50, delta 0, range to array A.
    // Sub-header 1: firstCode 0x40, entryCount 2, delta 1000, range to array B.
    b.u16(0x40).u16(0x50).u16(0).u16(2 + 8 + 0);
    // The range offset counts from its own position at byte 526: 526 + 2 + 0xA0 = 688. That is
    // where array B starts, since array A occupies the 160 bytes from 528.
    b.u16(0x40).u16(2).u16(1000).u16(2 + 0xA0);
    for (std::uint16_t i = 0; i < 0x50; ++i)
        b.u16(i + 1); // array A
    b.u16(5).u16(0);  // array B
    const std::span data(b.out);
    EXPECT_EQ(cmapFormat2Glyph(data, 0x41), 2) << "a single byte";
    // 0x81 - 0x40 = 0x41 is the index into array A, whose entry there is 0x42; the trail byte
    // plays no part.
    EXPECT_EQ(cmapFormat2Glyph(data, 0x8141), 0x42) << "key 0 with a lead byte looks up the lead byte itself";
    // Entry 5 of array B plus delta 1000.
    EXPECT_EQ(cmapFormat2Glyph(data, 0x8240), 1005);
    EXPECT_EQ(cmapFormat2Glyph(data, 0x8241), 0) << "0 in the array stays 0";
    EXPECT_EQ(cmapFormat2Glyph(data, 0x8242), 0) << "past the entry count";
    // 0x20 - 0x40 wraps to 0xFFE0, far above the entry count of 0x50, so one comparison rejects
    // codes on both sides of the range.
    EXPECT_EQ(cmapFormat2Glyph(data, 0x20), 0) << "below the first code (16-bit difference)";
    // 300 bytes end inside the keys, before any sub-header.
    EXPECT_EQ(cmapFormat2Glyph(std::span(b.out).subspan(0, 300), 0x41), 0) << "a cut table";
}

TEST(VerticalForms, Mort)
{
    const Bytes m = sfnt::mort({{5, 50}, {6, 60}});
    EXPECT_EQ(mortVerticalForm(m, 6), 60);
    // A glyph without a pair is its own vertical form, and the same answer stands for a table that
    // is not accepted.
    EXPECT_EQ(mortVerticalForm(m, 7), 7);
    Bytes other = m;
    other[59] = 0x05; // another subtable coverage
    EXPECT_EQ(mortVerticalForm(other, 6), 6);
    Bytes unchecked = m;
    unchecked[13] = 0x77; // bytes 12-15 are not checked
    EXPECT_EQ(mortVerticalForm(unchecked, 6), 60);
    Bytes shortPairs = m;
    // Only the last pair loses a byte, yet glyph 5, whose pair is still complete, is left
    // unchanged too: the table is refused as a whole.
    shortPairs.resize(m.size() - 1);
    EXPECT_EQ(mortVerticalForm(shortPairs, 5), 5) << "pairs must lie inside the table";
}

// Whenever no substitute can be found, the expected result is the glyph passed in, so a malformed
// table behaves like one without vertical forms.
TEST(VerticalForms, Gsub)
{
    struct Case {
        const char* name;
        Bytes table;
        std::uint16_t glyph;
        std::uint16_t result;
    };
    Bytes badVersion = sfnt::gsub({{1, {sfnt::singleDelta({5}, 10)}}});
    badVersion[1] = 2;
    Bytes cutLookup = sfnt::gsub({{1, {sfnt::singleDelta({5, 6, 7}, 10)}}});
    // Takes off the last coverage entry, the one for glyph 7, which therefore keeps its value
    // instead of becoming 17.
    cutLookup.resize(cutLookup.size() - 2);
    const Case cases[] = {
        {"format 1 delta", sfnt::gsub({{1, {sfnt::singleDelta({5}, 10)}}}), 5, 15},
        {"format 1 uncovered", sfnt::gsub({{1, {sfnt::singleDelta({5}, 10)}}}), 6, 6},
        {"format 2 range coverage", sfnt::gsub({{1, {sfnt::singleList(20, 22, {70, 71, 72})}}}), 21, 71},
        {"second subtable", sfnt::gsub({{1, {sfnt::singleDelta({5}, 1), sfnt::singleDelta({8}, 2)}}}), 8, 10},
        {"type 7 ends the search", sfnt::gsub({{7, {}}, {1, {sfnt::singleDelta({5}, 10)}}}), 5, 5},
        {"another feature tag", sfnt::gsub({{1, {sfnt::singleDelta({5}, 10)}}}, "liga"), 5, 5},
        {"another version", badVersion, 5, 5},
        {"a coverage cut short", cutLookup, 7, 7},
        {"too short", Bytes(9, 0), 5, 5},
        {"coverage index past the substitutes", sfnt::gsub({{1, {sfnt::singleList(20, 30, {70})}}}), 25, 25},
    };
    // In the range case glyph 21 is second in 20 to 22 and gets 71. In the last case glyph 25 has
    // coverage index 5 but there is one substitute, so it stays 25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gsubVerticalForm(c.table, c.glyph), c.result);
    }
}

// glyphIndex on whole fonts, through the test platform's code page 1252
// converter.
class GlyphIndexTest : public ::testing::Test {
protected:
    // The font is assembled into a shared byte vector that is handed to the reader, so the
    // caller's tables need not outlive the call.
    std::unique_ptr<renderer::SfntMemoryReader> open(std::vector<std::pair<std::string, Bytes>> tables)
    {
        return std::make_unique<renderer::SfntMemoryReader>(
            1, std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(tables)));
    }
    // Makes a font of two glyphs, so numGlyphs is 2, the limit the encoding 1 checks depend on.
    static std::vector<std::pair<std::string, Bytes>> withCmap(Bytes cmap, Bytes os2 = sfnt::os2())
    {
        auto t = sfnt::fontTables({Bytes{}, sfnt::simpleGlyph()}, {});
        // Relies on fontTables listing the cmap first; OS/2 is searched for by name instead.
        t[0].second = std::move(cmap);
        for (auto& e : t)
            if (e.first == "OS/2")
                e.second = os2;
        return t;
    }
    drvtest::TestPlatformFactory platform_;
};

TEST_F(GlyphIndexTest, EncodingsAndSymbolFonts)
{
    // Encoding 1: codes below numGlyphs are glyphs already.
    auto plain = open(withCmap(sfnt::cmap({{3, 1, sfnt::cmapFormat4({{5, 1}})}})));
    // 1 is below numGlyphs and is returned as the glyph; 5 is not, so it goes through the cmap,
    // which maps it to glyph 1.
    EXPECT_EQ(plain->glyphIndex(0, 0, 1, 1), 1);
    EXPECT_EQ(plain->glyphIndex(0, 0, 5, 1), 1) << "past numGlyphs: looked up like any code";
    EXPECT_EQ(plain->glyphIndex(0, 0, 5, 16), 1);

    // A (3,1) font asked in code page 1252: 0x80 is the euro sign U+20AC.
    auto euro = open(withCmap(sfnt::cmap({{3, 1, sfnt::cmapFormat4({{0x20AC, 1}})}})));
    EXPECT_EQ(euro->glyphIndex(0, 0, 0x80, 0), 1);
    EXPECT_EQ(euro->glyphIndex(0, 0, 0x80, 16), 0) << "Unicode keeps the code";

    // Symbol font, usFirstCharIndex 0xF020: 0x41 is looked up as 0xF041.
    auto symbol = open(withCmap(sfnt::cmap({{3, 0, sfnt::cmapFormat4({{0xF041, 1}, {0x141, 1}})}}),
                                sfnt::os2(0xF020, 0xF0FF)));
    // The high byte of the first character index is put in front: 0xF000 + 0x41 = 0xF041.
    EXPECT_EQ(symbol->glyphIndex(0, 0, 0x41, 3), 1);
    EXPECT_EQ(symbol->glyphIndex(0, 0, 0x141, 3), 1) << "a code of 256 or more is kept";

    // Unicode on a font whose only subtable is (3,3): converted to encoding 18.
    auto wide = open(withCmap(sfnt::cmap({{3, 3, sfnt::cmapFormat4({{0x80, 1}})}})));
    EXPECT_EQ(wide->glyphIndex(0, 0, 0x20AC, 16), 1);
    auto odd = open(withCmap(sfnt::cmap({{3, 9, sfnt::cmapFormat4({{0x41, 1}})}})));
    EXPECT_EQ(odd->glyphIndex(0, 0, 0x41, 16), 0) << "an encoding id outside 2 to 6";

    auto noOs2 = withCmap(sfnt::cmap({{3, 1, sfnt::cmapFormat4({{0x41, 1}})}}));
    std::erase_if(noOs2, [](auto& t) { return t.first == "OS/2"; });
    EXPECT_EQ(open(noOs2)->glyphIndex(0, 0, 0x41, 16), 0) << "OS/2 is needed";
    // The subtable does map 0x41 to glyph 1, so the 0 below comes from its format and not from a
    // missing code.
    auto format6 = sfnt::cmap({{3, 1, Bytes{0, 6, 0, 10, 0, 0, 0, 0x41, 0, 1, 0, 1}}});
    EXPECT_EQ(open(withCmap(format6))->glyphIndex(0, 0, 0x41, 16), 0) << "formats other than 2 and 4";
}

TEST_F(GlyphIndexTest, VerticalFormsPreferMort)
{
    const Bytes cmap = sfnt::cmap({{3, 1, sfnt::cmapFormat4({{0x41, 1}})}});
    auto tables = withCmap(cmap);
    tables.emplace_back("GSUB", sfnt::gsub({{1, {sfnt::singleDelta({1}, 40)}}}));
    // Glyph 1 from the cmap plus the GSUB delta of 40.
    EXPECT_EQ(open(tables)->glyphIndex(0, 1, 0x41, 16), 41);
    EXPECT_EQ(open(tables)->glyphIndex(0, 0, 0x41, 16), 1) << "horizontal fonts keep the glyph";

    tables.emplace_back("mort", sfnt::mort({{1, 30}}));
    // Both tables now cover glyph 1; mort's 30 wins over GSUB's 41.
    EXPECT_EQ(open(tables)->glyphIndex(0, 1, 0x41, 16), 30);
    Bytes other = sfnt::mort({{1, 30}});
    other[0] = 9;
    tables.back().second = other;
    EXPECT_EQ(open(tables)->glyphIndex(0, 1, 0x41, 16), 1) << "a mort of another layout: GSUB is not asked";
}

// A platform that fails the first loads of one table.
class FlakyReader : public renderer::SfntMemoryReader {
public:
    using SfntMemoryReader::SfntMemoryReader;
    // Fails like a real load would, with a null buffer and a length of 0, until failures has
    // counted down; other tags and later calls reach the base class.
    std::uint32_t loadTable(std::uint32_t fontHandle, std::uint32_t tag, GDataBuffer*& buffer,
                            std::uint32_t size) override
    {
        if (tag == failing && failures > 0) {
            --failures;
            buffer = nullptr;
            return 0;
        }
        return SfntMemoryReader::loadTable(fontHandle, tag, buffer, size);
    }
    // Tag of the table to fail, in the form tagOf returns; it has no effect while failures is 0.
    std::uint32_t failing = 0;
    int failures = 0;
};

TEST_F(GlyphIndexTest, TablesAreReadOnceEvenWithoutCachingAndAFailedReadIsRetried)
{
    auto tables = withCmap(sfnt::cmap({{3, 1, sfnt::cmapFormat4({{0x41, 1}, {0x42, 2}})}}));
    tables.emplace_back("GSUB", sfnt::gsub({{1, {sfnt::singleDelta({1, 2}, 40)}}}));
    FlakyReader reader(1, std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(tables)));
    // With caching off, low load counts can come only from what the character lookup keeps for
    // itself.
    reader.setCachingAllowed(false);
    reader.failing = GTrueTypeReader::tagOf(GTrueTypeReader::cmap);
    reader.failures = 1;
    EXPECT_EQ(reader.glyphIndex(0, 0, 0x41, 16), 0) << "cmap could not be read";
    EXPECT_EQ(reader.glyphIndex(0, 0, 0x41, 16), 1) << "and is asked for again";

    // By now the cmap and OS/2 have been read, so the counts checked at the end cover only what
    // the loop loads.
    reader.calls().reset();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(reader.glyphIndex(0, 0, 0x42, 16), 2);
        // The vertical flag is what brings in GSUB: glyph 1 + 40 = 41.
        EXPECT_EQ(reader.glyphIndex(0, 1, 0x41, 16), 41);
        // Encoding 1 has to compare the code with numGlyphs, which is why maxp is loaded.
        EXPECT_EQ(reader.glyphIndex(0, 0, 0x42, 1), 2) << "codes from numGlyphs on are looked up";
        EXPECT_EQ(reader.glyphIndex(0, 0, 0x41, 3), 1) << "a symbol request takes the one subtable there is";
    }
    // GSUB and maxp once each; nothing else is asked for again.
    EXPECT_EQ(reader.calls().loads, 2u);
    EXPECT_EQ(reader.calls().partLoads, 0u);
}

} // namespace
