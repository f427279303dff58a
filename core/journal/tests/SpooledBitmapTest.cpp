// A bitmap drawn on every page of a reversed job: its bits are written into
// the first two page files only, the later ones name them, and every page
// file restores the very pixels drawn; another bitmap goes whole.

#include "GBitmap.h"
#include "GBitmapImp.h"
#include "GCommandCompositeOnDisk.h"
#include "GGraphicBundle.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GRasterGraphic.h"
#include "GReverseFilter.h"
#include "GSettingKeys.h"
#include "SpoolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// 400 x 400 pixels of 1 bit (20,000 bytes), byte i of the bits `seed` + i * 7.
GBitmap oneBitBitmap(std::uint8_t seed)
{
    const std::uint32_t size = 50u * 400u;
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = new std::uint8_t[size];
    for (std::uint32_t i = 0; i < size; ++i)
        d.bits[i] = static_cast<std::uint8_t>(seed + i * 7);
    d.byteSize = size;
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, 400, 400);
    d.bitsPerPixel = 1;
    d.planes = 1;
    return GBitmap(d);
}

} // namespace

TEST(SpooledBitmap, ABitmapOnEveryReversedPageIsWrittenTwiceAndRestoredWhole)
{
    spooltest::Bench bench({new GReverseFilter()});
    auto* filter = bench.filter<GReverseFilter>();
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(),
                                  spooltest::documentState({{SettingKey::reverseOrder, 1}}), 0u));
    // Pages 1 to 4 draw equal bits, each from a bitmap of its own (as a
    // letter head read again for every page); page 5 another image.
    const GBitmap drawn = oneBitBitmap(3);
    const GBitmap other = oneBitBitmap(5);
    const GRect box(0, 0, 400, 400);
    for (std::uint32_t n = 1; n <= 5; ++n) {
        bench.play(new GPageStart(n));
        const GBitmap image = n == 5 ? oneBitBitmap(5) : oneBitBitmap(3);
        bench.play(new GRasterGraphic(image, new GGraphicBundle, box, box, GBitmap()));
        bench.play(new GPageEnd(n));
    }

    const std::vector<GCommandRef>& pages = filter->spool().pages();
    ASSERT_EQ(5u, pages.size());
    std::vector<std::uintmax_t> sizes;
    std::vector<const void*> held;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        auto* disk = dynamic_cast<GCommandCompositeOnDisk*>(pages[i].get());
        ASSERT_NE(nullptr, disk);
        // The page file is named as its font-state file, with its own extension.
        std::string file = disk->companionFile();
        ASSERT_GT(file.size(), 4u);
        file.replace(file.size() - 4, 4, ".rpg");
        sizes.push_back(std::filesystem::file_size(file));
        const GCountedPtr raster = disk->fetchByClassId(GClassId::GRasterGraphic);
        const auto* graphic = dynamic_cast<const GRasterGraphic*>(raster.get());
        ASSERT_NE(nullptr, graphic);
        ASSERT_NE(nullptr, graphic->image().imp());
        EXPECT_EQ(1, graphic->image().equalTo(i == 4 ? &other : &drawn));
        held.push_back(graphic->image().imp()->heldPixels());
    }
    // The first page stores the bits whole, the second takes them on the
    // shelf; the later pages name them and restore sharing them.
    EXPECT_EQ(nullptr, held[0]);
    EXPECT_NE(nullptr, held[1]);
    EXPECT_EQ(held[1], held[2]);
    EXPECT_EQ(held[1], held[3]);
    EXPECT_EQ(nullptr, held[4]);
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_GT(sizes[0], sizes[i] + drawn.bitsSize() - 64) << i + 1;
    EXPECT_GT(sizes[4], sizes[1] + drawn.bitsSize() - 64);

    bench.play(new GDocumentEnd()).release();
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}
