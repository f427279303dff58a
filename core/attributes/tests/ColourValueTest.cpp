// Colour values and palettes: arithmetic, conversion, equality and the
// palette's list operations.

#include "GGrayColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GXYZColor.h"
#include "RWBoundsErr.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes4 = std::array<int, 4>;

// Returns int components rather than bytes, so a failed comparison prints numbers instead of
// characters.
Bytes4 bytesOf(const GRGBColor& c)
{
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

Bytes4 bytesOf(const GXYZColor& c)
{
    return {c.x(), c.y(), c.z(), c.alpha()};
}

} // namespace

TEST(GColor, GreyLevelIsTruncated)
{
    // The weights are percentages, 30 for red, 59 for green and 11 for blue, and the division by
    // 100 drops the fraction: 255 * 30 / 100 is 76.5 and gives 76, 255 * 59 / 100 is 150.45 and
    // gives 150.
    EXPECT_EQ(255, greyLevel(255, 255, 255));
    EXPECT_EQ(76, greyLevel(255, 0, 0));
    EXPECT_EQ(150, greyLevel(0, 255, 0));
    EXPECT_EQ(28, greyLevel(0, 0, 255));
    EXPECT_EQ(0, greyLevel(3, 0, 0)); // 90 / 100
}

TEST(GRGBColor, ArithmeticWrapsAndSetsAlpha)
{
    GRGBColor c(200, 100, 50, 7);
    c += GRGBColor(100, 200, 10, 3);
    // Sums keep their low eight bits: 200 + 100 = 300 and 300 - 256 = 44. Alpha takes no part in
    // the sum: the operands' 7 and 3 give way to 255.
    EXPECT_EQ((Bytes4{44, 44, 60, 255}), bytesOf(c));

    struct Case {
        const char* name;
        GRGBColor result;
        Bytes4 expected;
    };
    const GRGBColor a(10, 200, 255, 1);
    const GRGBColor b(20, 100, 2, 1);
    // Worked by component modulo 256: 10 - 20 = -10 becomes 246, 200 * 100 = 20000 leaves 32, and
    // 200 + 60 = 260 leaves 4. The quotient 200 / 100 = 2 shows unsigned bytes, since 200 read as
    // a signed byte would be -56. With the byte on the left it stays the left operand, so 5 - 10
    // gives 251.
    const Case cases[] = {
        {"colour - colour wraps", a - b, {246, 100, 253, 255}},
        {"colour * colour wraps", a * b, {200, 32, 254, 255}},
        {"colour / colour is unsigned", a / b, {0, 2, 127, 255}},
        {"colour + byte", a + std::uint8_t{60}, {70, 4, 59, 255}},
        {"colour / byte", a / std::uint8_t{3}, {3, 66, 85, 255}},
        {"byte / colour", std::uint8_t{100} / GRGBColor(3, 50, 200, 9), {33, 2, 0, 255}},
        {"byte - colour", std::uint8_t{5} - a, {251, 61, 6, 255}},
        {"byte + colour", std::uint8_t{1} + a, {11, 201, 0, 255}},
        {"byte * colour", std::uint8_t{2} * a, {20, 144, 254, 255}},
        // A zero divisor gives 0 rather than a fault.
        {"division by a zero component", a / GRGBColor(0, 1, 0, 0), {0, 200, 0, 255}},
        {"division by zero byte", a / std::uint8_t{0}, {0, 0, 0, 255}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.expected, bytesOf(k.result));
    }
    GRGBColor d(9, 9, 9, 0);
    // The compound form follows the same zero rule as the binary one, and still raises alpha from
    // 0 to 255.
    d /= std::uint8_t{0};
    EXPECT_EQ((Bytes4{0, 0, 0, 255}), bytesOf(d));
}

TEST(GRGBColor, NegatedComponentsAndSet)
{
    GRGBTriple n = GRGBColor(10, 0, 128, 0).negated();
    // Negation is two's complement in eight bits: 10 becomes 256 - 10 = 246, while 0 and 128 are
    // their own negatives. The result is a triple and so carries no alpha.
    EXPECT_EQ(GRGBTriple(246, 0, 128), n);

    GRGBColor c(GRGBTriple(1, 2, 3), 4);
    std::uint8_t r, g, b, a;
    // The four variables are uninitialised until this call fills them, so it has to come before
    // the comparison. It returns the number of components.
    EXPECT_EQ(4, c.components(r, g, b, a));
    EXPECT_EQ((Bytes4{1, 2, 3, 4}), (Bytes4{r, g, b, a}));
    c.set(5, 6, 7, 8);
    EXPECT_EQ((Bytes4{5, 6, 7, 8}), bytesOf(c));
    // An RGB colour keeps its own alpha through rgb(), unlike the grey and XYZ colours, whose
    // conversion gives 255.
    EXPECT_EQ((Bytes4{5, 6, 7, 8}), bytesOf(c.rgb()));
}

TEST(GColor, ConversionToRGB)
{
    EXPECT_EQ((Bytes4{128, 128, 128, 255}), bytesOf(GGrayColor(128, 9).rgb()));
    // The x, y, z bytes are copied, not converted.
    EXPECT_EQ((Bytes4{1, 2, 3, 255}), bytesOf(GXYZColor(1, 2, 3, 4).rgb()));

    GXYZColor xyz(0, 0, 0, 0);
    xyz.setKey(5);
    // Unlike rgb(), assignColor takes over the source's alpha, here 10, and it leaves the target's
    // key alone, which the last check of this test confirms.
    xyz.assignColor(GRGBColor(7, 8, 9, 10));
    EXPECT_EQ((Bytes4{7, 8, 9, 10}), bytesOf(xyz));
    xyz.assignColor(GGrayColor(40, 41));
    EXPECT_EQ((Bytes4{40, 40, 40, 41}), bytesOf(xyz));
    EXPECT_EQ(5u, xyz.key());
}

TEST(GColor, GrayAndXYZArithmetic)
{
    GGrayColor g(250, 3);
    g += GGrayColor(10, 0);
    // 250 + 10 = 260 wraps to 4.
    EXPECT_EQ(4, g.level());
    EXPECT_EQ(255, g.alpha());
    EXPECT_EQ(50, (GGrayColor(200, 0) / std::uint8_t{4}).level());
    EXPECT_EQ(0, (GGrayColor(200, 0) / GGrayColor(0, 0)).level());
    EXPECT_EQ(255, (GGrayColor(200, 0) * std::uint8_t{2}).alpha());

    GXYZColor x(1, 2, 3, 0);
    x *= std::uint8_t{100};
    EXPECT_EQ((Bytes4{100, 200, 44, 255}), bytesOf(x));
    // 0 - 1 wraps to 255 in the x component.
    EXPECT_EQ((Bytes4{255, 0, 1, 255}), bytesOf(GXYZColor(0, 1, 2, 0) - GXYZColor(1, 1, 1, 0)));
}

TEST(GColor, EqualityAndKeys)
{
    GRGBColor r1(1, 2, 3, 4), r2(1, 2, 3, 4);
    r1.setKey(1);
    r2.setKey(2);
    EXPECT_EQ(1, r1.equalTo(&r2)); // keys are not compared
    r2.setAlpha(5);
    EXPECT_EQ(0, r1.equalTo(&r2));
    // These colours differ from r1 in one component apiece, so a comparison that left out red,
    // green or blue would fail here.
    for (const GRGBColor& other : {GRGBColor(9, 2, 3, 4), GRGBColor(1, 9, 3, 4), GRGBColor(1, 2, 9, 4)})
        EXPECT_EQ(0, r1.equalTo(&other)) << int(other.red()) << int(other.green()) << int(other.blue());

    GGrayColor g1(7, 8), g2(7, 8);
    EXPECT_EQ(1, g1.equalTo(&g2));
    g2.setKey(2);
    // Grey and XYZ colours do compare keys, unlike RGB colours: the level and alpha still match,
    // and the new key alone makes the two unequal.
    EXPECT_EQ(0, g1.equalTo(&g2));

    GXYZColor x1(1, 2, 3, 4), x2(1, 2, 3, 4);
    EXPECT_EQ(1, x1.equalTo(&x2));
    x2.setKey(2);
    EXPECT_EQ(0, x1.equalTo(&x2));

    // Same bytes, other class.
    EXPECT_EQ(0, GRGBColor(1, 2, 3, 4).equalTo(&x1));
    EXPECT_EQ(0, x1.equalTo(nullptr));
}

TEST(GColor, AncestryAndAssignment)
{
    GGrayColor g;
    EXPECT_EQ(1, g.isKindOf(GClassId::GGrayColor));
    EXPECT_EQ(1, g.isKindOf(GClassId::GColor));
    EXPECT_EQ(1, g.isKindOf(GClassId::GObject));
    EXPECT_EQ(0, g.isKindOf(GClassId::GRGBColor));

    GRGBColor a(1, 2, 3, 4);
    a.setKey(11);
    GRGBColor b;
    b = a;
    EXPECT_EQ(11u, b.key());
    // Assignment leaves both objects with the same serial as well as the same key, so neither
    // tells a copy from its source.
    EXPECT_EQ(a.serial(), b.serial());
    EXPECT_EQ((Bytes4{1, 2, 3, 4}), bytesOf(b));
}

TEST(GPaletteTable, DefaultIsWhiteThenBlack)
{
    GPaletteTable p;
    ASSERT_EQ(2, p.entries());
    EXPECT_EQ((Bytes4{255, 255, 255, 255}), bytesOf(p.at(0)->rgb()));
    EXPECT_EQ((Bytes4{0, 0, 0, 255}), bytesOf(p.at(1)->rgb()));
    EXPECT_EQ(1, p.isGray());
    EXPECT_THROW(p.at(2), RWBoundsErr);
    // A lookup past the end throws and does not extend the list.
    EXPECT_EQ(2, p.entries());
}

TEST(GPaletteTable, BuiltFromCopiesAndJudgedGrey)
{
    GRGBColor red(255, 0, 0, 255);
    GGrayColor grey(9, 1);
    RWTPtrOrderedVector<GColor> list;
    list.append(&grey);
    list.append(nullptr);
    list.append(&red);
    GPaletteTable p(list);
    // Three pointers went in, but the null one is skipped, so red moves up to index 1.
    ASSERT_EQ(2, p.entries());
    // The palette holds its own copies; the listed colours stay with the test.
    EXPECT_NE(&grey, p.at(0));
    EXPECT_EQ(1, p.at(0)->equalTo(&grey));
    // One colour that is not grey is enough to make the whole palette not grey.
    EXPECT_EQ(0, p.isGray());

    RWTPtrOrderedVector<GColor> greys;
    greys.append(&grey);
    EXPECT_EQ(1, GPaletteTable(greys).isGray());
    // An empty list still counts as grey.
    EXPECT_EQ(1, GPaletteTable(RWTPtrOrderedVector<GColor>()).isGray());
}

TEST(GPaletteTable, CopiesAreDeepAndAssignmentShrinksStorage)
{
    RWTPtrOrderedVector<GColor> many;
    std::vector<GRGBColor> colours;
    colours.reserve(130);
    for (int i = 0; i < 130; ++i)
        colours.emplace_back(static_cast<std::uint8_t>(i), 0, 0, 255);
    // Pointers are taken only once the vector is full, because an append that reallocates would
    // leave earlier ones dangling.
    for (GRGBColor& c : colours)
        many.append(&c);
    GPaletteTable big(many);
    EXPECT_EQ(192u, big.capacity()); // 64, grown twice by 64

    GPaletteTable copy(big);
    ASSERT_EQ(130, copy.entries());
    EXPECT_NE(big.at(5), copy.at(5));
    EXPECT_EQ(1, copy.equalTo(&big));

    copy = GPaletteTable();
    EXPECT_EQ(2, copy.entries());
    // Assignment does not keep the 192 slots it had: capacity returns to 64, enough for two
    // entries.
    EXPECT_EQ(64u, copy.capacity());
    const auto& alias = copy;
    // Assigning a palette to itself must keep its entries; releasing the old ones before copying
    // would lose them.
    copy = alias;
    EXPECT_EQ(2, copy.entries());
}

TEST(GPaletteTable, Equality)
{
    GPaletteTable a, b;
    EXPECT_EQ(1, a.equalTo(&b));
    b.setKey(3);
    EXPECT_EQ(0, a.equalTo(&b));
    // The key goes back to 0 so that the next check rests on the colour alone.
    b.setKey(0);
    static_cast<GRGBColor*>(b.at(1))->setBlue(1);
    EXPECT_EQ(0, a.equalTo(&b));
    RWTPtrOrderedVector<GColor> one;
    GRGBColor white(255, 255, 255, 255);
    one.append(&white);
    GPaletteTable shorter(one);
    // The single white entry equals the first entry of the default palette, so only the count can
    // tell them apart.
    EXPECT_EQ(0, a.equalTo(&shorter));
}
