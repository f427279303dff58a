// The fixed records of TrueType tables: a table is read into its record
// whole or refused with a clear error, a prefix read keeps whole fields
// only, and a record is written only where it fits.
#include "SfntTables.h"

#include "SfntBuilder.h"

#include <gtest/gtest.h>

namespace {

using sfnttables::Error;

TEST(SfntTables, RecordsAreReadWholeOrRefused)
{
    const sfnt::Bytes head = sfnt::head(1, -10, -20, 300, 400);
    struct Case {
        const char* what;
        sfnt::Bytes bytes;
        std::size_t at;
        Error error;
        const char* message;
    } cases[] = {
        {"whole head", head, 0, Error::none, ""},
        {"one byte short", sfnt::Bytes(head.begin(), head.end() - 1), 0, Error::truncated,
         "the head table is cut short"},
        {"no table", {}, 0, Error::missing, "the head table is missing"},
        {"at an offset that leaves too little", head, 1, Error::truncated, "the head table is cut short"},
        {"at an offset past the end", head, 1000, Error::truncated, "the head table is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = sfnttables::parse<sfnttables::Head>(c.bytes, c.at);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.message(), c.message);
        if (c.error != Error::none) {
            EXPECT_EQ(p.length, 0u);
            EXPECT_EQ(p.fields.indexToLocFormat.get(), 0) << "a refused table gives no fields";
        }
    }
    // Signed fields read as signed, unsigned ones as they stand.
    const auto p = sfnttables::parse<sfnttables::Head>(head);
    EXPECT_EQ(p.fields.xMin.get(), -10);
    EXPECT_EQ(p.fields.yMin.get(), -20);
    EXPECT_EQ(p.fields.yMax.get(), 400);
    EXPECT_EQ(p.fields.indexToLocFormat.get(), 1);
    const auto maxp = sfnttables::parse<sfnttables::Maxp>(sfnt::maxp(0xFFFE));
    ASSERT_TRUE(maxp.ok());
    EXPECT_EQ(maxp.fields.numGlyphs.get(), 0xFFFE);
}

TEST(SfntTables, PrefixesKeepWholeFieldsOnly)
{
    // OS/2 with usFirstCharIndex 0xF020 at 64 and usLastCharIndex 0xF0FF at 66.
    const sfnt::Bytes os2 = sfnt::os2(0xF020, 0xF0FF);
    struct Case {
        const char* what;
        std::size_t size;
        bool panose;
        std::uint16_t first, last;
    } cases[] = {
        {"cut before PANOSE's end", 41, false, 0, 0},    {"PANOSE whole", 42, true, 0, 0},
        {"first character cut in half", 65, true, 0, 0}, {"first character whole", 66, true, 0xF020, 0},
        {"both characters", 68, true, 0xF020, 0xF0FF},   {"whole", os2.size(), true, 0xF020, 0xF0FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = sfnttables::parsePrefix<sfnttables::Os2>(std::span(os2).first(c.size));
        EXPECT_TRUE(p.ok());
        EXPECT_EQ(p.holds(p.fields.panose), c.panose);
        EXPECT_EQ(p.fields.usFirstCharIndex.get(), c.first);
        EXPECT_EQ(p.fields.usLastCharIndex.get(), c.last);
    }
    EXPECT_EQ(sfnttables::parsePrefix<sfnttables::Os2>(os2, os2.size()).error, Error::missing);

    // A record goes only where it fits, and reads back the same.
    sfnt::Bytes out(20, 0xAA);
    sfnttables::TableRecord record{};
    record.tableTag.set(0x68656164);
    record.length.set(54);
    EXPECT_FALSE(sfnttables::write(std::span(out), 5, record));
    EXPECT_EQ(out, sfnt::Bytes(20, 0xAA)) << "nothing is written past the end";
    ASSERT_TRUE(sfnttables::write(std::span(out), 4, record));
    const auto back = sfnttables::parse<sfnttables::TableRecord>(out, 4);
    EXPECT_EQ(back.fields.tableTag.get(), 0x68656164u);
    EXPECT_EQ(back.fields.length.get(), 54u);
    EXPECT_EQ(out[3], 0xAA);
}

} // namespace
