// Drawing commands through the PCL 5e back-end: every shape's vector
// commands, the polygon buffer of filled figures, rectangles and scan lines
// under clips, and raster images under the page clip. The checker follows
// the pen, and the points it decodes must be the points drawn.

#include "GArcGraphic.h"
#include "GBitmap.h"
#include "GBrush.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GColorPaint.h"
#include "GDashedPen.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GGraphicBundle.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPaletteTable.h"
#include "GPathGraphic.h"
#include "GPcl5eTrigonometry.h"
#include "GPen.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GStartScanLine.h"
#include "GTransformAttribute.h"
#include "GoldenBytes.h"
#include "GreyPage.h"
#include "PageInterpreter.h"
#include "Pcl5eChecker.h"
#include "Pcl5eTestJob.h"
#include "TempDir.h"
#include "TplCatalogue.h"
#include "TplInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>

using namespace pcl5etest;
using drvtest::pcl5e::VectorPoint;

namespace {

using Points = GPointListGraphic::Points;

// An empty vector becomes a null pointer with a count of 0. The vector itself stays with the
// caller; the tests keep it in scope until they have finished drawing with the graphics built on
// the list.
std::unique_ptr<Points> borrow(std::vector<GPoint>& points)
{
    return std::unique_ptr<Points>(
        Points::borrow(points.empty() ? nullptr : points.data(), static_cast<std::uint32_t>(points.size())));
}

// Joins coordinates as the vector commands take them: (1,2) and (3,4) give "1,2,3,4". The comma
// goes before a point, not after it, so the list has no trailing one, and a count of 0 gives an
// empty string.
std::string pointText(const GPoint* points, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + std::to_string(points[i].x()) + "," + std::to_string(points[i].y());
    return out;
}

// A job inside its first page, in the vector language, with pen and brush
// chosen by the test.
struct ShapePage {
    Job job;
    // Offset into the job's bytes up to which next() has already handed them out.
    std::size_t mark = 0;

    // Leaves the job ready for shapes: started, on a page, in vector mode. The mark is set last,
    // past the bytes of that set-up, so the first next() returns nothing but what the test itself
    // caused.
    explicit ShapePage(const Backend& setup = Backend()) : job(setup)
    {
        job.start();
        job.page();
        job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
        mark = job.flushed().size();
    }
    GPcl5e& lang() { return job.lang(); }
    // Returns what was sent since the last call and moves the mark to the end. Tests also call it
    // and drop the result, to keep pen, brush or clip commands out of the string they compare
    // next.
    std::string next()
    {
        const std::string out = job.flushed().substr(mark);
        mark = job.bytes().size();
        return out;
    }
    // Shapes drawn through ShapePage are built with a null bundle and bring no state of their own,
    // so the no-brush and pen visited here stay in force until a test visits others. The brush
    // goes first, then a pen of width 0 with no paint given.
    void penOnly()
    {
        GNoBrush none;
        lang().visitNoBrush(&none);
        GPen pen(0, nullptr, 0);
        lang().visitPen(&pen);
    }
    // The reverse of penOnly(): no pen and a solid black brush, so that shapes are filled without
    // an edge.
    void brushOnly()
    {
        GNoPen none;
        lang().visitNoPen(&none);
        GBrush brush(new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
        lang().visitBrush(&brush);
    }
    // Closes the page and the job and checks the complete stream, including what next() has
    // already returned. It has to be the last call on the page. The report's points and rasters
    // cover the whole drawing since the job began.
    drvtest::pcl5e::Report finish()
    {
        job.endPage();
        job.end();
        return drvtest::pcl5e::checkPcl5e(job.channel().bytes(), drvtest::pcl5e::Options::bare());
    }
};

} // namespace

// Thirteen points are the start and four Bézier pieces of three points each: 1 + 4 * 3. The start
// is sent as the pen-up move and the other twelve follow BZ.
TEST(Pcl5eShape, EllipseIsThirteenPointsInTheFigureBuffer)
{
    ShapePage page;
    page.penOnly();
    page.next();
    GEllipseGraphic ellipse(GRect(0, 0, 100, 50), 0, nullptr, 0);
    EXPECT_EQ(page.lang().visitEllipseGraphic(&ellipse), 0);
    // Equal start and end points ask for the whole ellipse, here from its top centre (50,0). The
    // expected numbers come from the same trigonometry as the library's, so this test is about the
    // commands around the points and not about the curve's accuracy.
    const auto arc = GPcl5eTrigonometry::arc(GRect(0, 0, 100, 50), GPoint(50, 0), GPoint(50, 0), 0);
    ASSERT_EQ(arc.count, 13);
    EXPECT_EQ(page.next(), "PU50,0PM0PDBZ" + pointText(&arc.points[1], 12) + "PM2EP");
    EXPECT_EQ(page.lang().cursorX(), arc.points[12].x());
    EXPECT_EQ(page.lang().cursorY(), arc.points[12].y());

    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    // The checker's view of the same figure: one pen-up move to the start, then the twelve curve
    // points with the pen down.
    std::vector<VectorPoint> drawn{{50, 0, false}};
    for (int i = 1; i < 13; ++i)
        drawn.push_back(
            {arc.points[static_cast<std::size_t>(i)].x(), arc.points[static_cast<std::size_t>(i)].y(), true});
    EXPECT_EQ(report.vectorPoints, drawn);
}

TEST(Pcl5eShape, ArcsChordsAndPies)
{
    struct Case {
        const char* name;
        GPoint start, end;
        std::size_t curvePoints; // points after BZ
    };
    // The box 0,0 to 100,50 has its centre at (50,25). From (100,25) to (50,0) is a quarter turn,
    // one Bézier piece of three points. (60,25) and (90,25) both lie straight right of the centre,
    // so there is no angle between them.
    const Case cases[] = {
        {"coinciding ends: the whole ellipse", GPoint(100, 25), GPoint(100, 25), 12},
        {"a quarter", GPoint(100, 25), GPoint(50, 0), 3},
        // Two points on one ray: no piece, and no empty BZ.
        {"no piece", GPoint(60, 25), GPoint(90, 25), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePage page;
        page.penOnly();
        page.next();
        std::vector<GPoint> ends{c.start, c.end};
        auto list = borrow(ends);
        GArcGraphic arc(GRect(0, 0, 100, 50), *list, 1, nullptr, 0);
        page.lang().visitArcGraphic(&arc);
        std::string out = page.next();
        // Compares two truths: BZ must be missing exactly when the case expects no curve points. A
        // BZ without parameters would fail in the third case, and a lost curve in the other two.
        EXPECT_EQ(out.find("BZ") == std::string::npos, c.curvePoints == 0);
        EXPECT_EQ(out.find("PM"), std::string::npos); // a stroke
        GPieGraphic pie(GRect(0, 0, 100, 50), *list, 1, nullptr, 0);
        page.lang().visitPieGraphic(&pie);
        // The pie starts at the centre of the box, (50,25), before the polygon buffer opens, and
        // the position is back there at the end, whatever the angle.
        out = page.next();
        EXPECT_EQ(out.substr(0, 10), "PU50,25PM0");
        EXPECT_EQ(page.lang().cursorX(), 50);
        // Both figures are counted together, the arc with 1 + n points and the pie with 3 + n. The
        // whole ellipse gives 28, the quarter 10, and the case with no piece still has 4.
        const auto report = page.finish();
        EXPECT_TRUE(report.ok()) << report.summary();
        // Arc: PU and its curve; pie: PU centre, PD first point, curve, PD centre.
        EXPECT_EQ(report.vectorPoints.size(), 1 + c.curvePoints + 3 + c.curvePoints);
    }
}

// The fill leaves the polygon in the printer's buffer, and outlining the same polygon next needs
// just an EP. The number of PE commands shows whether the points were sent: two when they were,
// none when the buffer was used again.
TEST(Pcl5eShape, PolygonFilledThenOutlinedIsSentOnce)
{
    ShapePage page;
    page.brushOnly();
    page.next();
    std::vector<GPoint> corners{{100, 100}, {400, 120}, {250, 400}};
    auto list = borrow(corners);
    GPolygonGraphic polygon(*list, nullptr, 0); // closed: [c, a, b, c]
    page.lang().visitPolygonGraphic(&polygon);
    const std::string filled = page.next();
    EXPECT_EQ(count(filled, "PE"), 2u);
    EXPECT_EQ(count(filled, "FP0"), 1u);
    // The change from brush to pen comes between the two drawings of one polygon, and it must not
    // cost the buffered figure.
    page.penOnly();
    page.lang().visitPolygonGraphic(&polygon);
    const std::string outlined = page.next();
    EXPECT_EQ(count(outlined, "PE"), 0u);
    EXPECT_EQ(outlined.substr(outlined.size() - 2), "EP");
    // Another polygon is drawn again.
    std::vector<GPoint> other{{0, 0}, {10, 0}, {0, 10}};
    auto otherList = borrow(other);
    // With other corners the buffer holds the wrong figure, so the points have to be sent anew.
    // Reusing it here would outline the first triangle again.
    GPolygonGraphic second(*otherList, nullptr, 0);
    page.lang().visitPolygonGraphic(&second);
    EXPECT_EQ(count(page.next(), "PE"), 2u);

    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    // The figure starts at its last corner, since the closed list is [c, a, b, c]: the pen moves
    // up to c (250,400), then goes down through c, a, b, c and c once more.
    const std::vector<VectorPoint> firstFigure = {{250, 400, false}, {250, 400, true}, {100, 100, true},
                                                  {400, 120, true},  {250, 400, true}, {250, 400, true}};
    // The comparison below takes the first six points by iterator, so a shorter report has to stop
    // the test here. The points of the second polygon follow them in the report.
    ASSERT_GE(report.vectorPoints.size(), firstFigure.size());
    EXPECT_EQ(std::vector<VectorPoint>(report.vectorPoints.begin(), report.vectorPoints.begin() + 6),
              firstFigure);
}

TEST(Pcl5eShape, PolylinePointsComeBackFromTheirEncoding)
{
    ShapePage page;
    page.penOnly();
    std::vector<GPoint> points;
    std::uint32_t x = 99;
    for (int i = 0; i < 300; ++i) {
        // A fixed linear congruential sequence in unsigned arithmetic, where overflow wraps by
        // definition, so each run draws the same points.
        x = x * 1103515245u + 12345u;
        // Small steps and jumps across the page, both signs.
        const int range = i % 7 == 0 ? 9000 : 40;
        // With the range 9000, x lies between -500 and 8499 and y between -1500 and 7499; with 40,
        // x lies between 3980 and 4019. Both fit 16 bits. The shifted values are not negative as
        // int, so the remainder is not either.
        points.emplace_back(static_cast<std::int16_t>(4000 + static_cast<int>(x >> 8) % range - range / 2),
                            static_cast<std::int16_t>(3000 + static_cast<int>(x >> 16) % range - range / 2));
    }
    auto list = borrow(points);
    GPolyLineGraphic polyline(*list, nullptr, 0); // the first point is its start
    page.lang().visitPolyLineGraphic(&polyline);
    std::vector<GPoint> more{{10, 10}, {-20, 7000}};
    auto moreList = borrow(more);
    // This graphic carries on from where the polyline ended: it has no start of its own, so both
    // its points are drawn with the pen down.
    GPolyLineToGraphic onward(*moreList, nullptr, 0);
    page.lang().visitPolyLineToGraphic(&onward);
    EXPECT_EQ(page.lang().cursorX(), -20);

    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    // Only the very first point is a pen-up move. The relative, encoded steps must add up to the
    // absolute points again, over all 300 of them and the two that follow.
    std::vector<VectorPoint> expected;
    for (std::size_t i = 0; i < points.size(); ++i)
        expected.push_back({points[i].x(), points[i].y(), i != 0});
    for (const GPoint& p : more)
        expected.push_back({p.x(), p.y(), true});
    EXPECT_EQ(report.vectorPoints, expected);
}

// Point lists are written without running a template per point: their
// bytes must be the point templates' own, for the widest numbers and steps
// and for lists longer than one write.
TEST(Pcl5eShape, PointListsAreThePointTemplatesBytes)
{
    // The widest values, then each number of digits from both sides.
    std::vector<GPoint> points{{-32768, 32767}, {32767, -32768}, {0, 0},      {-1, 1},       {1, -1},
                               {-32768, -32768}, {9, 10},        {99, 100},   {999, 1000},   {9999, 10000},
                               {-9, -10},        {-99, -100},    {-999, -1000}, {-9999, -10000}, {405, 7060}};
    // Filled up to 301 points, which suits both shapes: a polyline of one start and 300 steps, and
    // a Bézier of one start and 100 pieces of three points.
    std::uint32_t x = 7;
    while (points.size() < 301) {
        x = x * 1103515245u + 12345u;
        points.emplace_back(static_cast<std::int16_t>(x >> 16), static_cast<std::int16_t>(x >> 8));
    }
    // Runs one point template through the interpreter and returns its bytes, as the reference for
    // the faster writing. The arguments are 32 bits wide because a step can be wider than a
    // coordinate: from -32768 to 32767 is 65535.
    const auto run = [](Tpl id, std::int32_t a, std::int32_t b) {
        TplInterpreter t;
        tplInit(&t);
        t.templateText = tplText(id);
        t.variables[0] = a;
        t.variables[1] = b;
        std::uint8_t out[64];
        const std::int32_t n = tplRunToBuffer(&t, out, sizeof out);
        return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    };
    // A polyline's first point is its start; the steps lead from it.
    std::string steps, pairs;
    // Starts at 1 because point 0 is the start and is not part of either list. The last point uses
    // its own template, since a list ends differently from the way it goes on: the pairs, for one,
    // have no comma after the last.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const bool last = i + 1 == points.size();
        steps += run(last ? Tpl::encodedPointEnd : Tpl::encodedPoint, points[i].x() - points[i - 1].x(),
                     points[i].y() - points[i - 1].y());
        pairs += run(last ? Tpl::pointPair : Tpl::pointPairComma, points[i].x(), points[i].y());
    }
    // Keeps the test from shrinking unnoticed to a list too short to be written in several parts.
    ASSERT_GT(pairs.size(), 2000u);

    ShapePage page;
    page.penOnly();
    page.next();
    auto list = borrow(points);
    GPolyLineGraphic polyline(*list, nullptr, 0);
    page.lang().visitPolyLineGraphic(&polyline);
    // The polyline's output has other commands ahead of PE, so its steps are searched for as one
    // unbroken run. The Bézier's output is compared whole.
    EXPECT_NE(page.next().find("PE" + steps), std::string::npos);
    GPolyBezierGraphic bezier(*list, nullptr, 0);
    page.lang().visitPolyBezierGraphic(&bezier);
    EXPECT_EQ(page.next(), "PU-32768,32767PDBZ" + pairs);
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
}

// The points of the polygon set a brush-only rectangle under a path clip
// is filled as (from the pen-up move before PM0 to PM2).
std::vector<GPoint> polygonPoints(const std::string& out)
{
    std::vector<GPoint> points;
    // Only the first polygon set in the output is read, and output without one gives an empty
    // list.
    const std::size_t open = out.find("PM0");
    if (open == std::string::npos)
        return points;
    // Searches backwards from PM0 for the pen-up move, because the first ring's start is sent
    // before the buffer opens. The text stops short of PM2, so that command's digit is not taken
    // for a coordinate.
    const std::size_t from = out.rfind("PU", open);
    std::string text = out.substr(from, out.find("PM2", open) - from);
    // The polygon-mode numbers are no points.
    for (const char* mode : {"PM0", "PM1"})
        for (std::size_t m = text.find(mode); m != std::string::npos; m = text.find(mode))
            text.erase(m, 3);
    // Picks out the numbers one by one and skips letters and commas between them.
    // "PU100,450PD90,460" gives 100, 450, 90, 460, which are the points (100,450) and (90,460). A
    // minus sign belongs to its number.
    std::size_t at = 0;
    const std::size_t end = text.size();
    std::vector<int> numbers;
    while (at < end) {
        const std::size_t digit = text.find_first_of("-0123456789", at);
        if (digit == std::string::npos || digit >= end)
            break;
        std::size_t used = 0;
        numbers.push_back(std::stoi(text.substr(digit), &used));
        at = digit + used;
    }
    // Takes the numbers in pairs; an odd one at the end would be left out rather than read past
    // the list.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        points.emplace_back(static_cast<std::int16_t>(numbers[i]), static_cast<std::int16_t>(numbers[i + 1]));
    return points;
}

TEST(Pcl5eShape, APathClipCutsEveryShapeToItsOutline)
{
    // The vector language clips to one window. Under an ellipse a filled
    // rectangle is the ellipse's outline cut to it, a stroke the outline of
    // its pen cut the same way; under a pie the pie's; keeping the outside,
    // the rectangle with the ellipse cut out (even-odd).
    ShapePage page;
    auto* path = new GPathGraphic(nullptr, 0);
    path->append(new GEllipseGraphic(GRect(100, 300, 400, 600), 0, nullptr, 0));
    // The 0 after the path keeps what is inside it; the last part of this test passes 1 there to
    // keep the outside.
    GClipToPath clip(path, 0, 0, 0);
    page.lang().visitClipToPath(&clip);
    page.brushOnly();
    GRectangleGraphic rectangle(GRect(0, 0, 1000, 1000), nullptr, 0);
    page.lang().visitRectangleGraphic(&rectangle);
    const std::string inside = page.next();
    // An RR would be the plain rectangle, filled without regard to the ellipse. The cut shape has
    // to come as a filled polygon instead.
    EXPECT_EQ(inside.find("RR"), std::string::npos) << inside;
    EXPECT_NE(inside.find("PM2FP0"), std::string::npos) << inside;
    // The ellipse fills the box 100,300 to 400,600, so its centre is (250,450) and both radii are
    // 150. The slack applies to the squared distance: 0.03 allows about 1.5 percent of the radius,
    // a little over two units, for rounding and flattening.
    const auto onEllipse = [](const GPoint& p, double slack) {
        const double dx = (p.x() - 250) / 150.0, dy = (p.y() - 450) / 150.0;
        return std::abs(dx * dx + dy * dy - 1.0) <= slack;
    };
    const std::vector<GPoint> whole = polygonPoints(inside);
    // Without this the loop below would pass on an empty list. The count also shows that the curve
    // was really followed and not reduced to a few corners.
    ASSERT_GT(whole.size(), 32u) << inside;
    for (const GPoint& p : whole)
        EXPECT_TRUE(onEllipse(p, 0.03)) << p.x() << "," << p.y();

    // The left half of the rectangle keeps the left half of the ellipse.
    GRectangleGraphic left(GRect(0, 0, 250, 1000), nullptr, 0);
    page.lang().visitRectangleGraphic(&left);
    const std::vector<GPoint> half = polygonPoints(page.next());
    ASSERT_GT(half.size(), 16u);
    for (const GPoint& p : half)
        EXPECT_LE(p.x(), 250) << p.x() << "," << p.y();

    // A line across is its pen's outline within the ellipse, filled.
    page.penOnly();
    std::vector<GPoint> across{{0, 450}, {1000, 450}};
    auto acrossList = borrow(across);
    GPolyLineGraphic line(*acrossList, nullptr, 0);
    page.lang().visitPolyLineGraphic(&line);
    const std::string stroke = page.next();
    EXPECT_NE(stroke.find("FP0"), std::string::npos) << stroke;
    // The line at y 450 crosses the ellipse at x 100 and 400, so the outline may reach one unit
    // beyond these, and one unit to either side of the line.
    for (const GPoint& p : polygonPoints(stroke)) {
        EXPECT_GE(p.x(), 99) << p.x();
        EXPECT_LE(p.x(), 401) << p.x();
        EXPECT_NEAR(p.y(), 450, 1) << p.y();
    }

    // A pie's outline is cut as exactly.
    page.brushOnly();
    auto* piePath = new GPathGraphic(nullptr, 0);
    // The ends lie right of the centre and above it, so the pie's straight sides run along y 450
    // and x 250. The check below therefore takes points on those two lines as well as points on
    // the curve.
    std::vector<GPoint> ends{{400, 450}, {250, 300}};
    auto endList = borrow(ends);
    piePath->append(new GPieGraphic(GRect(100, 300, 400, 600), *endList, 0, nullptr, 0));
    GClipToPath pieClip(piePath, 0, 0, 0);
    page.lang().visitClipToPath(&pieClip);
    page.lang().visitRectangleGraphic(&rectangle);
    const std::vector<GPoint> pie = polygonPoints(page.next());
    ASSERT_GT(pie.size(), 8u);
    for (const GPoint& p : pie) {
        EXPECT_TRUE(onEllipse(p, 0.03) || p.x() == 250 || p.y() == 450) << p.x() << "," << p.y();
    }

    // Keeping the outside: the rectangle's ring and the ellipse's.
    auto* holePath = new GPathGraphic(nullptr, 0);
    holePath->append(new GEllipseGraphic(GRect(100, 300, 400, 600), 0, nullptr, 0));
    GClipToPath outside(holePath, 1, 0, 0);
    page.lang().visitClipToPath(&outside);
    page.lang().visitRectangleGraphic(&rectangle);
    const std::string out = page.next();
    // One PM1 means two rings in one polygon set, and the even-odd fill leaves the inner one open.
    // Two separate fills would paint the hole over.
    EXPECT_EQ(count(out, "PM1"), 1u) << out;
    std::vector<GPoint> corners;
    std::size_t curve = 0;
    for (const GPoint& p : polygonPoints(out)) {
        // A ring comes back to its start, so one corner can turn up twice; it is counted once.
        // Points that are neither a corner of the rectangle nor on the ellipse are reported as
        // failures.
        if ((p.x() == 0 || p.x() == 1000) && (p.y() == 0 || p.y() == 1000)) {
            if (std::find(corners.begin(), corners.end(), p) == corners.end())
                corners.push_back(p);
        } else if (onEllipse(p, 0.03))
            ++curve;
        else
            ADD_FAILURE() << p.x() << "," << p.y();
    }
    EXPECT_EQ(corners.size(), 4u);
    EXPECT_GT(curve, 32u);
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
}

TEST(Pcl5eShape, BrushOnlyRectangleUnderAClipResetsTheWindowOnce)
{
    ShapePage page;
    // The clip from 100,100 to 200,200 is sent as IW99,99,200,200, with the window's upper left
    // one unit further out than the rectangle's.
    GClipToSingleRectangle clip(GRect(100, 100, 200, 200), 0, 1, 0);
    page.lang().visitClipToSingleRectangle(&clip);
    page.penOnly();
    std::vector<GPoint> line{{120, 120}, {150, 150}};
    auto lineList = borrow(line);
    GPolyLineGraphic polyline(*lineList, nullptr, 0);
    page.lang().visitPolyLineGraphic(&polyline);
    EXPECT_NE(page.next().find("IW99,99,200,200"), std::string::npos);

    page.brushOnly();
    GRectangleGraphic rectangle(GRect(50, 50, 150, 150), nullptr, 0);
    page.lang().visitRectangleGraphic(&rectangle);
    // The rectangle 50 to 150 and the clip 100 to 200 share 100 to 150, hence the move to 100,100
    // and the size 50,50. The bare IW takes the window away, as the cut is already made in the
    // numbers. The position kept afterwards is the uncut rectangle's corner, 50.
    const std::string out = page.next();
    EXPECT_EQ(out.substr(out.size() - 18), "IWPU100,100RR50,50");
    EXPECT_EQ(page.lang().cursorX(), 50);
    // The next shape sends the clip window again.
    page.lang().visitPolyLineGraphic(&polyline);
    EXPECT_EQ(page.next().substr(0, 15), "IW99,99,200,200");
    // An empty rectangle draws nothing and leaves the position.
    GRectangleGraphic empty(GRect(70, 80, 70, 300), nullptr, 0);
    // Left and right are both 70, so the width is 0. The position remains 150, the end of the line
    // drawn before.
    page.lang().visitRectangleGraphic(&empty);
    EXPECT_EQ(page.next(), "");
    EXPECT_EQ(page.lang().cursorX(), 150);
    EXPECT_TRUE(page.finish().ok());
}

TEST(Pcl5eShape, RectangleUnderSeveralClipRectanglesFillsItsPartOfEach)
{
    ShapePage page;
    page.brushOnly();
    auto* state = dynamic_cast<GAttributeComposite*>(page.lang().stateFor(SettingKey::graphicState));
    ASSERT_NE(state, nullptr);
    auto* clip =
        new GClipToRectangle(std::vector<GRect>{GRect(0, 0, 100, 100), GRect(200, 0, 300, 100)}, 0, 1, 0);
    // The clip is put into the graphic state as well as visited, so that the state and the
    // back-end agree on it while the shapes are drawn.
    state->append(clip);
    page.lang().visitClipToRectangle(clip);
    page.next();
    // From x 50 to 250 the rectangle crosses the gap between the clips: 50 to 100 and 200 to 250
    // remain, both from y 20 to 40.
    GRectangleGraphic rectangle(GRect(50, 20, 250, 40), nullptr, 0);
    page.lang().visitRectangleGraphic(&rectangle);
    // One polygon set of the two parts.
    const std::string out = page.next();
    EXPECT_EQ(count(out, "PM1"), 1u) << out;
    std::vector<GPoint> points = polygonPoints(out);
    // Sorting makes the comparison independent of the corner a ring starts at and its direction.
    // It also brings equal points together, which std::unique needs, as it removes only
    // neighbours.
    std::sort(points.begin(), points.end(), [](const GPoint& a, const GPoint& b) {
        return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
    });
    points.erase(std::unique(points.begin(), points.end()), points.end()); // each ring closes on its start
    const std::vector<GPoint> parts{{50, 20},  {50, 40},  {100, 20}, {100, 40},
                                    {200, 20}, {200, 40}, {250, 20}, {250, 40}};
    EXPECT_EQ(points, parts);
    // With a pen its stroke is cut the same way.
    page.penOnly();
    page.lang().visitRectangleGraphic(&rectangle);
    for (const GPoint& p : polygonPoints(page.next()))
        EXPECT_TRUE(p.x() <= 100 || p.x() >= 200) << p.x();
    EXPECT_TRUE(page.finish().ok());
}

TEST(Pcl5eShape, ScanLineRunsAreCutToTheClipAndNeverDivideByZero)
{
    ShapePage page;
    page.brushOnly();
    GStartScanLine start(nullptr, 0);
    page.lang().visitStartScanLine(&start);
    EXPECT_EQ(page.lang().isInScanLines(), 1);
    page.next();
    // The first point gives the row, y 10, and the others are runs from x to y: 5 to 20 is 15
    // wide, 30 to 31 is 1 wide, and 40 to 40 is empty and sends nothing.
    std::vector<GPoint> row{{0, 10}, {5, 20}, {30, 31}, {40, 40}};
    auto list = borrow(row);
    GScanLineGraphic line(*list, nullptr, 0);
    page.lang().visitScanLineGraphic(&line);
    EXPECT_EQ(page.next(), "TR0PU5,10RR15,1.9PU30,10RR1,1.9"); // solid brushes draw opaque

    // The clip from x 10 to 35 shortens the first run to 10 to 20 and leaves the second alone. Row
    // 10 lies on the clip's bottom edge and is still drawn; row 11, tried next, is not.
    GClipToSingleRectangle clip(GRect(10, 0, 35, 10), 0, 1, 0);
    page.lang().visitClipToSingleRectangle(&clip);
    page.lang().visitScanLineGraphic(&line);
    EXPECT_EQ(page.next(), "PU10,10RR10,1.9PU30,10RR1,1.9");
    std::vector<GPoint> below{{0, 11}, {5, 20}};
    auto belowList = borrow(below);
    GScanLineGraphic outside(*belowList, nullptr, 0);
    page.lang().visitScanLineGraphic(&outside);
    EXPECT_EQ(page.next(), "");

    // A page scale of 1/250: the run height is 190 dots, not a division by 0.
    GClipToPage whole;
    page.lang().visitClipToPage(&whole);
    GTransformAttribute transform(0, GPoint(0, 0), GScaleFactors(0.004f, 0.004f));
    page.lang().visitTransformAttribute(&transform);
    // Drops what the clip and the transform sent, so the search below sees the scan line alone.
    // The clip was lifted first, which gives the run its full width of 15 again.
    page.next();
    page.lang().visitScanLineGraphic(&line);
    EXPECT_NE(page.next().find("RR15,190.0"), std::string::npos);
    GEndScanLine end(nullptr, 0);
    page.lang().visitEndScanLine(&end);
    EXPECT_EQ(page.lang().isInScanLines(), 0);
    EXPECT_TRUE(page.finish().ok());
}

TEST(Pcl5eShape, ClosedPathIsOneFigure)
{
    ShapePage page;
    page.penOnly();
    page.next();
    GPathGraphic path(nullptr, 0);
    std::vector<GPoint> first{{0, 0}, {100, 0}, {100, 100}};
    std::vector<GPoint> second{{200, 200}, {300, 200}, {300, 300}};
    auto a = borrow(first);
    auto b = borrow(second);
    auto* one = new GPolyLineGraphic(*a, nullptr, 0);
    auto* two = new GPolyLineGraphic(*b, nullptr, 0);
    one->ownData();
    two->ownData();
    path.append(one);
    path.append(two);
    // Closing makes the path one polygon figure: both lines go into the same buffer, separated by
    // PM1, and are edged together by a single EP after PM2.
    path.close();
    page.lang().visitPathGraphic(&path);
    const std::string out = page.next();
    EXPECT_EQ(count(out, "PM0"), 1u);
    EXPECT_EQ(count(out, "PM1"), 1u);
    EXPECT_EQ(out.substr(out.size() - 5), "PM2EP");
    // An empty closed path opens no buffer.
    GPathGraphic empty(nullptr, 0);
    empty.close();
    page.lang().visitPathGraphic(&empty);
    EXPECT_EQ(page.next(), "");
    EXPECT_TRUE(page.finish().ok());
}

TEST(Pcl5eShape, RoundedRectangleAndBezier)
{
    ShapePage page;
    page.penOnly();
    page.next();
    // The corner point is the full width and height of the corner ellipse, so 20,20 means a radius
    // of 10: the top edge runs from x 10 to 90, and the arc that follows turns 90 degrees about
    // (90,10).
    std::vector<GPoint> corner{{20, 20}};
    auto list = borrow(corner);
    GRoundedRectangleGraphic round(GRect(0, 0, 100, 50), *list, nullptr, 0);
    page.lang().visitRoundedRectangleGraphic(&round);
    EXPECT_EQ(page.next(),
              "PU10,0PM0PD90,0AA90,10,90PD100,40AA90,40,90PD10,50AA10,40,90PD0,10AA10,10,90PD90,0PM2EP");
    // Seven points are a start and two Bézier pieces of three. The start goes into the PU move and
    // the other six after BZ.
    std::vector<GPoint> curve{{0, 0}, {10, 0}, {20, 10}, {20, 20}, {20, 30}, {10, 40}, {0, 40}};
    auto curveList = borrow(curve);
    GPolyBezierGraphic bezier(*curveList, nullptr, 0);
    page.lang().visitPolyBezierGraphic(&bezier);
    EXPECT_EQ(page.next(), "PU0,0PDBZ10,0,20,10,20,20,20,30,10,40,0,40");
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
}

TEST(Pcl5eShape, RasterUnderEachRectangleOfTheClip)
{
    ShapePage page;
    GBitmapDescription d;
    d.ownsBits = 1;
    // A row of 32 one-bit pixels takes 4 bytes, and there are 20 rows.
    d.byteSize = 4 * 20;
    d.bits = new std::uint8_t[d.byteSize];
    std::fill(d.bits, d.bits + d.byteSize, 0xA5);
    d.bounds = GRect(0, 0, 32, 20);
    d.bitsPerPixel = 1;
    const GBitmap bitmap(d);
    GRasterGraphic image(bitmap, nullptr, GRect(0, 0, 32, 20), GRect(300, 300, 332, 320), GBitmap());
    EXPECT_EQ(page.lang().visitRasterGraphic(&image), 0);
    auto* state = dynamic_cast<GAttributeComposite*>(page.lang().stateFor(SettingKey::graphicState));
    ASSERT_NE(state, nullptr);
    // The image covers 300,300 to 332,320. The first rectangle takes 10 by 20 of it; the second
    // reaches to x 340, past the image, and so takes 12 by 10.
    auto* clip = new GClipToRectangle(
        std::vector<GRect>{GRect(300, 300, 310, 320), GRect(320, 300, 340, 310)}, 0, 1, 0);
    state->append(clip);
    page.lang().visitClipToRectangle(clip);
    EXPECT_EQ(page.lang().visitRasterGraphic(&image), 0);
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    // One raster from the drawing without a clip and two from the drawing under the clip. Those
    // two come in the reverse of the clip's order, the second rectangle's part first.
    ASSERT_EQ(report.rasters.size(), 3u);
    EXPECT_EQ(report.rasters[0].width, 32);
    EXPECT_EQ(report.rasters[0].rows.size(), 20u);
    // Each rectangle's part of the image (the second cut at the image's edge).
    EXPECT_EQ(report.rasters[1].width, 12);
    EXPECT_EQ(report.rasters[1].rows.size(), 10u);
    EXPECT_EQ(report.rasters[2].width, 10);
    EXPECT_EQ(report.rasters[2].rows.size(), 20u);
}

namespace {

GBitmap checkerBitmap(std::int16_t w, std::int16_t h, std::uint8_t bpp, GPaletteTable* palette)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    // Rows are rounded up to whole bytes with no further padding: 100 pixels of 1 bit take 13
    // bytes, and 16 pixels of 4 bits take 8.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * bpp + 7) / 8;
    d.byteSize = rowBytes * static_cast<std::uint32_t>(h);
    d.bits = new std::uint8_t[d.byteSize];
    // The rows 0, 3, 6 and so on repeat a single byte, while the others change from byte to byte,
    // so the raster has both even and uneven rows. Byte 13 in rows of 13 bytes, for example, is 13
    // * 37 + 5 = 486, stored as 230.
    for (std::uint32_t i = 0; i < d.byteSize; ++i)
        d.bits[i] = static_cast<std::uint8_t>((i / rowBytes) % 3 == 0 ? 0x0F : i * 37 + 5);
    d.bounds = GRect(0, 0, w, h);
    d.bitsPerPixel = bpp;
    d.channelOrder = 1;
    d.palette = palette;
    return GBitmap(d);
}

// Checks the bytes before comparing them with the golden, so a golden made from a stream the
// checker rejects cannot pass. Both are EXPECTs, and one failure does not hide the other. The dump
// function lets the comparison work on readable commands.
void expectGolden(const std::string& name, const std::string& bytes)
{
    const drvtest::Bytes data = drvtest::toBytes(bytes);
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(data, drvtest::pcl5e::Options::bare()));
    EXPECT_TRUE(drvtest::matchesGoldenFile(
        "core/pcl5e/tests/golden/" + name + ".prn", data,
        [](std::span<const std::uint8_t> b) { return drvtest::pcl5e::dumpPcl5e(b); }));
}

} // namespace

// One page of the edge cases in each colour mode, kept as goldens the
// checker accepts.
TEST(Pcl5eShape, EdgeCasePagesMatchTheirGoldens)
{
    // The same drawing is made twice, with setting 296 at 3 for the black and white golden and at
    // 0 for the colour one. Any change to the calls below changes both files.
    for (const std::int16_t mode : {3, 0}) {
        const std::string name = mode == 3 ? "edge-cases.bw" : "edge-cases.colour";
        SCOPED_TRACE(name);
        Job job(Backend().dither(4));
        job.lang().setColorCapability(1);
        job.start({{296, mode}});
        job.page();
        GPcl5e& lang = job.lang();
        // Pen width 0 once, a dashed pen, then solid once.
        GPen thin(0, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
        lang.visitPen(&thin);
        lang.visitPen(&thin);
        auto* dashes = new std::int16_t[2]{12, 6};
        GDashedPen dashed(dashes, 2, 0, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0, 0);
        lang.visitDashedPen(&dashed);
        lang.visitPen(&thin);
        // A grey-filled ellipse, edged.
        GBrush grey(new GColorPaint(new GRGBColor(128, 128, 128, 0)), 0);
        lang.visitBrush(&grey);
        GEllipseGraphic ellipse(GRect(0, 0, 100, 50), 0, nullptr, 0);
        lang.visitEllipseGraphic(&ellipse);
        // A polygon filled, then outlined.
        GNoPen noPen;
        lang.visitNoPen(&noPen);
        std::vector<GPoint> corners{{100, 100}, {400, 120}, {250, 400}};
        auto list = borrow(corners);
        GPolygonGraphic polygon(*list, nullptr, 0);
        lang.visitPolygonGraphic(&polygon);
        GNoBrush noBrush;
        lang.visitNoBrush(&noBrush);
        lang.visitPen(&thin);
        lang.visitPolygonGraphic(&polygon);
        // A brush-only rectangle under a clip, after a stroke sent the window.
        GClipToSingleRectangle clip(GRect(100, 100, 200, 200), 0, 1, 0);
        lang.visitClipToSingleRectangle(&clip);
        lang.visitPolygonGraphic(&polygon);
        lang.visitNoPen(&noPen);
        lang.visitBrush(&grey);
        GRectangleGraphic rectangle(GRect(50, 50, 150, 150), nullptr, 0);
        lang.visitRectangleGraphic(&rectangle);
        GClipToPage page;
        lang.visitClipToPage(&page);
        // Images: a 1-bit 100 x 50 and a 4-bit one of six colours, twice its size.
        lang.writeRaster(checkerBitmap(100, 50, 1, nullptr), nullptr, GRect(0, 0, 100, 50),
                         GRect(600, 600, 700, 650), 0, 0, 0);
        // The colours are destroyed as soon as the palette has been built from them, before an
        // image uses it, so the palette cannot lean on these objects.
        RWTPtrOrderedVector<GColor> colours;
        for (const auto& c : std::vector<std::array<std::uint8_t, 3>>{
                 {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {10, 20, 30}})
            colours.append(new GRGBColor(c[0], c[1], c[2], 0));
        auto* palette = new GPaletteTable(colours);
        colours.clearAndDestroy();
        const GBitmap indexed = checkerBitmap(16, 8, 4, palette);
        lang.writeRaster(indexed, nullptr, GRect(0, 0, 16, 8), GRect(800, 800, 832, 816), 0, 0, 0);
        // The same image and palette again, 100 units to the right, so the golden also shows what
        // a repeated indexed image sends.
        lang.writeRaster(indexed, nullptr, GRect(0, 0, 16, 8), GRect(900, 800, 932, 816), 0, 0, 0);
        job.endPage();
        job.end();
        expectGolden(name, job.bytes());
    }
}

// Drawing commands played as a job plays them: the back-end takes the
// graphic state each command carries (pen, brush, clip) before drawing it.
TEST(Pcl5eShape, CommandsCarryTheirGraphicState)
{
    Job job;
    job.start();
    job.page();
    // Taken after the page start, so the search for pen and clip commands cannot be satisfied by
    // what the page set-up sent.
    const std::size_t mark = job.flushed().size();
    auto* bundle = new GGraphicBundle();
    bundle->setPen(new GPen(10, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0));
    bundle->setBrush(new GNoBrush());
    bundle->setClip(new GClipToSingleRectangle(GRect(0, 0, 2000, 2000), 0, 1, 0));
    std::vector<GPoint> points{{10, 10}, {20, 10}, {20, 30}};
    auto list = borrow(points);
    auto* line = new GPolyLineGraphic(*list, bundle, 0);
    line->ownData();
    EXPECT_EQ(job.play(line), 0);
    const std::string out = job.flushed().substr(mark);
    EXPECT_NE(out.find("PW0.459"), std::string::npos) << out;
    EXPECT_NE(out.find("IW-1,-1,2000,2000"), std::string::npos) << out;
    EXPECT_NE(out.find("PE=<"), std::string::npos);
    job.endPage();
    job.end();
    const auto report = drvtest::pcl5e::checkPcl5e(job.channel().bytes(), drvtest::pcl5e::Options::bare());
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.vectorPoints,
              (std::vector<VectorPoint>{{10, 10, false}, {20, 10, true}, {20, 30, true}}));
}

// The page start forgets what the printer was sent of pen and brush: a
// page whose first drawing keeps the state the page before ended with
// still draws in it, in black and white (shades, screened pens) and in
// colour (pen and brush colours, the pen's under the render mode the
// page's vector set-up leaves).
TEST(Pcl5eShape, EachPagesFirstDrawingTakesItsOwnPenAndBrush)
{
    // Each call builds a new command with its own state, because the same drawing is played once
    // on each of the two pages.
    const auto greyBox = [] {
        auto* state = new GGraphicBundle();
        state->setPen(new GNoPen());
        state->setBrush(new GBrush(new GColorPaint(new GRGBColor(60, 60, 60, 0)), SettingKey::brush));
        return new GRectangleGraphic(GRect(300, 300, 1500, 700), state, 0);
    };
    const auto outlinedBox = [] {
        auto* state = new GGraphicBundle();
        state->setPen(new GPen(30, new GColorPaint(new GRGBColor(60, 60, 60, 0)), 0));
        state->setBrush(new GNoBrush());
        return new GRectangleGraphic(GRect(300, 300, 1500, 700), state, 0);
    };
    struct Case {
        const char* label;
        bool colour;
        std::function<GCommand*()> drawing;
        const char* before; // the state, right before
        const char* what;   // what draws in it
    };
    const Case cases[] = {
        {"grey brush, black and white", false, greyBox, "FT10,76CF2", "PU300,300RR"},
        {"grey brush, colour", true, greyBox, "PC2,60,60,60", "PU300,300RR"},
        {"wide grey pen, black and white", false, outlinedBox, "SV1,76PW1.292", "PE=<"},
        {"wide grey pen, colour", true, outlinedBox, "PC1,60,60,60PW1.292", "PE=<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Job job;
        // Without a value for setting 296 the job prints in black and white; the colour cases add
        // it as 0 before the job starts.
        GState* settings = documentState({});
        if (c.colour)
            settings->append(new GValueAttribute(0, 296));
        job.startWith(settings);
        // The second page is the one at stake. It asks for exactly the pen and brush that the
        // first page ended with, so a back-end that still took them as sent would leave them out.
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE(page);
            job.page();
            const std::size_t mark = job.flushed().size();
            EXPECT_EQ(job.play(c.drawing()), 0);
            const std::string out = job.flushed().substr(mark);
            const std::size_t drawn = out.find(c.what);
            // Searches backwards from the drawing command for the nearest matching state. If the
            // drawing itself is missing, the state counts as missing too, and one branch reports
            // both.
            const std::size_t state = drawn == std::string::npos ? drawn : out.rfind(c.before, drawn);
            if (state == std::string::npos) {
                ADD_FAILURE() << "not drawn in its own state: " << out;
            } else {
                // Nothing sets another fill, pen or width in between.
                const std::size_t after = state + std::strlen(c.before);
                // Finding the state somewhere before the drawing is not enough, as a later FT, PC,
                // SV or PW could have replaced it, so the text between the two must hold none of
                // these.
                const std::string between = out.substr(after, drawn - after);
                for (const char* other : {"FT", "PC", "SV", "PW"})
                    EXPECT_EQ(between.find(other), std::string::npos) << out;
            }
            job.endPage();
        }
        job.end();
        const auto report =
            drvtest::pcl5e::checkPcl5e(job.channel().bytes(), drvtest::pcl5e::Options::bare());
        EXPECT_TRUE(report.ok()) << report.summary();
        // Read back, the second page prints as the first.
        using drvtest::PageInterpreter;
        bool mustFail = false;
        // An empty reason means that the interpreter can be used. Otherwise mustFail decides
        // whether its absence fails the test, and the loop goes on to the next case, whose byte
        // checks still run.
        if (const std::string why = PageInterpreter::unavailable(PageInterpreter::Language::pcl5e, mustFail);
            !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            continue;
        }
        drvtest::TempDir dir("pcl5e-first-drawing");
        const std::string file = dir / "pages.pcl";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the interpreter opens it on the next line.
        std::ofstream(file, std::ios::binary) << job.bytes();
        const PageInterpreter::Rendering r =
            PageInterpreter::render(PageInterpreter::Language::pcl5e, file, 75);
        EXPECT_TRUE(r.error.empty() && r.complaints.empty()) << r.error << "\n" << r.output;
        ASSERT_EQ(r.pages.size(), 2u);
        // Two blank pages would also be equal, so the first has to show some ink before the
        // comparison means anything. The difference must then be exactly 0, as both pages hold the
        // same drawing.
        EXPECT_GT(r.pages[0].inkFraction(), 0.001);
        EXPECT_EQ(drvtest::GreyPage::inkDifference(r.pages[0], r.pages[1]), 0.0);
    }
}
