// The back-ends' row reader: repeats and covered rows counted against the
// image's height, blocks of whole rows, a chain that ends early or fails.

#include "GRasterRowReader.h"

#include "RowSourceStage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows "a", "bb" (twice), "c" (standing for three image rows), "dddd".
struct FourRows : RowSourceStage {
    // The rectangle is 8 rows tall, but the rows added stand for 1 + 2 + 3 + 1 = 7 image rows, so
    // a reader asking for 9 runs out early.
    FourRows() : RowSourceStage(GRect(0, 0, 8, 8), 8, 4)
    {
        add({'a'});
        add({'b', 'b'}, 2);
        add({'c'}, 1, 3);
        add({'d', 'd', 'd', 'd'});
    }
};

std::string text(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(RasterRowReader, RowsRepeatAndCountTheirCoveredRowsUpToTheHeight)
{
    struct Case {
        const char* name;
        std::uint32_t height;
        // Empty means no padding. Otherwise this row fills what the chain still owes, here 9 - 7 =
        // 2 rows.
        Bytes padRow;
        std::string rows;
        // Counts image rows, not rows handed out: at height 5, "a" and two "bb" make 3, then "c"
        // adds its three and the count ends at 6.
        std::uint32_t done;
    };
    const Case cases[] = {
        {"the whole chain", 7, {}, "a|bb|bb|c|dddd|", 7},
        {"height reached inside a repeat", 2, {}, "a|bb|", 2},
        {"a covering row overshoots the height", 5, {}, "a|bb|bb|c|", 6},
        {"the chain ends short", 9, {}, "a|bb|bb|c|dddd|", 7},
        {"the chain ends short, padded", 9, {'0', '0'}, "a|bb|bb|c|dddd|00|00|", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourRows chain;
        GRasterRowReader::Options options;
        options.padRow = c.padRow;
        GRasterRowReader reader(chain, c.height, options);
        ASSERT_TRUE(reader.isReady());
        std::string rows;
        while (reader.next())
            rows += text(reader.row()) + "|";
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(reader.rowsDone(), c.done);
    }
}

TEST(RasterRowReader, AFailingChainHasNoRowLeft)
{
    FourRows chain;
    GRasterRowReader reader(chain, 7);
    ASSERT_TRUE(reader.next());
    // A nonzero status is a failure and wins over the "bb" rows still waiting in the chain.
    chain.setStatus(5);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.chainEnded());
    // The failure has to stick: clearing the status must not start the reader again on the rows
    // that remain.
    chain.setStatus(0);
    EXPECT_FALSE(reader.next());
}

TEST(RasterRowReader, BlocksHoldWholeRowsBelowTheLimitWithRoomForOneMore)
{
    // Rows of up to 4 bytes: a block of limit 8 takes rows while its bytes
    // plus 4 stay below 8, and always one row.
    FourRows chain;
    GRasterRowReader::Options options;
    options.blockLimit = 8;
    options.prefixRoom = 1;
    GRasterRowReader reader(chain, 7, options);
    ASSERT_TRUE(reader.isReady());
    // Writes one digit, the row's length, ahead of the row and returns the bytes written, which
    // have to fit in prefixRoom. One digit is enough because no row here exceeds 4 bytes.
    const GRasterRowReader::Prefix prefix = [](std::uint32_t rowBytes, std::uint8_t* out) {
        out[0] = static_cast<std::uint8_t>('0' + rowBytes);
        return 1u;
    };
    std::vector<std::string> blocks;
    std::vector<std::uint32_t> firsts, counts;
    // A block of zero rows marks the end.
    for (auto block = reader.nextBlock(prefix); block.rows != 0; block = reader.nextBlock(prefix)) {
        blocks.push_back(text(block.bytes));
        firsts.push_back(block.firstRow);
        counts.push_back(block.rows);
    }
    // "1a" is 2 bytes and 2 + 4 < 8, so "2bb" joins; 5 + 4 is too much, so the second "bb" opens
    // the next block. The repeat is thus split between blocks, and the second block counts 1 + 3 =
    // 4 image rows.
    EXPECT_EQ(blocks, (std::vector<std::string>{"1a2bb", "2bb1c", "4dddd"}));
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{0, 2, 6}));
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{2, 4, 1}));
}

TEST(RasterRowReader, ARowLongerThanTheBlockLimitGoesAlone)
{
    RowSourceStage chain(GRect(0, 0, 8, 3), 8, 6);
    for (int i = 0; i < 3; ++i)
        chain.add(Bytes(6, static_cast<std::uint8_t>('x' + i)));
    GRasterRowReader::Options options;
    // Less than one 6-byte row. A block that refused such a row would come back empty and look
    // like the end of the chain.
    options.blockLimit = 4;
    GRasterRowReader reader(chain, 3, options);
    std::vector<std::string> blocks;
    for (auto block = reader.nextBlock(); block.rows != 0; block = reader.nextBlock())
        blocks.push_back(text(block.bytes));
    EXPECT_EQ(blocks, (std::vector<std::string>{"xxxxxx", "yyyyyy", "zzzzzz"}));
}
