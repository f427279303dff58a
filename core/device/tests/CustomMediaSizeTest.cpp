// Custom paper sizes: conversions between the four units and into dots,
// the dots constructor, and unit-independent equality.

#include "GCustomMediaSize.h"

#include <gtest/gtest.h>

namespace {

using Size = GCustomMediaSize::Size;
// These unit codes share the table's `to` column with `dots`, so no unit may have the value 1000,
// or its rows would run as conversions into dots.
constexpr std::int32_t in100 = GCustomMediaSize::hundredthInch;
constexpr std::int32_t mm = GCustomMediaSize::millimetre;
constexpr std::int32_t in10000 = GCustomMediaSize::tenThousandthInch;
constexpr std::int32_t um = GCustomMediaSize::micrometre;

// Not a unit: the row converts into dots at its resolution.
constexpr std::int32_t dots = 1000;

// Conversions between units round to the nearest whole number, halves up: 150 ten-thousandths are
// 1.5 hundredths and give 2, while 149 give 1. Conversions into dots drop the fraction instead:
// 210 mm at 600 dpi are 4960.6 dots and give 4960.
TEST(CustomMediaSize, ConvertsBetweenUnitsAndIntoDots)
{
    // Each side is converted on its own: in the saturating row the width stops at 0xFFFFFFFF while
    // the height still becomes 100. `x` and `y` are read only where `to` is `dots`.
    struct Case {
        const char* name;
        std::int32_t from;
        Size size;
        std::int32_t to;
        std::uint16_t x, y; // resolution for rows into dots
        Size expected;
    } cases[] = {
        {"letter to mm", in100, {850, 1100}, mm, 0, 0, {216, 279}},
        {"letter back from mm loses 2 on the height", mm, {216, 279}, in100, 0, 0, {850, 1098}},
        {"A4 to hundredths", mm, {210, 297}, in100, 0, 0, {827, 1169}},
        {"hundredths to 1/10000 is exact x100", in100, {850, 1100}, in10000, 0, 0, {85000, 110000}},
        {"hundredths to um is exact x254", in100, {850, 1100}, um, 0, 0, {215900, 279400}},
        {"mm to um is exact x1000", mm, {210, 297}, um, 0, 0, {210000, 297000}},
        {"1 mm rounds up to 4 hundredths", mm, {1, 1}, in100, 0, 0, {4, 4}},
        {"2 hundredths round up to 1 mm", in100, {2, 2}, mm, 0, 0, {1, 1}},
        {"mm to 1/10000, odd divisor", mm, {210, 1}, in10000, 0, 0, {82677, 394}},
        {"1/10000 to mm, rounded", in10000, {1181, 196}, mm, 0, 0, {3, 0}},
        {"1/10000 to hundredths, half rounds up", in10000, {150, 149}, in100, 0, 0, {2, 1}},
        {"1/10000 to um", in10000, {10000, 1}, um, 0, 0, {25400, 3}},
        {"um to hundredths", um, {215900, 127}, in100, 0, 0, {850, 1}},
        {"um to mm, half rounds up", um, {1500, 1499}, mm, 0, 0, {2, 1}},
        {"um to 1/10000", um, {25400, 1}, in10000, 0, 0, {10000, 0}},
        {"the same unit is unchanged", mm, {7, 9}, mm, 0, 0, {7, 9}},
        {"an unknown unit leaves the numbers", 7, {7, 9}, mm, 0, 0, {7, 9}},
        {"into an unknown unit leaves the numbers", mm, {7, 9}, -5, 0, 0, {7, 9}},
        {"zero stays zero", mm, {0, 0}, in100, 0, 0, {0, 0}},
        {"values beyond 32 bits saturate", in100, {0xFFFFFFFFu, 1}, in10000, 0, 0, {0xFFFFFFFFu, 100}},
        {"letter at 600 dpi", in100, {850, 1100}, dots, 600, 600, {5100, 6600}},
        {"A4 at 600 dpi", mm, {210, 297}, dots, 600, 600, {4960, 7015}},
        {"A4 at 300 x 600 dpi", mm, {210, 297}, dots, 300, 600, {2480, 7015}},
        {"letter in um at 1200 dpi", um, {215900, 279400}, dots, 1200, 1200, {10200, 13200}},
        {"resolution 0 gives no dots", mm, {210, 297}, dots, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GCustomMediaSize record(0x4001, "r", c.from, c.size.width, c.size.height, 0);
        // These rows must finish here: convertMediaSize leaves the numbers unchanged for a value
        // that is no unit, as the row with -5 shows.
        if (c.to == dots) {
            EXPECT_EQ(record.sizeInDots(c.x, c.y), c.expected);
            continue;
        }
        Size out;
        // The free function and the member are held to the same result, so a change of rounding or
        // saturation in one must be made in both.
        convertMediaSize(out, c.from, c.to, c.size);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(record.sizeIn(c.to), c.expected);
    }
}

TEST(CustomMediaSize, DotsConstructorAndConvertTo)
{
    // The resolutions come before the unit and the dots after it. 5100 and 6600 dots at 600 dpi
    // are 8.5 and 11 inches, or 215.9 and 279.4 mm, which are stored rounded.
    GCustomMediaSize a4(0x4002, "from dots", 600, 600, mm, 5100, 6600, 5);
    EXPECT_EQ(a4.unit(), mm);
    EXPECT_EQ(a4.size(), (Size{216, 279}));
    EXPECT_EQ(a4.key(), 5u);

    // Resolution 0 must not divide: that side stays 0.
    GCustomMediaSize zero(0x4003, "z", 0, 600, in100, 5100, 6600, 0);
    EXPECT_EQ(zero.size(), (Size{0, 1100}));

    GCustomMediaSize letter(0x4004, "l", in100, 850, 1100, 0);
    letter.convertTo(in100);
    EXPECT_EQ(letter.size(), (Size{850, 1100}));
    // convertTo changes the record itself, unit and numbers together, so what rounding drops is
    // lost: converting back to hundredths from here would give 850 x 1098.
    letter.convertTo(mm);
    EXPECT_EQ(letter.unit(), mm);
    EXPECT_EQ(letter.size(), (Size{216, 279}));
    // setSizeInUnit replaces both unit and numbers without converting the old size.
    letter.setSizeInUnit(um, 10, 20);
    EXPECT_EQ(letter.unit(), um);
    EXPECT_EQ(letter.size(), (Size{10, 20}));
}

TEST(CustomMediaSize, EqualityComparesAcrossUnitsInMicrometres)
{
    // Id, name (case included) and key must match as well as the size. The nearest whole
    // hundredths to 10 mm are 39, but these make 9906 micrometres against 10000, so the last row
    // is unequal.
    const GCustomMediaSize mm10(0x4001, "sq", mm, 10, 10, 3);
    struct Case {
        const char* name;
        GCustomMediaSize other;
        int equal;
    } cases[] = {
        {"same size in micrometres", GCustomMediaSize(0x4001, "sq", um, 10000, 10000, 3), 1},
        {"same unit and size", GCustomMediaSize(0x4001, "sq", mm, 10, 10, 3), 1},
        {"other name", GCustomMediaSize(0x4001, "Sq", mm, 10, 10, 3), 0},
        {"other id", GCustomMediaSize(0x4002, "sq", mm, 10, 10, 3), 0},
        {"other key", GCustomMediaSize(0x4001, "sq", mm, 10, 10, 4), 0},
        {"rounded micrometres differ", GCustomMediaSize(0x4001, "sq", in100, 39, 39, 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mm10.equalTo(&c.other), c.equal);
    }
    // The same paper in two units differs once rounded.
    GCustomMediaSize a4hundredths(0x4001, "A4", in100, 827, 1169, 0);
    GCustomMediaSize a4mm(0x4001, "A4", mm, 210, 297, 0);
    // Equality has no tolerance: 827 x 1169 hundredths are 210058 x 296926 micrometres, against
    // 210000 x 297000.
    EXPECT_EQ(a4hundredths.equalTo(&a4mm), 0);
    EXPECT_EQ(a4mm.accept(nullptr), 0);
}

} // namespace
