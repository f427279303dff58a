// The subset files the back-ends download: exact directory bytes under each
// option, and a subset of a font read back table by table by the reader.

#include "GDataBuffer.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "SfntSubset.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using sfntsubset::Listing;
using T = GTrueTypeReader::Table;

// searchRange is 16 times the largest power of two not above the table count, entrySelector is
// that power's exponent, and rangeShift is what remains of count times 16. For 11 tables the power
// is 8, so the fields are 128, 3 and 176 - 128 = 48. No tables gives three zeros.
TEST(SfntSubset, DirectoryFields)
{
    for (const auto& [tables, range, selector, shift] :
         {std::tuple{11, 128, 3, 48}, std::tuple{7, 64, 2, 48}, std::tuple{1, 16, 0, 0},
          std::tuple{16, 256, 4, 0}, std::tuple{0, 0, 0, 0},
          // Fields past 16 bits stop at the limit instead of wrapping.
          std::tuple{4096, 65535, 12, 0}, std::tuple{65535, 65535, 15, 65535}}) {
        // The 4096 row shows that rangeShift comes from the unlimited product: 65536 - 65536 is 0,
        // while subtracting the limited 65535 would leave 1.
        const auto f = sfntsubset::directoryFields(static_cast<std::uint16_t>(tables));
        EXPECT_EQ(f.searchRange, range) << tables;
        EXPECT_EQ(f.entrySelector, selector) << tables;
        EXPECT_EQ(f.rangeShift, shift) << tables;
    }
    // Words are summed with their first byte highest, so the lone fifth byte counts as 0x05000000
    // and not as 5.
    EXPECT_EQ(sfntsubset::tableChecksum(std::vector<std::uint8_t>{1, 2, 3, 4, 5}), 0x01020304u + 0x05000000u)
        << "a last partial word is padded with zeros";
}

TEST(SfntSubset, ListingsAndOptions)
{
    const std::vector<std::uint8_t> head{1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> glyf{9, 8, 7};
    // One table of each listing kind, in directory order. The data starts after the 12-byte offset
    // table and three 16-byte entries, at 60, and head's 5 bytes take 8 with padding, which puts
    // glyf at 68.
    const sfntsubset::Table tables[] = {{sfntsubset::tagOf("gdir"), {}, Listing::tagOnly},
                                        {sfntsubset::tagOf("head"), head, Listing::withData},
                                        {sfntsubset::tagOf("glyf"), glyf, Listing::following}};
    // Version 1.0, then 3 tables with search range 32, selector 1 and shift 48 - 32 = 16. The
    // table that is listed by tag alone is counted too.
    const std::vector<std::uint8_t> offsetTable{0, 1, 0, 0, 0, 3, 0, 32, 0, 1, 0, 16};
    // A tag-only entry keeps checksum, offset and length at zero whichever options are set.
    const std::vector<std::uint8_t> gdir{'g', 'd', 'i', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The options change only the checksum and length words of an entry. Head sums to 0x01020304 +
    // 0x05000000 = 0x06020304 or is written as 0, and its length is 5 or the padded 8; the offsets
    // 60 and 68 stay the same.
    struct Case {
        const char* name;
        sfntsubset::Options options;
        std::vector<std::uint8_t> headEntry;
        std::vector<std::uint8_t> glyfEntry;
    } cases[] = {
        {"checksums and exact lengths",
         {},
         {'h', 'e', 'a', 'd', 6, 2, 3, 4, 0, 0, 0, 60, 0, 0, 0, 5},
         {'g', 'l', 'y', 'f', 9, 8, 7, 0, 0, 0, 0, 68, 0, 0, 0, 3}},
        {"no checksums, padded lengths",
         {.checksums = false, .paddedLengths = true},
         {'h', 'e', 'a', 'd', 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0, 8},
         {'g', 'l', 'y', 'f', 0, 0, 0, 0, 0, 0, 0, 68, 0, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sfntsubset::Subset s = sfntsubset::build(tables, c.options);
        std::vector<std::uint8_t> want = offsetTable;
        want.insert(want.end(), gdir.begin(), gdir.end());
        want.insert(want.end(), c.headEntry.begin(), c.headEntry.end());
        want.insert(want.end(), c.glyfEntry.begin(), c.glyfEntry.end());
        want.insert(want.end(), {1, 2, 3, 4, 5, 0, 0, 0}); // head padded; glyf follows elsewhere
        EXPECT_EQ(s.bytes, want);
        EXPECT_EQ(s.directoryEnd, 60u);
        ASSERT_EQ(s.placements.size(), 3u);
        EXPECT_EQ(s.placements[0].offset + s.placements[0].length, 0u);
        EXPECT_EQ(s.placements[1].offset, 60u);
        // A following table is still given the place where its data belongs, here exactly the end
        // of the built bytes, so whoever appends glyf must start there.
        EXPECT_EQ(s.placements[2].offset, 68u);
        // The size is worked out from the tables alone and leaves out the following glyf data: 60
        // + 8 = 68 under either set of options.
        EXPECT_EQ(sfntsubset::fileSize(tables), want.size());
    }
}

// A subset of a font's tables opened as a font: every table reads back as
// it went in.
TEST(SfntSubset, SubsetReadsBackThroughTheReader)
{
    drvtest::TestPlatformFactory platform;
    // Glyph 0 is empty, glyph 1 is simple and glyph 2 is a composite that refers to glyph 1, so
    // empty, plain and dependent glyph data all pass through the subset.
    const auto font = sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::compositeGlyph({1})},
                                       {{'A', 1}, {'B', 2}});
    std::vector<sfntsubset::Table> tables;
    for (const auto& [tag, data] : font)
        tables.push_back({sfntsubset::tagOf(tag.c_str()), data, Listing::withData});
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(sfntsubset::build(tables).bytes);
    renderer::SfntMemoryReader reader(1, bytes);
    for (const auto& [tag, data] : font) {
        SCOPED_TRACE(tag);
        std::uint32_t index = 0;
        // The reader packs a tag with its first character in the lowest byte, so "head" is
        // 0x64616568. The casts to an unsigned byte keep a char with its high bit set from
        // spreading into the other bytes. Without a match the index stops at tableCount, which the
        // assertion below catches before it is used.
        while (index < GTrueTypeReader::tableCount &&
               GTrueTypeReader::tagOf(index) != (std::uint32_t{std::uint8_t(tag[0])} |
                                                 std::uint32_t{std::uint8_t(tag[1])} << 8 |
                                                 std::uint32_t{std::uint8_t(tag[2])} << 16 |
                                                 std::uint32_t{std::uint8_t(tag[3])} << 24))
            ++index;
        ASSERT_LT(index, GTrueTypeReader::tableCount);
        GDataBuffer* raw = nullptr;
        ASSERT_EQ(reader.readTable(0, index, 0, raw), data.size());
        // readTable hands the buffer over to the caller, so it is held here before a check can
        // leave the scope.
        const std::unique_ptr<GDataBuffer> held(raw);
        EXPECT_EQ(std::vector<std::uint8_t>(held->data(), held->data() + held->length()), data);
    }
    EXPECT_EQ(reader.hasRequiredTables(0), 1);
}

} // namespace
