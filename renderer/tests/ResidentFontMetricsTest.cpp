// The printer's resident faces answer the widths of their metric-compatible
// faces, as the platform's font mapper reports them.

#include "GFontInfo.h"
#include "ResidentFontMetrics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>

namespace renderer {
namespace {

std::int16_t widthOf(SfntGlyphSource& source, char c)
{
    std::int16_t w = 0;
    EXPECT_EQ(source.charWidth(0, static_cast<std::uint8_t>(c), w), 1) << c;
    return w;
}

TEST(ResidentFontMetrics, ProportionalFacesGetTheirOwnWidthsAndFixedPitchOnlyOne)
{
    if (!std::filesystem::exists(residentMetricsPath("Arial", 400)))
        GTEST_SKIP() << "Liberation fonts (fonts-liberation) are not installed";
    // 200 pixels per em: 24 points at 600 dpi.
    for (const char* face : {"Arial", "Univers", "Helvetica", "Times New Roman", "CG Times"}) {
        SCOPED_TRACE(face);
        GFontInfo info{};
        const std::unique_ptr<SfntGlyphSource> source(residentGlyphSource(face, 400, 200, info));
        ASSERT_TRUE(source);
        EXPECT_LT(widthOf(*source, 'i') * 2, widthOf(*source, 'W'));
        EXPECT_GT(info.ascent, 150);
        EXPECT_GT(info.maxCharWidth, info.averageCharWidth);
    }
    // Courier is 10 pitch at 12 points (0.6 em), Letter Gothic 12 pitch (0.5 em).
    for (const auto& [face, cell] : {std::pair{"Courier", 120}, std::pair{"Letter Gothic", 100}}) {
        SCOPED_TRACE(face);
        GFontInfo info{};
        const std::unique_ptr<SfntGlyphSource> source(residentGlyphSource(face, 700, 200, info));
        ASSERT_TRUE(source);
        EXPECT_EQ(widthOf(*source, 'i'), cell);
        EXPECT_EQ(widthOf(*source, 'W'), cell);
        // Windows Latin 1's upper codes: the euro sign.
        std::int16_t euro = 0;
        EXPECT_EQ(source->charWidth(0, 0x80, euro), 1);
        EXPECT_EQ(euro, cell);
        EXPECT_EQ(info.averageCharWidth, cell);
        EXPECT_EQ(info.maxCharWidth, cell);
    }
}

TEST(ResidentFontMetrics, AFaceNoneStandsForKeepsTheCallersWidths)
{
    GFontInfo info{};
    info.ascent = 7;
    EXPECT_EQ(residentMetricsPath("Zapf Chancery", 400), "");
    EXPECT_EQ(residentGlyphSource("Zapf Chancery", 400, 200, info), nullptr);
    EXPECT_EQ(residentGlyphSource("Arial", 400, 0, info), nullptr);
    EXPECT_EQ(info.ascent, 7);
    EXPECT_EQ(residentFamily("Zapf Chancery"), 0);
    EXPECT_EQ(residentFamily("Courier New"), 0x30);
    EXPECT_EQ(residentFamily("Bookman Serif"), 0x10);
    EXPECT_EQ(residentFamily("Gill Sans"), 0x20);
}

} // namespace
} // namespace renderer
