// The area of a clip the PCL 5e window cannot carry: what it keeps of
// shapes and strokes, the runs of its rows and the windows that tile it.

#include "ClipRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Rings = ClipRegion::Rings;
using Rule = ClipRegion::Rule;

const GRect page(-1000, -1000, 1000, 1000);

ClipRegion::Ring square(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    return {GPoint(l, t), GPoint(r, t), GPoint(r, b), GPoint(l, b)};
}

// The smallest box around the rings' corners.
GRect boxOf(const Rings& rings)
{
    GRect box(32767, 32767, -32768, -32768);
    for (const auto& ring : rings)
        for (const GPoint& p : ring)
            box = GRect(std::min(box.left(), p.x()), std::min(box.top(), p.y()), std::max(box.right(), p.x()),
                        std::max(box.bottom(), p.y()));
    return box;
}

double areaOf(const Rings& rings)
{
    double a = 0;
    for (const auto& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const GPoint& p = ring[i];
            const GPoint& q = ring[(i + 1) % ring.size()];
            a += static_cast<double>(p.x()) * q.y() - static_cast<double>(q.x()) * p.y();
        }
    return std::abs(a) / 2;
}

} // namespace

TEST(ClipRegion, RowsAndWindowsOfATriangleAndOfWhatLiesAroundAHole)
{
    // A right triangle: row y keeps the dots whose centres lie left of the
    // slope x = 100 - y, x + 0.5 < 100 - (y + 0.5): dots 0 to 98 - y.
    const ClipRegion triangle =
        ClipRegion::of({{GPoint(0, 0), GPoint(100, 0), GPoint(0, 100)}}, Rule::nonZero, false, page);
    GRect box;
    EXPECT_FALSE(triangle.isRectangle(box));
    EXPECT_EQ(triangle.bounds(), GRect(0, 0, 100, 100));
    EXPECT_EQ(triangle.rowRuns(0), std::vector<GPoint>{GPoint(0, 99)});
    EXPECT_EQ(triangle.rowRuns(49), std::vector<GPoint>{GPoint(0, 50)});
    EXPECT_TRUE(triangle.rowRuns(99).empty());
    // The windows cover exactly the rows' runs, each dot once.
    std::size_t dots = 0;
    for (const GRect& r : triangle.rectangles(GRect(0, 0, 100, 100)))
        dots += static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
    std::size_t runDots = 0;
    for (std::int32_t y = 0; y < 100; ++y)
        for (const GPoint& run : triangle.rowRuns(y))
            runDots += static_cast<std::size_t>(run.y() - run.x());
    EXPECT_EQ(dots, runDots);
    EXPECT_EQ(runDots, 4950u);

    // Keeping the outside of a square: the rows through it run around it,
    // and rows alike share a window (three bands above, beside and below).
    const ClipRegion around = ClipRegion::of({square(10, 10, 20, 20)}, Rule::nonZero, true, page);
    EXPECT_EQ(around.rowRuns(15), (std::vector<GPoint>{GPoint(-1000, 10), GPoint(20, 1000)}));
    EXPECT_EQ(around.rectangles(GRect(0, 0, 30, 30)).size(), 4u);

    struct Case {
        const char* name;
        GRect box;
        ClipRegion::Placement placement;
    };
    const Case cases[] = {
        {"well inside", GRect(10, 10, 30, 30), ClipRegion::Placement::inside},
        {"across the slope", GRect(40, 40, 70, 70), ClipRegion::Placement::across},
        {"beyond the slope", GRect(80, 80, 90, 90), ClipRegion::Placement::outside},
        {"empty", GRect(10, 10, 10, 30), ClipRegion::Placement::outside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(triangle.place(c.box), c.placement) << c.name;
    EXPECT_TRUE(ClipRegion::of({square(5, 5, 50, 20)}, Rule::nonZero, false, page).isRectangle(box));
    EXPECT_EQ(box, GRect(5, 5, 50, 20));
}

TEST(ClipRegion, ShapesKeepTheirPartAndTheirRule)
{
    const ClipRegion left = ClipRegion::of({square(0, 0, 50, 100)}, Rule::nonZero, false, page);
    // A square inside a square: even-odd leaves the inner one out, non-zero
    // fills it; both are cut at the region's right edge.
    const Rings nested{square(0, 0, 100, 100), square(25, 25, 75, 75)};
    EXPECT_EQ(areaOf(left.cut(nested, Rule::nonZero)), 5000.0);
    EXPECT_EQ(areaOf(left.cut(nested, Rule::evenOdd)), 5000.0 - 2 * 625.0);
    EXPECT_EQ(boxOf(left.cut(nested, Rule::evenOdd)), GRect(0, 0, 50, 100));
    // Nothing is left of a shape outside.
    EXPECT_TRUE(left.cut({square(60, 0, 90, 10)}, Rule::nonZero).empty());
}

TEST(ClipRegion, StrokesCoverWhatTheirPenCovers)
{
    const ClipRegion whole;
    const Rings line{{GPoint(0, 0), GPoint(100, 0)}};
    struct Case {
        const char* name;
        ClipRegion::Pen::Cap cap;
        GRect box;
    };
    const Case cases[] = {
        {"flat caps end at the ends", ClipRegion::Pen::Cap::flat, GRect(0, -5, 100, 5)},
        {"square caps reach half the width past", ClipRegion::Pen::Cap::square, GRect(-5, -5, 105, 5)},
        {"round caps too", ClipRegion::Pen::Cap::round, GRect(-5, -5, 105, 5)},
    };
    for (const Case& c : cases) {
        ClipRegion::Pen pen;
        pen.width = 10;
        pen.cap = c.cap;
        EXPECT_EQ(boxOf(whole.cutStroke(line, false, pen)), c.box) << c.name;
    }
    // A line of no length: a square cap's square, nothing with flat caps.
    ClipRegion::Pen pen;
    pen.width = 10;
    pen.cap = ClipRegion::Pen::Cap::square;
    EXPECT_EQ(boxOf(whole.cutStroke({{GPoint(50, 50), GPoint(50, 50)}}, false, pen)), GRect(45, 45, 55, 55));
    pen.cap = ClipRegion::Pen::Cap::flat;
    EXPECT_TRUE(whole.cutStroke({{GPoint(50, 50), GPoint(50, 50)}}, false, pen).empty());
    // Dashes of 10 on, 10 off: five pieces, half the line's area.
    pen.dashes = {10, 10};
    const Rings dashes = whole.cutStroke(line, false, pen);
    EXPECT_EQ(dashes.size(), 5u);
    EXPECT_EQ(areaOf(dashes), 500.0);
    // Cut by a region, the stroke keeps the region's part.
    pen.dashes.clear();
    const ClipRegion left = ClipRegion::of({square(0, -50, 30, 50)}, Rule::nonZero, false, page);
    EXPECT_EQ(boxOf(left.cutStroke(line, false, pen)), GRect(0, -5, 30, 5));
}
