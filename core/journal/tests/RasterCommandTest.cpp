// Raster and scan-line commands: the visible part under a clip, shared and
// owned bitmaps, equality and the stored form.

#include "GClipToPage.h"
#include "GClipToSingleRectangle.h"
#include "GEndScanLine.h"
#include "GPreScaledRasterGraphic.h"
#include "GRasterGraphic.h"
#include "GStartScanLine.h"
#include "GoldenBytes.h"
#include "JournalGraphics.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using journaltest::oneBitBitmap;

namespace {

// Builds raster commands from bare rectangles or small one-bit bitmaps and checks them against
// results worked out by hand. The tests share no state, so they can run in any order. The clip
// table needs only rectangles, so its helper passes null bitmaps and no state; the other tests
// start from byte arrays on the stack. The last two send a command through storeRecord and
// restoreRecord, one with a patched byte, the other against a golden file.
GRasterGraphic rasterOver(const GRect& source, const GRect& destination)
{
    return GRasterGraphic(GBitmap(), nullptr, source, destination, GBitmap());
}

} // namespace

TEST(RasterCommand, ClipRects)
{
    struct Case {
        const char* name;
        GRect source, destination;
        std::optional<GRect> clipBox; // none: a clip without a box
        // 0 keeps what lies inside the box, 1 what lies outside; with 1 the rectangles come back
        // uncut.
        std::int32_t region;
        bool noClip;
        GRect outSource, outDestination;
        // 0 only where the cut source edges are not whole units. An empty outcome still gives 1.
        std::int32_t result;
    };
    const GRect s(0, 0, 100, 50), d(0, 0, 200, 100);
    // A clip edge maps back as (edge - destination start) * source size / destination size +
    // source start. In the offset row, left 1050 gives 50 * 100 / 200 + 10 = 35. In the inexact
    // row, edges 1 and 9 give 0.3 and 2.7, which round out to 0 and 3, so the whole destination is
    // returned. In the wide row the destination spans 60000 units, past a signed 16-bit value.
    const Case cases[] = {
        {"clipped to the middle", s, d, GRect(50, 20, 150, 80), 0, false, GRect(25, 10, 75, 40),
         GRect(50, 20, 150, 80), 1},
        {"source edges round outward: inexact", GRect(0, 0, 3, 3), GRect(0, 0, 10, 10), GRect(1, 1, 9, 9), 0,
         false, GRect(0, 0, 3, 3), GRect(0, 0, 10, 10), 0},
        {"a clip that keeps the outside", GRect(0, 0, 3, 3), GRect(0, 0, 10, 10), GRect(1, 1, 9, 9), 1, false,
         GRect(0, 0, 3, 3), GRect(0, 0, 10, 10), 1},
        {"clip misses the destination", s, d, GRect(300, 300, 400, 400), 0, false, GRect(), GRect(), 1},
        {"no clip", s, d, std::nullopt, 0, true, s, d, 1},
        {"clip without a box", s, d, std::nullopt, 0, false, s, d, 1},
        {"clip holding the whole destination", s, d, GRect(-5, -5, 300, 300), 0, false, s, d, 1},
        {"empty source", GRect(5, 5, 5, 9), d, GRect(50, 20, 150, 80), 0, false, GRect(), GRect(), 1},
        {"mirrored destination is sent as it is", s, GRect(200, 0, 0, 100), GRect(50, 20, 150, 80), 0, false,
         s, GRect(200, 0, 0, 100), 1},
        {"offset rectangles", GRect(10, 10, 110, 60), GRect(1000, 2000, 1200, 2100),
         GRect(1050, 2020, 1150, 2080), 0, false, GRect(35, 20, 85, 50), GRect(1050, 2020, 1150, 2080), 1},
        {"wide rectangles need more than 16 bits", GRect(0, 0, 30000, 2), GRect(-30000, 0, 30000, 2),
         GRect(0, 0, 30000, 2), 0, false, GRect(15000, 0, 30000, 2), GRect(0, 0, 30000, 2), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GRasterGraphic raster = rasterOver(k.source, k.destination);
        // Stays null for the "no clip" row; noClip counts only when the row has no box.
        std::unique_ptr<GClip> clip;
        if (k.clipBox)
            clip = std::make_unique<GClipToSingleRectangle>(*k.clipBox, k.region, 0, 0);
        else if (!k.noClip)
            clip = std::make_unique<GClipToPage>(0);
        // No row expects nines, so a call that left either output unwritten would fail, even where
        // the result is empty or inexact.
        GRect outSource(9, 9, 9, 9), outDestination(9, 9, 9, 9);
        EXPECT_EQ(raster.clipRects(clip.get(), outSource, outDestination), k.result);
        EXPECT_EQ(outSource, k.outSource);
        EXPECT_EQ(outDestination, k.outDestination);
    }
}

TEST(RasterCommand, CopiesShareBitmapsUntilOwnData)
{
    std::uint8_t imageBits[2] = {0xA0, 0x50};
    std::uint8_t secondBits[2] = {0x0F, 0xF0};
    GRasterGraphic recorded(oneBitBitmap(4, imageBits, true), GRect(0, 0, 4, 2), GRect(0, 0, 8, 4),
                            oneBitBitmap(4, secondBits, true), nullptr, 3);
    GRasterGraphic copy(recorded);
    EXPECT_EQ(copy.image().imp(), recorded.image().imp());
    EXPECT_EQ(copy.key(), 0u);
    GBitmap out;
    EXPECT_EQ(copy.bitmap(out).imp(), recorded.image().imp());
    EXPECT_EQ(copy.secondBitmap(out).imp(), recorded.second().imp());
    EXPECT_EQ(copy.image().bits(), imageBits) << "no pixels copied";

    copy.ownData();
    EXPECT_NE(copy.image().bits(), imageBits);
    EXPECT_NE(copy.second().bits(), secondBits) << "the second bitmap owns its bits too";
    // The recorded command still points at these arrays, so changing them shows that the copy now
    // reads its own bits.
    imageBits[0] = 0;
    secondBits[0] = 0;
    EXPECT_EQ(copy.image().bits()[0], 0xA0);
    EXPECT_EQ(copy.second().bits()[0], 0x0F);
}

TEST(RasterCommand, EqualityAndClass)
{
    std::uint8_t bits[2] = {0xA0, 0x50};
    // Differs from bits only in the lowest bit of the second byte; used as the second bitmap
    // alone, it must still break equality.
    std::uint8_t other[2] = {0xA0, 0x51};
    const GRect s(0, 0, 4, 2), d(0, 0, 8, 4);
    GRasterGraphic one(oneBitBitmap(4, bits, false), s, d, oneBitBitmap(4, bits, false), nullptr, 0);
    GRasterGraphic same(oneBitBitmap(4, bits, false), s, d, oneBitBitmap(4, bits, false), nullptr, 0);
    GRasterGraphic otherSecond(oneBitBitmap(4, bits, false), s, d, oneBitBitmap(4, other, false), nullptr, 0);
    // Same contents as one, so only the class can make the two unequal.
    GPreScaledRasterGraphic preScaled(oneBitBitmap(4, bits, false), s, d, oneBitBitmap(4, bits, false),
                                      nullptr, 0);
    EXPECT_EQ(one.equalTo(&same), 1);
    EXPECT_EQ(one.equalTo(&otherSecond), 0);
    EXPECT_EQ(one.equalTo(&preScaled), 0);
    EXPECT_EQ(one.isPreScaled(), 0);
    EXPECT_EQ(preScaled.isPreScaled(), 1);
}

// A stored form whose raster version word is refused keeps the defaults.
TEST(RasterCommand, RefusedVersionWordKeepsEmptyBitmapsAndZeroRectangles)
{
    std::uint8_t bits[2] = {0xA0, 0x50};
    GRasterGraphic raster(oneBitBitmap(4, bits, false), GRect(0, 0, 4, 2), GRect(0, 0, 8, 4), GBitmap(),
                          nullptr, 0);
    raster.setSerial(1);
    std::string bytes = drvtest::storeRecord(&raster);
    const std::size_t rasterVersionAt = 12 + 12 + 4 + 6 + 4;
    // Stops the test if byte 38 is not the expected version, since the patch below would then
    // damage some other field.
    ASSERT_EQ(bytes[rasterVersionAt], 1);
    bytes[rasterVersionAt] = 3;
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    // A refused version is not a failed restore: the object still comes back, only without its
    // raster fields.
    EXPECT_TRUE(ok);
    auto* restored = dynamic_cast<GRasterGraphic*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->image().isNull(), 1);
    EXPECT_EQ(restored->source(), GRect());
    EXPECT_EQ(restored->destination(), GRect());
}

TEST(RasterCommand, GoldenTwoBitmapCommand)
{
    std::uint8_t imageBits[2] = {0xA0, 0x50};
    std::uint8_t secondBits[2] = {0xFF, 0x00};
    GPreScaledRasterGraphic raster(oneBitBitmap(4, imageBits, false), GRect(0, 0, 4, 2),
                                   GRect(100, 100, 140, 120), oneBitBitmap(8, secondBits, false),
                                   journaltest::bundleWithCap(1), 12);
    // The command and its state each carry serials, so both are cleared before the bytes are
    // compared with the golden file.
    raster.clearSerials();
    raster.state()->clearSerials();
    const std::string bytes = drvtest::storeRecord(&raster);
    // The size computed in advance must match the bytes really written.
    EXPECT_EQ(bytes.size(), raster.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/journal/tests/golden/raster.prescaled.twobitmaps.binary.bin",
                                           drvtest::toBytes(bytes)));
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->isA(), 609);
    EXPECT_EQ(static_cast<GRasterGraphic*>(back.get())->equalTo(&raster), 1);
}
