// The byte buffer, the printer-memory budget and the hash key.

#include "GDataBuffer.h"
#include "GHashKey.h"
#include "GMemoryBudget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// One budget runs through the first half, so each expected value rests on the calls before it: of
// 500 free, reserving 400 leaves 100, and releasing 100 from a full budget leaves 100 free again.
// The calls return what is free afterwards, not what was granted.
TEST(GMemoryBudget, ReserveFillsAndReleaseEmptiesWithoutFailing)
{
    GMemoryBudget b;
    EXPECT_EQ(b.total(), 0x100000u);
    EXPECT_EQ(b.downloadOverheadKB(), 1024);
    EXPECT_EQ(b.reset(500), 500u);
    EXPECT_EQ(b.reserve(400), 100u);
    EXPECT_EQ(b.reserve(200), 0u); // more than is free: the budget is full
    EXPECT_EQ(b.available(), 0u);
    EXPECT_EQ(b.used(), 500u);
    EXPECT_EQ(b.release(100), 100u);
    EXPECT_EQ(b.clear(), 500u);

    GMemoryBudget small(1000);
    small.reserve(5);
    EXPECT_EQ(small.release(10), 1000u); // more than is used: down to 0
    EXPECT_EQ(small.used(), 0u);

    GMemoryBudget copy(small);
    EXPECT_EQ(copy, small);
    // Both totals and used amounts still agree here, so the inequality shows that the download
    // overhead takes part in the comparison.
    copy.setDownloadOverheadKB(64);
    EXPECT_NE(copy, small);
}

TEST(GDataBuffer, ReleaseHandsOutOwnBytesOrACopy)
{
    std::uint8_t borrowed[4] = {1, 2, 3, 4};
    GDataBuffer view(borrowed, 4, GDataBuffer::Ownership::borrowed);
    std::unique_ptr<std::uint8_t[]> copy(view.release());
    ASSERT_NE(copy, nullptr);
    // A borrowed buffer has no block to give away, so the caller gets a new array to delete, and
    // the view goes on pointing at the borrowed bytes.
    EXPECT_NE(copy.get(), borrowed);
    EXPECT_EQ(std::memcmp(copy.get(), borrowed, 4), 0);
    EXPECT_EQ(view.data(), borrowed);

    auto* block = new std::uint8_t[3]{7, 8, 9};
    // Declared outside the block so that it outlives the buffer: reading it after the block shows
    // that the destructor left the array alone.
    std::unique_ptr<std::uint8_t[]> mine;
    {
        GDataBuffer owner(block, 3, GDataBuffer::Ownership::owned);
        mine.reset(owner.release());
        EXPECT_EQ(mine.get(), block);
        EXPECT_EQ(owner.ownsData(), 0);
        EXPECT_EQ(owner.data()[2], 9); // still readable; the destructor frees nothing now
    }
    EXPECT_EQ(mine[0], 7);
}

TEST(GDataBuffer, TransferAndEnsureOwnData)
{
    GDataBuffer empty(nullptr, 0, GDataBuffer::Ownership::borrowed);
    EXPECT_EQ(empty.release(), nullptr);
    std::unique_ptr<GDataBuffer> moved(empty.transfer());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->length(), 0u);
    EXPECT_EQ(moved->ownsData(), 1);

    std::uint8_t borrowed[2] = {5, 6};
    GDataBuffer view(borrowed, 2, GDataBuffer::Ownership::borrowed);
    std::unique_ptr<GDataBuffer> owned(view.transfer());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->ownsData(), 1);
    EXPECT_NE(owned->data(), borrowed);
    EXPECT_EQ(owned->data()[1], 6);

    EXPECT_EQ(view.ensureOwnData(), 1);
    EXPECT_EQ(view.ownsData(), 1);
    EXPECT_NE(view.data(), borrowed);
    // Changing the source after the copy was made proves that the view no longer reads from it.
    borrowed[0] = 0;
    EXPECT_EQ(view.data()[0], 5);
}

TEST(GHashKey, HashFoldsTheHalves)
{
    // The halves are 2 and 3. Their exclusive or is 1, while a sum would give 5.
    EXPECT_EQ(GHashKey::hash(GHashKey(2u * 65536u + 3u)), 1);
    EXPECT_EQ(GHashKey::hash(GHashKey(0xFFFF0000u)), 0xFFFF);
    EXPECT_EQ(GHashKey().value(), 0u);
    EXPECT_EQ(GHashKey(5), GHashKey(5));
    EXPECT_NE(GHashKey(5), GHashKey(6));
}

} // namespace
