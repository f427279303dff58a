// The one walk of composite glyph records that the font-file reader and the
// three back-ends share, over whole and damaged records.
#include "GlyfComponents.h"

#include "SfntBuilder.h"

#include <gtest/gtest.h>

namespace {

namespace gc = glyfcomponents;

// A composite header, then `count` records naming glyph 2 (byte arguments).
sfnt::Bytes manyRecords(std::uint32_t count)
{
    sfnt::Be b;
    b.u16(0xFFFF).zeros(8);
    for (std::uint32_t i = 0; i < count; ++i)
        b.u16(i + 1 < count ? 0x0020 : 0).u16(2).u16(0); // more components
    return b.out;
}

TEST(GlyfComponents, RecordsStayInsideTheOutline)
{
    const sfnt::Bytes two = sfnt::compositeGlyph({7, 9});
    const sfnt::Bytes three = sfnt::compositeGlyph({4, 5, 6});
    struct Case {
        const char* what;
        sfnt::Bytes glyph;
        bool whole;
        std::vector<std::uint16_t> glyphs;
    } cases[] = {
        {"simple", sfnt::simpleGlyph(3), true, {}},
        {"empty", {}, true, {}},
        {"two parts", two, true, {7, 9}},
        {"cut in the second record's arguments", sfnt::Bytes(two.begin(), two.end() - 1), false, {7}},
        {"cut inside the last record's flags and index",
         sfnt::Bytes(three.begin(), three.end() - 3),
         false,
         {4, 5}},
        {"header only", sfnt::Bytes(two.begin(), two.begin() + 10), false, {}},
        {"header cut short", sfnt::Bytes{0xFF, 0xFF, 0, 0}, false, {}},
        {"contour count alone", sfnt::Bytes{0xFF, 0xFF}, false, {}},
        // Word arguments and a 2x2 transform: 4 + 4 + 8 bytes.
        {"two-by-two", sfnt::Be().u16(0xFFFF).zeros(8).u16(0x0081).u16(3).zeros(12).out, true, {3}},
        {"two-by-two cut", sfnt::Be().u16(0xFFFF).zeros(8).u16(0x0081).u16(3).zeros(11).out, false, {}},
        // Two transformation flags at once take the larger one only: a sum
        // (2 + 8) would read the next record from the wrong place.
        {"scale and two-by-two",
         sfnt::Be().u16(0xFFFF).zeros(8).u16(0x00A8).u16(3).zeros(10).u16(0).u16(4).zeros(2).out,
         true,
         {3, 4}},
        {"x-and-y scale",
         sfnt::Be().u16(0xFFFF).zeros(8).u16(0x0060).u16(3).zeros(6).u16(0).u16(8).zeros(2).out,
         true,
         {3, 8}},
        {"as many records as allowed", manyRecords(gc::maxComponents), true,
         std::vector<std::uint16_t>(gc::maxComponents, 2)},
        {"one record more", manyRecords(gc::maxComponents + 1), false,
         std::vector<std::uint16_t>(gc::maxComponents, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gc::Components got = gc::readComponents(c.glyph);
        EXPECT_EQ(got.whole, c.whole);
        EXPECT_EQ(got.glyphs(), c.glyphs);
        for (const gc::Record& r : got.records)
            EXPECT_LE(r.offset + r.size, c.glyph.size());
    }
}

TEST(GlyfComponents, ClearingUseMyMetricsTouchesOnlyWholeRecords)
{
    // The first record asks for its metrics; the second does too but is cut.
    sfnt::Bytes glyph =
        sfnt::Be().u16(0xFFFF).zeros(8).u16(0x0220).u16(3).zeros(2).u16(0x0200).u16(4).zeros(1).out;
    sfnt::Bytes expected = glyph;
    expected[10] = 0x00;
    gc::clearUseMyMetrics(glyph);
    EXPECT_EQ(glyph, expected);
}

} // namespace
