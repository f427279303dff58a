// Colour reduction through the hash gives exactly what a linear search of
// the colour list with GRGBColor::equalTo gives.

#include "GColorReducer.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// The literal reduction: a growing list searched from the start.
struct LinearReduction {
    std::vector<GRGBColor> list;
    std::uint8_t indexOf(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        GRGBColor c(r, g, b, 255);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].equalTo(&c))
                return static_cast<std::uint8_t>(i);
        if (list.size() < 256) {
            list.push_back(c);
            return static_cast<std::uint8_t>(list.size() - 1);
        }
        return 0;
    }
};

} // namespace

TEST(GColorReducer, MatchesTheLinearSearch)
{
    std::mt19937 rng(11);
    for (std::uint32_t colours : {1u, 2u, 255u, 256u, 257u, 300u, 5000u, 1u << 24}) {
        SCOPED_TRACE(colours);
        // A pool of distinct-ish colours, including black and white.
        std::vector<std::uint32_t> pool = {0x000000, 0xFFFFFF};
        while (pool.size() < std::min<std::uint32_t>(colours, 5000))
            pool.push_back(rng() & 0xFFFFFF);
        GColorReducer fast;
        LinearReduction slow;
        std::vector<std::uint8_t> row(3 * 1000), fastOut(1000);
        for (int y = 0; y < 30; ++y) {
            for (std::size_t x = 0; x < 1000; ++x) {
                // Runs of one colour as well as changes at every pixel.
                std::uint32_t c = (x % 7 == 0 || x == 0)
                                      ? pool[rng() % pool.size()]
                                      : (row[3 * x - 1] << 16 | row[3 * x - 2] << 8 | row[3 * x - 3]);
                row[3 * x] = static_cast<std::uint8_t>(c);
                row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            }
            fast.reduceRow(row.data(), 1000, fastOut.data());
            for (std::size_t x = 0; x < 1000; ++x)
                ASSERT_EQ(slow.indexOf(row[3 * x + 2], row[3 * x + 1], row[3 * x]), fastOut[x])
                    << "pixel " << x;
        }
        ASSERT_EQ(slow.list.size(), fast.entries());
        std::unique_ptr<GPaletteTable> palette(fast.newPalette());
        ASSERT_EQ(static_cast<int>(slow.list.size()), palette->entries());
        for (std::size_t i = 0; i < slow.list.size(); ++i)
            ASSERT_EQ(1, palette->at(i)->equalTo(&slow.list[i])) << i;
    }
}

TEST(GColorReducer, ColoursPastTheListGetIndexZero)
{
    GColorReducer r;
    for (std::uint32_t i = 0; i < 300; ++i) {
        std::uint8_t expected = i < 256 ? static_cast<std::uint8_t>(i) : 0;
        EXPECT_EQ(expected, r.indexOf(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7));
    }
    EXPECT_EQ(256u, r.entries());
    // Listed colours keep their index after the list is full.
    EXPECT_EQ(200, r.indexOf(200, 0, 7));
}

TEST(GColorReducer, WhiteAsTheLastListedColour)
{
    // White at index 255 must be found again, not taken for a free slot.
    GColorReducer r;
    for (std::uint32_t i = 0; i < 255; ++i)
        r.indexOf(static_cast<std::uint8_t>(i), 1, 1);
    EXPECT_EQ(255, r.indexOf(255, 255, 255));
    EXPECT_EQ(0, r.indexOf(1, 2, 3));
    EXPECT_EQ(255, r.indexOf(255, 255, 255));
    EXPECT_EQ(0xFFFFFFu, r.colourAt(255));
}

TEST(GColorReducer, TwoColoursInOrderOfFirstUse)
{
    GColorReducer r;
    const std::uint8_t bgr[] = {0, 0, 255, 255, 255, 255, 0, 0, 255};
    std::uint8_t out[3];
    r.reduceRow(bgr, 3, out);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(1, out[1]);
    EXPECT_EQ(0, out[2]);
    std::unique_ptr<GPaletteTable> p(r.newPalette());
    ASSERT_EQ(2, p->entries());
    EXPECT_EQ(1, p->at(0)->equalTo(std::make_unique<GRGBColor>(255, 0, 0, 255).get()));
}
