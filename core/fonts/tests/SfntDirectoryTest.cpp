// The table directory of a font file, checked once when the file is opened:
// damaged directories are refused with their fault, and a reader over such
// a file has no tables at all.
#include "SfntDirectory.h"

#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "SfntSubset.h"

#include <gtest/gtest.h>

namespace {

using sfntdirectory::Error;

// Two small tables, "head" then "maxp": records at 12 and 28, tables at
// 44 (8 bytes) and 52 (4 bytes).
sfnt::Bytes twoTables()
{
    return sfnt::build({{"head", sfnt::Bytes(8, 1)}, {"maxp", sfnt::Bytes(4, 2)}});
}

// `font` with the 32-bit field at `at` set to `v`.
sfnt::Bytes with32(sfnt::Bytes font, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        font[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    return font;
}

TEST(SfntDirectory, DamagedDirectoriesAreRefusedAtOpen)
{
    const sfnt::Bytes good = twoTables();
    sfnt::Bytes moreRecords = good;
    moreRecords[5] = 9; // nine records in a file with room for two
    sfnt::Bytes sameTag = good;
    std::copy_n("head", 4, sameTag.begin() + 28);
    struct Case {
        const char* what;
        sfnt::Bytes font;
        Error error;
        const char* table; ///< the table the error names, or ""
    } cases[] = {
        {"whole", good, Error::none, ""},
        {"offset table cut short", sfnt::Bytes(good.begin(), good.begin() + 11), Error::truncatedHeader, ""},
        {"no TrueType version", with32(good, 0, 0x4F54544F), Error::notTrueType, ""},
        {"'true' version", with32(good, 0, 0x74727565), Error::none, ""},
        {"directory records cut short", sfnt::Bytes(good.begin(), good.begin() + 40),
         Error::truncatedDirectory, ""},
        {"more records than the file holds", moreRecords, Error::truncatedDirectory, ""},
        {"table past the end", with32(good, 28 + 12, 5), Error::tablePastEnd, "maxp"},
        {"offset that wraps with its length", with32(good, 12 + 8, 0xFFFFFFFC), Error::tablePastEnd, "head"},
        {"tables overlapping", with32(good, 28 + 8, 48), Error::overlappingTables, "maxp"},
        {"table inside the directory", with32(good, 12 + 8, 20), Error::overlappingTables, "head"},
        {"table named twice", sameTag, Error::duplicateTable, "head"},
        {"empty table anywhere", with32(with32(good, 28 + 12, 0), 28 + 8, 3), Error::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sfntdirectory::Directory d = sfntdirectory::parse(c.font);
        EXPECT_EQ(d.error, c.error);
        if (c.error != Error::none) {
            EXPECT_TRUE(d.tables.empty());
            EXPECT_EQ(d.message(), std::string(sfntdirectory::describe(c.error)) +
                                       (*c.table ? std::string(" (") + c.table + ")" : ""));
        }
        // The platform's reader opens the same file the same way, and a
        // damaged one gives no table to read.
        renderer::SfntMemoryReader reader(1, std::make_shared<const std::vector<std::uint8_t>>(c.font));
        EXPECT_EQ(reader.directoryError(), c.error);
        EXPECT_EQ(reader.platformTableSize(0, GTrueTypeReader::tagOf(GTrueTypeReader::head)),
                  c.error == Error::none ? 8u : 0u);
    }
}

TEST(SfntDirectory, TablesOfAWholeFileAreItsBytes)
{
    const sfnt::Bytes font = twoTables();
    const sfntdirectory::Directory d = sfntdirectory::parse(font);
    ASSERT_TRUE(d.ok());
    const auto maxp = d.bytes(font, sfntsubset::tagOf("maxp"));
    EXPECT_EQ(sfnt::Bytes(maxp.begin(), maxp.end()), sfnt::Bytes(4, 2));
    EXPECT_TRUE(d.bytes(font, sfntsubset::tagOf("glyf")).empty());
}

// The most records a directory holds, all but two of them empty tables:
// read whole, every table found, and a fault still named for the record
// the file meets first however far apart its records stand.
TEST(SfntDirectory, AFullDirectoryIsReadWhole)
{
    std::vector<std::pair<std::string, sfnt::Bytes>> tables;
    for (std::uint32_t i = 0; i + 2 < 0xFFFF; ++i)
        tables.push_back({std::string{'z', char(i >> 16), char(i >> 8), char(i)}, {}});
    tables.push_back({"head", sfnt::Bytes(8, 1)});
    tables.push_back({"maxp", sfnt::Bytes(4, 2)});
    const sfnt::Bytes font = sfnt::build(tables);
    const sfntdirectory::Directory d = sfntdirectory::parse(font);
    ASSERT_TRUE(d.ok()) << d.message();
    EXPECT_EQ(d.tables.size(), 0xFFFFu);
    EXPECT_EQ(d.bytes(font, sfntsubset::tagOf("maxp")).size(), 4u);
    EXPECT_NE(d.find(sfntsubset::tagOf(std::string{'z', 0, 0x12, 0x34}.c_str())), nullptr);
    EXPECT_EQ(d.find(sfntsubset::tagOf("glyf")), nullptr);

    const std::size_t last = 12 + 16 * (0xFFFFu - 1); // the maxp record
    sfnt::Bytes repeated = font;
    std::copy_n("head", 4, repeated.begin() + 12 + 16 * 5);       // the sixth record names head first
    sfnt::Bytes farPastEnd = with32(repeated, last + 12, 0xFFFF); // ...and maxp reaches past the end
    sfnt::Bytes earlyPastEnd =
        with32(with32(repeated, 12 + 16 * 3 + 12, 0xFFFF), 12 + 16 * 3 + 8, 0xFFFFFF00);
    struct Case {
        const char* what;
        const sfnt::Bytes& font;
        Error error;
        const char* table;
    } cases[] = {
        {"head named again at the end", repeated, Error::duplicateTable, "head"},
        {"a repeat before a table past the end", farPastEnd, Error::duplicateTable, "head"},
        {"a table past the end before a repeat", earlyPastEnd, Error::tablePastEnd, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sfntdirectory::Directory bad = sfntdirectory::parse(c.font);
        EXPECT_EQ(bad.error, c.error);
        if (*c.table) {
            EXPECT_EQ(bad.message(), std::string(sfntdirectory::describe(c.error)) + " (" + c.table + ")");
        }
    }
}

} // namespace
