// Bits held once for the page files of a run: a bitmap met on two pages
// running is stored by a token from then on and restores sharing the held
// bytes; outside a page file, and for bits not held, the stored form is the
// kept one; tokens unknown, damaged or outliving their shelf fail cleanly.

#include "BitmapTestSupport.h"
#include "GBitmap.h"
#include "GBitmapPixelShelf.h"

#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using bitmaptest::Bytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// 200 x 100 pixels of 8 bits: above the smallest size held.
GBitmap largeBitmap(std::uint32_t seed)
{
    Bytes bits(200 * 100);
    std::mt19937 random(seed);
    for (std::uint8_t& b : bits)
        b = static_cast<std::uint8_t>(random());
    bitmaptest::Format f;
    f.width = 200;
    f.height = 100;
    return bitmaptest::makeBitmap(f, bits);
}

// The record of `bitmap` as a page file of `shelf` takes it.
std::string storeOnPage(GBitmapPixelShelf& shelf, const GBitmap& bitmap)
{
    const GBitmapPixelShelf::Writing writing(&shelf, &bitmap);
    return storeRecord(&bitmap);
}

std::unique_ptr<GBitmap> restoreBitmap(const std::string& bytes, bool& good)
{
    std::unique_ptr<RWCollectable> back(restoreRecord(bytes, RWStreamFormat::binary, &good));
    auto* bitmap = dynamic_cast<GBitmap*>(back.get());
    if (bitmap)
        (void)back.release();
    return std::unique_ptr<GBitmap>(bitmap);
}

} // namespace

TEST(BitmapPixelShelf, BitsMetOnTwoPagesRunningGoByTokenAndRestoreSharingThem)
{
    const GBitmap first = largeBitmap(1);
    const std::string kept = storeRecord(&first);
    std::string byToken;
    std::unique_ptr<GBitmap> restored;
    {
        GBitmapPixelShelf shelf;
        // The first page stores the bits whole: nothing says they come again.
        EXPECT_TRUE(kept == storeOnPage(shelf, first));
        EXPECT_EQ(0u, shelf.heldCount());

        const GBitmap second = largeBitmap(1); // equal bits, another implementation
        byToken = storeOnPage(shelf, second);
        EXPECT_EQ(1u, shelf.heldCount());
        EXPECT_LT(byToken.size() + second.bitsSize(), kept.size() + 16);
        {
            // The size asked before a store is the size the store writes.
            const GBitmapPixelShelf::Writing writing(&shelf, &second);
            EXPECT_EQ(second.recursiveStoreSize(), storeRecord(&second).size());
            EXPECT_EQ(second.recursiveStoreSize(), byToken.size());
        }

        bool good = false;
        restored = restoreBitmap(byToken, good);
        ASSERT_TRUE(good);
        ASSERT_NE(nullptr, restored);
        EXPECT_EQ(1, restored->equalTo(&first));
        ASSERT_NE(nullptr, restored->imp()->heldPixels());
        // A copy shares the held bytes, and goes by the same token again.
        const GBitmapImp copy(*restored->imp());
        EXPECT_EQ(restored->bits(), copy.bits());
        EXPECT_EQ(byToken.size(), storeOnPage(shelf, *restored).size());
        EXPECT_EQ(1u, shelf.heldCount());

        // Only the raster command's bitmap being stored goes by token.
        const GBitmap other = largeBitmap(1);
        const GBitmapPixelShelf::Writing writing(&shelf, &other);
        EXPECT_TRUE(kept == storeRecord(&first));
    }
    // Outside a page file the held bitmap stores its bits as a kept store
    // has them, and they restore without a shelf.
    const std::string again = storeRecord(restored.get());
    EXPECT_EQ(kept.size(), again.size());
    bool good = false;
    const std::unique_ptr<GBitmap> reread = restoreBitmap(again, good);
    EXPECT_TRUE(good);
    ASSERT_NE(nullptr, reread);
    EXPECT_EQ(1, reread->equalTo(&first));
    EXPECT_EQ(nullptr, reread->imp()->heldPixels());
    // The restored bitmap keeps its bytes; its token is gone with the shelf.
    EXPECT_EQ(1, restored->equalTo(&first));
    good = true;
    (void)restoreBitmap(byToken, good);
    EXPECT_FALSE(good);
}

TEST(BitmapPixelShelf, TokensDamagedCutOrForeignFailTheRestore)
{
    GBitmapPixelShelf shelf;
    const GBitmap bitmap = largeBitmap(2);
    (void)storeOnPage(shelf, bitmap);
    const std::string byToken = storeOnPage(shelf, bitmap);
    ASSERT_EQ(1u, shelf.heldCount());
    const std::size_t token = byToken.size() - 8;
    const std::size_t size = byToken.find(std::string("\x20\x4e\x00\x00", 4)); // 20,000 bytes
    ASSERT_NE(std::string::npos, size);

    std::string flipped = byToken;
    flipped[token + 3] = static_cast<char>(flipped[token + 3] ^ 0x01);
    std::string otherSize = byToken;
    otherSize[size] = 0x21;
    std::string kept = storeRecord(&bitmap);
    kept.replace(kept.size() - bitmap.bitsSize(), bitmap.bitsSize(), byToken.substr(token));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a token no shelf gave", flipped},
        {"a size other than the held bytes'", otherSize},
        {"the token cut short", byToken.substr(0, token + 5)},
        {"no token", byToken.substr(0, token)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool good = true;
        const std::unique_ptr<GBitmap> back = restoreBitmap(c.bytes, good);
        EXPECT_FALSE(good);
        if (back)
            EXPECT_EQ(nullptr, back->imp() ? back->imp()->heldPixels() : nullptr);
    }
    // The kept form's version word never reads a token.
    bool good = true;
    (void)restoreBitmap(kept, good);
    EXPECT_FALSE(good);
}

TEST(BitmapPixelShelf, OnlyLargeBitsMetAgainAreHeldAndNoMoreThanTheShelfTakes)
{
    GBitmapPixelShelf shelf;
    // A different image on every page holds none.
    for (std::uint32_t page = 0; page < 8; ++page) {
        const GBitmap bitmap = largeBitmap(100 + page);
        EXPECT_TRUE(storeRecord(&bitmap) == storeOnPage(shelf, bitmap));
    }
    EXPECT_EQ(0u, shelf.heldCount());

    // A small bitmap on every page goes whole.
    const GBitmap small = bitmaptest::makeBitmap({8, 1, 4, 1}, {1, 2, 3, 4});
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(storeRecord(&small) == storeOnPage(shelf, small));
    EXPECT_EQ(0u, shelf.heldCount());

    // Images each repeated on two pages: the first few are held, the rest go whole.
    for (std::uint32_t image = 0; image < GBitmapPixelShelf::mostHeld + 2; ++image) {
        const GBitmap bitmap = largeBitmap(200 + image);
        const std::string whole = storeRecord(&bitmap);
        EXPECT_TRUE(whole == storeOnPage(shelf, bitmap));
        const bool room = image < GBitmapPixelShelf::mostHeld;
        EXPECT_EQ(room, storeOnPage(shelf, bitmap) != whole) << image;
    }
    EXPECT_EQ(GBitmapPixelShelf::mostHeld, shelf.heldCount());
}
