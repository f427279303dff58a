// Geometry values, angles, scale factors, build information and the
// narrow/wide string conversions.

#include "GAngle.h"
#include "GLibraryVersion.h"
#include "GNumericKey.h"
#include "GPointTriple.h"
#include "GRect.h"
#include "GScaleFactors.h"
#include "GStringConversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

TEST(GRectValues, NormalizeAndWidth)
{
    // Edges are given as left, top, right, bottom. Width is right minus left cut to a signed
    // 16-bit value: 32767 - (-32768) = 65535 becomes -1. That rectangle is still in order, so
    // normalize must compare the edges themselves and not trust the sign of the width.
    struct Case {
        const char* name;
        GRect in;
        std::int16_t width, height;
        GRect normalized;
    } cases[] = {
        {"both edges reversed", GRect(10, 20, 5, 8), -5, -12, GRect(5, 8, 10, 20)},
        {"already ordered", GRect(1, 2, 3, 4), 2, 2, GRect(1, 2, 3, 4)},
        {"only x reversed", GRect(9, 0, 1, 5), -8, 5, GRect(1, 0, 9, 5)},
        {"width wraps to 16 bits", GRect(-32768, 0, 32767, 1), -1, 1, GRect(-32768, 0, 32767, 1)},
    };
    // Taken by value because normalize changes the rectangle in place; the signed sizes are
    // checked first, while the edges are still reversed.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.in.width(), c.width);
        EXPECT_EQ(c.in.height(), c.height);
        c.in.normalize();
        EXPECT_EQ(c.in, c.normalized);
    }
}

TEST(GRectValues, Intersection)
{
    // The overlap runs from the larger left and top to the smaller right and bottom. Touching
    // along an edge gives left 10 and right 10, which has no area, and every result without area
    // is the all-zero rectangle, not a degenerate one at that place.
    struct Case {
        const char* name;
        GRect a, b, expected;
    } cases[] = {
        {"overlap", GRect(0, 0, 10, 10), GRect(5, 5, 20, 20), GRect(5, 5, 10, 10)},
        {"contained", GRect(0, 0, 10, 10), GRect(2, 3, 4, 5), GRect(2, 3, 4, 5)},
        {"negative coordinates", GRect(-5, -5, 5, 5), GRect(-10, -10, 0, 0), GRect(-5, -5, 0, 0)},
        {"touching along an edge", GRect(0, 0, 10, 10), GRect(10, 0, 20, 10), GRect()},
        {"touching at a corner", GRect(0, 0, 10, 10), GRect(10, 10, 20, 20), GRect()},
        {"disjoint", GRect(0, 0, 10, 10), GRect(50, 50, 60, 60), GRect()},
        {"reversed edges have no area", GRect(10, 10, 0, 0), GRect(0, 0, 10, 10), GRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with nonzero edges, so a call that left the result unwritten for disjoint input
        // would be noticed.
        GRect out(1, 1, 1, 1);
        EXPECT_EQ(&c.a.intersection(c.b, out), &out);
        EXPECT_EQ(out, c.expected);
        GRect swapped;
        EXPECT_EQ(c.b.intersection(c.a, swapped), c.expected);
    }
    // The result may be written over an operand.
    GRect a(0, 0, 10, 10);
    // Here an edge of a must not be overwritten while it is still needed as input.
    a.intersection(GRect(5, 5, 20, 20), a);
    EXPECT_EQ(a, GRect(5, 5, 10, 10));
}

TEST(GRectValues, OffsetWrapsAndIsEmpty)
{
    // Only the right edge overflows: 32767 + 1 wraps to -32768, leaving a rectangle whose x edges
    // are reversed.
    GRect r(0, 0, 32767, 10);
    r.offset(GPoint(1, 1));
    EXPECT_EQ(r, GRect(1, 1, -32768, 11));

    // Empty means that two opposite edges are equal, nothing more. A reversed rectangle is
    // therefore not empty, although its intersection with another comes out as all zero.
    struct Case {
        const char* name;
        GRect r;
        bool empty;
    } cases[] = {
        {"left equals right, whatever top and bottom", GRect(3, -100, 3, 100), true},
        {"top equals bottom", GRect(0, 7, 10, 7), true},
        {"all zero", GRect(), true},
        {"one unit", GRect(0, 0, 1, 1), false},
        {"reversed edges are not empty", GRect(5, 5, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.r.isEmpty(), c.empty);
    }
}

TEST(GPointTripleValues, HoldsThreePointsByReference)
{
    GPointTriple t(GPoint(1, 2), GPoint(3, 4), GPoint(5, 6));
    // The accessor returns a reference, so this changes t itself; the copy made afterwards must
    // carry the 30.
    t.second().setX(30);
    GPointTriple copy = t;
    EXPECT_EQ(copy.first(), GPoint(1, 2));
    EXPECT_EQ(copy.second(), GPoint(30, 4));
    EXPECT_EQ(copy.third(), GPoint(5, 6));
}

TEST(GAngleValues, FoldsIntoOneTurnByConstructorAndAssignment)
{
    // The remainder of a division by 360 keeps the sign of the input, and a negative one is moved
    // up by a turn: -450 leaves -90, which becomes 270. For -1e-30 the sum rounds to 360.0f, so
    // the upper end of the range can be reached and callers cannot rely on degrees() being below
    // 360.
    struct Case {
        const char* name;
        float in;
        float expected;
    } cases[] = {
        {"zero", 0.0f, 0.0f},
        {"inside the turn", 359.5f, 359.5f},
        {"one full turn", 360.0f, 0.0f},
        {"two turns and a half degree", 720.5f, 0.5f},
        {"quarter turn back", -90.0f, 270.0f},
        {"one turn back", -360.0f, 0.0f},
        {"a turn and a quarter back", -450.0f, 270.0f},
        {"two turns back", -720.0f, 0.0f},
        {"tiny negative rounds up to a full turn", -1e-30f, 360.0f},
        {"infinity has no place on the circle", std::numeric_limits<float>::infinity(), 0.0f},
        {"neither has NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GAngle constructed(c.in);
        GAngle assigned(45.0f);
        assigned = c.in;
        EXPECT_EQ(constructed.degrees(), c.expected);
        EXPECT_EQ(assigned.degrees(), c.expected);
        // Negative zero compares equal to zero, so only the sign bit shows whether a case such as
        // -360 came out as plain zero.
        if (c.expected == 0.0f) {
            EXPECT_FALSE(std::signbit(constructed.degrees()));
        }
    }
    // A negative zero is kept as it is.
    EXPECT_TRUE(std::signbit(GAngle(-0.0f).degrees()));
    // Huge angles end (exact remainder) and land inside the turn.
    float huge = GAngle(3.0e38f).degrees();
    // Neighbouring floats of this size lie far more than 360 apart, so taking off one turn at a
    // time would never change the value.
    EXPECT_GE(huge, 0.0f);
    EXPECT_LT(huge, 360.0f);
    EXPECT_NEAR(GAngle(-3.0e38f).degrees(), 360.0f - huge, 1e-3);
}

TEST(GAngleValues, SineAndCosine)
{
    struct Case {
        float degrees;
        double sin, cos;
    } cases[] = {
        {0.0f, 0.0, 1.0},    {30.0f, 0.5, 0.8660254037844386}, {90.0f, 1.0, 0.0}, {180.0f, 0.0, -1.0},
        {270.0f, -1.0, 0.0},
    };
    // The degree factor is a float, so results are close to the exact ones
    // only to within its precision.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        GAngle a(c.degrees);
        EXPECT_NEAR(a.sin(), c.sin, 1e-6);
        EXPECT_NEAR(a.cos(), c.cos, 1e-6);
    }
    EXPECT_EQ(GAngle::degreeFactor, 0.017453292f);
}

TEST(GScaleFactorsValues, DefaultsAndEquality)
{
    EXPECT_EQ(GScaleFactors(), GScaleFactors(1.0f, 1.0f));
    EXPECT_NE(GScaleFactors(2.0f, 1.0f), GScaleFactors(2.0f, 1.5f));
    EXPECT_NE(GScaleFactors(2.0f, 1.0f), GScaleFactors(1.0f, 1.0f));
    GScaleFactors f;
    f.set(0.5f, 3.0f);
    EXPECT_EQ(f.x(), 0.5f);
    EXPECT_EQ(f.y(), 3.0f);
    // NaN is unequal to itself, so a shortcut for comparing an object with itself, or a bytewise
    // comparison, would break the next check.
    f.setY(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(f, f); // compared as floats
}

TEST(GNumericKeyValues, ComparesByNumber)
{
    GNumericKey a(-7);
    EXPECT_EQ(a.value(), -7);
    EXPECT_TRUE(a == GNumericKey(-7));
    EXPECT_FALSE(a == GNumericKey(7));
}

TEST(LibraryVersion, PrintsAsFourNumbers)
{
    // Each word packs two numbers, the first in the upper 16 bits: 0x00040002 gives 4 and 2,
    // 0x00010008 gives 1 and 8.
    std::uint32_t first = 0, second = 0;
    getLibraryVersion(first, second);
    EXPECT_EQ(first, 0x00040002u);
    EXPECT_EQ(second, 0x00010008u);
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", first >> 16, first & 0xFFFF, second >> 16,
                  second & 0xFFFF);
    EXPECT_STREQ(text, "4.2.1.8");
    EXPECT_EQ(getLibraryBuildDate(), "Jul  7 2000");
    EXPECT_EQ(getLibraryBuildTime(), "22:09:22");
}

// Runs a test under a chosen C locale and restores the previous one.
class StringConversion : public ::testing::Test {
protected:
    // The locale belongs to the whole process, so it is put back even when a test fails or is
    // skipped; otherwise later tests would run under it.
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
    bool useLocale(const char* name) { return std::setlocale(LC_ALL, name) != nullptr; }

private:
    // A null name only queries. The answer is copied at once because a later setlocale call may
    // overwrite the returned buffer, and it is read during construction, before a test body
    // switches locales.
    std::string saved_ = std::setlocale(LC_ALL, nullptr);
};

TEST_F(StringConversion, RoundTripsThroughTheMultibyteLocale)
{
    if (!useLocale("C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    // Wide text is UTF-16: U+1F5A8 takes four narrow bytes and two wide units, D83D and DDA8. The
    // narrow Latin literal is split before its "e" because a hex escape takes in every hex digit
    // that follows, and e is one.
    struct Case {
        const char* name;
        const char* narrow;
        std::u16string wide;
    } cases[] = {
        {"empty", "", u""},
        {"ASCII one byte each", "Tray 1", u"Tray 1"},
        {"Latin letters, two bytes each",
         "Gr\xc3\xb6\xc3\x9f"
         "e",
         u"Gr\u00f6\u00dfe"},
        {"euro sign, three bytes", "\xe2\x82\xac 5", u"\u20ac 5"},
        {"outside the BMP becomes a surrogate pair", "\xf0\x9f\x96\xa8", u"\U0001F5A8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWWString wide;
        EXPECT_EQ(toWideString(RWCString(c.narrow), wide), 1);
        EXPECT_EQ(wide.str(), c.wide);
        // The old text shows that the result is replaced, not appended to, which matters most for
        // the empty case.
        RWCString narrow("left over");
        EXPECT_EQ(toNarrowString(RWWString(c.wide), narrow), 1);
        EXPECT_EQ(narrow, c.narrow);
    }
}

TEST_F(StringConversion, WhatTheLocaleCannotCarry)
{
    // This locale exists everywhere, so failing to set it is an error and not a reason to skip.
    ASSERT_TRUE(useLocale("C"));
    RWCString narrow;
    // ASCII takes the direct path in any locale.
    toNarrowString(RWWString(u"PCL XL"), narrow);
    EXPECT_EQ(narrow, "PCL XL");
    // A character the locale cannot encode becomes '?', the rest survives.
    toNarrowString(RWWString(u"caf\u00e9!"), narrow);
    EXPECT_EQ(narrow, "caf?!");
    // A byte that starts no valid sequence is taken as Latin-1.
    RWWString wide;
    toWideString(RWCString("\xff"), wide);
    EXPECT_EQ(wide.str(), u"\u00ff");
    // Narrow text ends at its first NUL, as a C string does.
    toWideString(RWCString("ab\0cd", 5), wide);
    EXPECT_EQ(wide.str(), u"ab");
}

// No locale is chosen, since copying wide text must not depend on one. The accented letter would
// be at risk if the copy went through narrow text.
TEST_F(StringConversion, WideCopy)
{
    RWWString target(u"old");
    EXPECT_EQ(toWideString(RWWString(u"new \u00e9"), target), 1);
    EXPECT_EQ(target.str(), u"new \u00e9");
}

} // namespace
