// The 16-bit geometry values: wrapping, ordering and intersection.

#include "GRect.h"

#include <gtest/gtest.h>

// Checks the 16-bit point and rectangle values with literal coordinates and exact equality. Each
// test builds its own values, so the tests share no state and need no order. Coordinates and
// differences wrap at 16 bits instead of saturating, corners are references into the rectangle,
// and an intersection is written into a rectangle supplied by the caller.
TEST(GPoint, StoresSixteenBitsAndCompares)
{
    GPoint p(70000, -1); // 70000 wraps to 4464
    EXPECT_EQ(4464, p.x());
    EXPECT_EQ(-1, p.y());
    EXPECT_EQ(12, p.setX(12));
    EXPECT_EQ(GPoint(12, -1), p);
    EXPECT_NE(GPoint(12, 0), p);
    p.set(3, 4);
    EXPECT_EQ(GPoint(3, 4), p);
    EXPECT_EQ(GPoint(0, 0), GPoint());
}

TEST(GRect, WidthHeightAndNormalize)
{
    GRect r(10, 20, 5, 8);
    // Width is right minus left, 5 - 10, so reversed edges give a negative extent until
    // normalize() swaps each pair.
    EXPECT_EQ(-5, r.width());
    EXPECT_EQ(-12, r.height());
    r.normalize();
    EXPECT_EQ(GRect(5, 8, 10, 20), r);
    EXPECT_EQ(GPoint(5, 8), r.topLeft());
    EXPECT_EQ(GPoint(10, 20), r.bottomRight());
    // Widths wrap to 16 bits like every other edge value.
    EXPECT_EQ(-2, GRect(-32768, 0, 32766, 1).width());
}

TEST(GRect, CornersAreTheRectanglesOwn)
{
    GRect r(GPoint(1, 2), GPoint(3, 4));
    r.topLeft().setX(-7);
    r.bottomRight() = GPoint(9, 9);
    EXPECT_EQ(GRect(-7, 2, 9, 9), r);
    r.setTopLeft(GPoint(0, 0));
    r.setRight(5);
    r.setBottom(6);
    EXPECT_EQ(GRect(0, 0, 5, 6), r);
}

TEST(GRect, OffsetWraps)
{
    GRect r(0, 0, 32767, 10);
    r.offset(GPoint(1, 1));
    // The right edge 32767 + 1 wraps to -32768, so a moved rectangle can end up with its right
    // edge below its left.
    EXPECT_EQ(GRect(1, 1, -32768, 11), r);
}

TEST(GRect, IsEmptyWhenEitherSideHasNoExtent)
{
    EXPECT_TRUE(GRect(3, -100, 3, 100).isEmpty());
    EXPECT_TRUE(GRect(0, 5, 10, 5).isEmpty());
    EXPECT_FALSE(GRect(0, 0, 1, 1).isEmpty());
    // Reversed edges still have an extent.
    EXPECT_FALSE(GRect(10, 10, 0, 0).isEmpty());
}

TEST(GRect, Intersection)
{
    struct Case {
        const char* name;
        GRect a, b, expected;
    };
    const Case cases[] = {
        {"overlap", GRect(0, 0, 10, 10), GRect(5, 2, 20, 8), GRect(5, 2, 10, 8)},
        {"contained", GRect(0, 0, 10, 10), GRect(2, 2, 3, 3), GRect(2, 2, 3, 3)},
        {"touching along an edge", GRect(0, 0, 10, 10), GRect(10, 0, 20, 10), GRect()},
        {"disjoint", GRect(0, 0, 10, 10), GRect(-20, -20, -10, -10), GRect()},
        {"negative coordinates", GRect(-10, -10, 0, 0), GRect(-5, -20, 5, -5), GRect(-5, -10, 0, -5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value other than GRect() shows that the output is overwritten even when nothing
        // overlaps.
        GRect out(1, 1, 1, 1);
        EXPECT_EQ(&out, &c.a.intersection(c.b, out));
        EXPECT_EQ(c.expected, out);
    }
    // The result may be written over an operand.
    GRect a(0, 0, 10, 10);
    a.intersection(GRect(5, 5, 20, 20), a);
    EXPECT_EQ(GRect(5, 5, 10, 10), a);
}
