// The back-end's drawing as operator text: graphic attributes and their
// suppression, the page transform, paths, images, patterns, palettes and
// raster operations.

#include "GArcGraphic.h"
#include "GBrush.h"
#include "GCap.h"
#include "GChordGraphic.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GColorMap.h"
#include "GColorPaint.h"
#include "GDashedPen.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GEnumAttribute.h"
#include "GFillMode.h"
#include "GGraphicBundle.h"
#include "GGrayColor.h"
#include "GHalftone.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPageStart.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScaleFactors.h"
#include "GScanLineGraphic.h"
#include "GStartScanLine.h"
#include "GState.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GoldenBytes.h"
#include "PsDrawingSupport.h"
#include "TestBitmaps.h"
#include "TestPlatformFactory.h"

#include <functional>
#include <sstream>

using pstest::bitmapOf;
using pstest::countOf;
using pstest::DrawingJob;
using pstest::filled;
using pstest::PsPrinter;
using pstest::Setting;

namespace {

class PostScriptDrawing : public ::testing::Test {
protected:
    drvtest::TestPlatformFactory platform_;
};

// The new paint is not freed here. Callers hand it straight to the pen or brush they build.
GColorPaint* rgbPaint(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return new GColorPaint(new GRGBColor(r, g, b, 255));
}

GDashedPen* dashedPen(std::vector<std::int16_t> lengths, std::int16_t width)
{
    // An empty list still allocates one element, so the pen gets a real array, while the count
    // passed beside it stays 0.
    auto* dashes = new std::int16_t[std::max<std::size_t>(lengths.size(), 1)];
    std::copy(lengths.begin(), lengths.end(), dashes);
    return new GDashedPen(dashes, static_cast<std::uint32_t>(lengths.size()), width, nullptr, 3, 0);
}

// Each attribute is sent straight to the back-end with accept, which writes it outright. The
// comparison with what the printer already has belongs to play and is tested separately.
TEST_F(PostScriptDrawing, AttributesInGreyOutput)
{
    struct Case {
        const char* what;
        std::function<GAttribute*()> make;
        std::string expected;
    };
    const std::vector<GRect> twoRectangles = {GRect(10, 20, 110, 70), GRect(0, 0, 5, 5)};
    // Expected numbers come from short sums. Red 255 at 30 percent is 76.5 and goes out as 76;
    // (10, 200, 30) gives 3 + 118 + 3.3, so 124. The rectangle (10, 20, 110, 70) goes out as width
    // 100, height 50, then its corner 10 20. Of a raster operation the low byte is written, 0xCC
    // as 204, and the high byte decides between 1 Z and 0 Z.
    const Case cases[] = {
        {"solid pen, colour as grey, pen in the RGB space",
         [] { return new GPen(5, rgbPaint(255, 0, 0), 0); }, "[]W\r\n5 V\r\n1 AK\r\n76 J\r\n"},
        {"pen without paint", [] { return new GPen(2, nullptr, 0); }, "[]W\r\n2 V\r\n"},
        {"dashes, offset dropped",
         [] {
             // A zero between positive lengths is kept. Only a list of zeros, or one with a
             // negative length, falls back to the solid "[]", as the next two cases show.
             return dashedPen({10, 0, 5}, 2);
         },
         "[10 0 5 ]W\r\n2 V\r\n"},
        {"dashes all zero stroke solid",
         [] {
             return dashedPen({0, 0}, 1);
         },
         "[]W\r\n1 V\r\n"},
        {"negative dash strokes solid",
         [] {
             return dashedPen({5, -1}, 1);
         },
         "[]W\r\n1 V\r\n"},
        {"no pen", [] { return new GNoPen(0u); }, "I\r\n"},
        {"grey brush in the grey space",
         [] { return new GBrush(new GColorPaint(new GGrayColor(128, 255)), 0); }, "0 AK\r\n128 F\r\n"},
        {"brush colour weighted 30/59/11", [] { return new GBrush(rgbPaint(10, 200, 30), 0); },
         "0 AK\r\n124 F\r\n"},
        {"brush without colour", [] { return new GBrush(new GColorPaint(), 0); }, ""},
        {"no brush", [] { return new GNoBrush(0u); }, "E\r\n"},
        {"cap round", [] { return new GCap(0, 0); }, "1 AH\r\n"},
        {"cap square", [] { return new GCap(1, 0); }, "2 AH\r\n"},
        {"cap flat", [] { return new GCap(2, 0); }, "0 AH\r\n"},
        {"cap unknown", [] { return new GCap(7, 0); }, ""},
        {"join round", [] { return new GJoint(1, 0); }, "1 AI\r\n"},
        {"join bevel", [] { return new GJoint(2, 0); }, "2 AI\r\n"},
        {"join none writes nothing", [] { return new GJoint(3, 0); }, ""},
        {"miter 10.9 truncates", [] { return new GMiterJoint(10.9f, 0); }, "10 AJ\r\n0 AI\r\n"},
        {"miter below 1 goes out as 1", [] { return new GMiterJoint(0.5f, 0); }, "1 AJ\r\n0 AI\r\n"},
        {"even-odd fill", [] { return new GFillMode(0, 0); }, "1 T\r\n"},
        {"winding fill", [] { return new GFillMode(1, 0); }, "0 T\r\n"},
        {"fill mode not set", [] { return new GFillMode(2, 0); }, ""},
        {"clip to page", [] { return new GClipToPage(); }, "Y\r\n"},
        {"single clip rectangle", [] { return new GClipToSingleRectangle(GRect(10, 20, 110, 70), 0, 1, 0); },
         "1 U\r\n0 e 100 50 10 20 CB\r\n"},
        {"one-rectangle list, region 1, even-odd",
         [] { return new GClipToRectangle(GRect(10, 20, 110, 70), 1, 0, 0); },
         "0 U\r\n1 e 100 50 10 20 CB\r\n"},
        {"two-rectangle list, region 0, no fill rule",
         [&] { return new GClipToRectangle(twoRectangles, 0, 2, 0); },
         "O\r\n100 50 10 20 BP\r\n5 5 0 0 BP\r\n0 e AG\r\n"},
        {"empty list, region not set", [] { return new GClipToRectangle(std::vector<GRect>{}, 2, 0, 0); },
         "0 U\r\n"},
        {"clip to an empty path: built, not painted",
         [] { return new GClipToPath(new GPathGraphic(), 1, 0, 0); }, "0 U\r\nO\r\n1 e AG\r\n"},
        {"transparent raster operation", [] { return new GRasterOperation(0xA0CC, 1, 0); },
         "204 R3\r\n1 Z\r\n"},
        {"opaque raster operation", [] { return new GRasterOperation(0x00F0, 1, 0); }, "240 R3\r\n0 Z\r\n"},
        {"colour map writes nothing", [] { return new GColorMap(1, 0); }, ""},
        {"halftone writes nothing", [] { return new GHalftone(1, 0); }, ""},
        {"raster operation of code form 0", [] { return new GRasterOperation(0xA0CC, 0, 0); }, ""},
    };
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    // since() hands back what was written after the previous call, so this discards the job header
    // and page start, and the first case sees its own text alone.
    job.since();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GAttribute> attribute(c.make());
        // A new attribute starts out as changed, and accept must clear that mark even where
        // nothing is written, as for the colour map. The test would otherwise not tell a handled
        // attribute from an ignored one.
        ASSERT_TRUE(attribute->changed());
        EXPECT_EQ(attribute->accept(job.backEnd()), 0);
        EXPECT_EQ(job.since(), c.expected);
        EXPECT_FALSE(attribute->changed());
    }
}

TEST_F(PostScriptDrawing, ColourOutputSendsRgb)
{
    // Setting 296 at 0 selects colour output. The pen that gave one grey value, 76 J, in grey
    // output now sends three components with L.
    DrawingJob job({{296, 0}});
    ASSERT_TRUE(job.ok());
    job.since();
    GPen pen(3, rgbPaint(255, 0, 0), 0);
    pen.accept(job.backEnd());
    EXPECT_EQ(job.since(), "[]W\r\n3 V\r\n1 AK\r\n255 0 0 L\r\n");
    GBrush brush(new GColorPaint(new GGrayColor(128, 255)), 0);
    brush.accept(job.backEnd());
    // Colour output also widens a grey brush: the level 128 is repeated for the three components
    // and the RGB space is announced with 1 AK.
    EXPECT_EQ(job.since(), "1 AK\r\n128 128 128 H\r\n");
}

TEST_F(PostScriptDrawing, SettingsAttributesOnlyClearTheirFlags)
{
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    // The second number names the setting and the first is its value. Number 601 is the one that
    // reaches the back-end's coordinateSwitching.
    GValueAttribute switching(1, 601);
    switching.accept(job.backEnd());
    EXPECT_EQ(job.backEnd()->coordinateSwitching(), 1);
    // The value 0 under another number must leave the switch at 1; it is cleared below by 601
    // itself.
    GValueAttribute other(0, 602);
    other.accept(job.backEnd());
    EXPECT_EQ(job.backEnd()->coordinateSwitching(), 1);
    GValueAttribute off(0, 601);
    off.accept(job.backEnd());
    EXPECT_EQ(job.backEnd()->coordinateSwitching(), 0);
    EXPECT_FALSE(switching.changed());

    // An enumeration and every choice in it are sent at once.
    GEnumAttribute choice(700);
    choice.append(new GValueAttribute(1, 701));
    choice.append(new GValueAttribute(2, 702));
    // Marking the second choice explicitly makes sure that there is a mark for accept to clear.
    choice.at(1)->setChanged(1);
    choice.accept(job.backEnd());
    EXPECT_FALSE(choice.changed());
    EXPECT_FALSE(choice.at(0)->changed());
    EXPECT_FALSE(choice.at(1)->changed());
    EXPECT_EQ(job.since(), "");
}

using Points = GPointListGraphic::Points;

// A point list the shape copies.
Points* points(std::vector<GPoint> list)
{
    // The caller owns the returned list, so each use wraps it in a unique_ptr.
    return Points::copyOf(list.data(), static_cast<std::uint32_t>(list.size()));
}

// Builds a shape from a point list. The extra arguments go in front of the points, as the rounded
// rectangle needs for its box, and the shape gets no bundle.
template <typename Shape, typename... Args> GCommand* shapeOf(std::vector<GPoint> list, Args... args)
{
    // The temporary list is freed on return, which is sound because the shape has made its own
    // copy by then.
    std::unique_ptr<Points> held(points(std::move(list)));
    return new Shape(args..., *held, nullptr, 0u);
}

TEST_F(PostScriptDrawing, ShapesOutsideAPath)
{
    const GRect box(0, 0, 100, 100);
    struct Case {
        const char* what;
        std::function<GCommand*()> make;
        std::string expected;
        // The back-end's current point after the shape. It is a check and also the starting state
        // of the next case.
        GPoint current;
    };
    // The cases share one job and depend on their order. The polyline ends at (20, 5), so the
    // polyline-to after it starts with "20 5 Q"; that one ends at (40, 40), where the Bezier-to
    // begins. Moving or removing a case changes the expected text of those behind it.
    const Case cases[] = {
        {"rectangle: filled at once, no P",
         [] { return new GRectangleGraphic(GRect(10, 20, 110, 70), nullptr, 0); }, "O\r\n100 50 10 20 B\r\n",
         GPoint(10, 20)},
        {"polygon of three points",
         [] {
             // The first point equals the last, so the polygon is closed already and the count
             // stays 3.
             return shapeOf<GPolygonGraphic>({GPoint(0, 0), GPoint(100, 0), GPoint(0, 0)});
         },
         "O\r\n0 0 Q\r\n3 c M\r\n0 0 100 0 0 0 N\r\nP\r\n", GPoint(0, 0)},
        {"polygon closed by its constructor",
         [] {
             // An open list gets its last point in front as well: (50, 80) becomes the start and
             // the count rises from 3 to 4.
             return shapeOf<GPolygonGraphic>({GPoint(0, 0), GPoint(100, 0), GPoint(50, 80)});
         },
         "O\r\n50 80 Q\r\n4 c M\r\n50 80 0 0 100 0 50 80 N\r\nP\r\n", GPoint(50, 80)},
        {"Bezier back at its start gets N",
         [] {
             // The first point goes out with Q, so four points give a count of 3. Ending where it
             // began makes the curve a closed shape that gets N and P, while the next case ends
             // elsewhere and is stroked with PL.
             return shapeOf<GPolyBezierGraphic>({GPoint(0, 0), GPoint(10, 0), GPoint(10, 10), GPoint(0, 0)});
         },
         "O\r\n0 0 Q\r\n3 c BZ\r\n10 0 10 10 0 0 N\r\nP\r\n", GPoint(0, 0)},
        {"Bezier ending elsewhere",
         [] {
             return shapeOf<GPolyBezierGraphic>(
                 {GPoint(0, 0), GPoint(10, 0), GPoint(10, 10), GPoint(20, 20)});
         },
         "O\r\n0 0 Q\r\n3 c BZ\r\n10 0 10 10 20 20 PL\r\n", GPoint(20, 20)},
        {"Bezier without curves", [] { return shapeOf<GPolyBezierGraphic>({GPoint(3, 3)}); }, "O\r\nPL\r\n",
         GPoint(20, 20)},
        {"polyline",
         [] {
             // The first point is the start and the other two are counted.
             return shapeOf<GPolyLineGraphic>({GPoint(5, 5), GPoint(10, 10), GPoint(20, 5)});
         },
         "O\r\n5 5 Q\r\n2 c M\r\n10 10 20 5 PL\r\n", GPoint(20, 5)},
        {"polyline-to alone starts at the current point",
         [] { return shapeOf<GPolyLineToGraphic>({GPoint(40, 40)}); }, "O\r\n20 5 Q\r\n1 c M\r\n40 40 PL\r\n",
         GPoint(40, 40)},
        {"polyline-to without points", [] { return shapeOf<GPolyLineToGraphic>({}); }, "", GPoint(40, 40)},
        {"Bezier-to alone",
         [] {
             return shapeOf<GPolyBezierToGraphic>({GPoint(1, 1), GPoint(2, 2), GPoint(3, 3)});
         },
         "O\r\n40 40 Q\r\n3 c BZ\r\n1 1 2 2 3 3 PL\r\n", GPoint(3, 3)},
        {"arc with its direction",
         [&] {
             // The points keep their order and the direction 2 goes out as "1 a". The arc leaves
             // the current point where the Bezier-to put it, at (3, 3).
             return new GArcGraphic(box, *std::unique_ptr<Points>(points({GPoint(100, 50), GPoint(50, 0)})),
                                    2, nullptr, 0u);
         },
         "O\r\n1 a 100 50 50 0 0 0 100 100 b A\r\nPL\r\n", GPoint(3, 3)},
        {"chord of direction 0 swaps its points",
         [&] {
             // The operator text has no field for a direction, so direction 0 is expressed by
             // exchanging the points: 50 0 comes before 100 50. The current point becomes the
             // box's top left corner.
             return new GChordGraphic(box, *std::unique_ptr<Points>(points({GPoint(100, 50), GPoint(50, 0)})),
                                      0, nullptr, 0u);
         },
         "O\r\n50 0 100 50 0 0 100 100 b C\r\nP\r\n", GPoint(0, 0)},
        {"pie of direction 1",
         [&] {
             // Direction 1 needs no exchange, so the points go out as given.
             return new GPieGraphic(box, *std::unique_ptr<Points>(points({GPoint(100, 50), GPoint(50, 0)})),
                                    1, nullptr, 0u);
         },
         "O\r\n100 50 50 0 0 0 100 100 b AA\r\nP\r\n", GPoint(0, 0)},
        {"ellipse", [&] { return new GEllipseGraphic(GRect(10, 10, 100, 100), 2, nullptr, 0u); },
         "O\r\n10 10 100 100 b D\r\nP\r\n", GPoint(10, 10)},
        {"rounded rectangle", [&] { return shapeOf<GRoundedRectangleGraphic>({GPoint(20, 10)}, box); },
         "O\r\n0 0 100 100 b 20 10 d AB\r\nP\r\n", GPoint(0, 0)},
        {"scan line: runs as gap and width",
         [] {
             // The first point only supplies the row, 7. The others are left and right ends: the
             // line starts at x 10 with 2 runs, the first with gap 0 and width 10, the second with
             // gap 25 - 20 = 5 and width 5.
             return shapeOf<GScanLineGraphic>({GPoint(0, 7), GPoint(10, 20), GPoint(25, 30)});
         },
         "S\r\n10 7 2 0 10 5 5 ", GPoint(0, 0)},
        {"runs out of order go out in order",
         [] {
             // Gaps are measured from the end of the run before, so the runs have to be sorted by
             // x or a gap would be negative.
             return shapeOf<GScanLineGraphic>({GPoint(0, 7), GPoint(25, 30), GPoint(10, 20)});
         },
         "S\r\n10 7 2 0 10 5 5 ", GPoint(0, 0)},
        {"scan line without runs", [] { return shapeOf<GScanLineGraphic>({GPoint(0, 7)}); }, "",
         GPoint(0, 0)},
    };
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference holds the new shape until the end of the round, after the output has been
        // compared.
        GCommandRef shape(c.make());
        EXPECT_EQ(shape->accept(job.backEnd()), 0);
        EXPECT_EQ(job.since(), c.expected);
        EXPECT_EQ(GPoint(job.backEnd()->currentX(), job.backEnd()->currentY()), c.current);
    }
}

TEST_F(PostScriptDrawing, ShapesInsideAPathAddToIt)
{
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    GPathGraphic path;
    // Inside a path the rectangle is written with BP, which adds it to the path, where the same
    // rectangle alone used B and was filled at once.
    path.append(new GRectangleGraphic(GRect(10, 20, 110, 70), nullptr, 0));
    path.append(shapeOf<GPolyLineGraphic>({GPoint(5, 5), GPoint(10, 10)}));
    // The polyline-to continues from (10, 10), where the polyline ended, so no new Q appears. A Q
    // here would start a separate piece and break the line.
    path.append(shapeOf<GPolyLineToGraphic>({GPoint(40, 40)}));
    path.append(new GEllipseGraphic(GRect(0, 0, 8, 8), 2, nullptr, 0u));
    // Closing the path is what puts N before the paint operator P.
    path.close();
    EXPECT_EQ(path.accept(job.backEnd()), 0);
    EXPECT_EQ(job.since(),
              "O\r\n100 50 10 20 BP\r\n5 5 Q\r\n1 c M\r\n10 10 1 c M\r\n40 40 0 0 8 8 b D\r\nN\r\nP\r\n");

    // Building a clip: nothing is painted.
    GClipToPath clip(static_cast<GPathGraphic*>(path.copy()), 0, 1, 0);
    // The clip holds a copy of the path, since `path` itself lives on the stack. The text is the
    // same up to N, then "0 e AG" sets the clip in place of P. The leading "1 U" is the clip's
    // fill rule.
    clip.accept(job.backEnd());
    EXPECT_EQ(
        job.since(),
        "1 U\r\nO\r\n100 50 10 20 BP\r\n5 5 Q\r\n1 c M\r\n10 10 1 c M\r\n40 40 0 0 8 8 b D\r\nN\r\n0 e AG\r\n");
    // If this state stayed set, the next ordinary path would be built as a clip and not painted.
    EXPECT_FALSE(job.backEnd()->isBuildingClipPath());
}

TEST_F(PostScriptDrawing, ScanLineRunsBracketed)
{
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    GCommandRef start(new GStartScanLine());
    GCommandRef end(new GEndScanLine());
    // The state between start and end is visible only through isInScanLines, since neither command
    // leaves any text in the job.
    start->accept(job.backEnd());
    EXPECT_TRUE(job.backEnd()->isInScanLines());
    end->accept(job.backEnd());
    EXPECT_FALSE(job.backEnd()->isInScanLines());
    // The bracket writes nothing: a NUL byte has no place in a clean 8-bit job.
    EXPECT_EQ(job.since(), "");
}

// A path command carrying a graphic bundle with `pen`, played through the printer.
std::uint16_t playPath(DrawingJob& job, GAttribute* pen)
{
    // The bundle goes into the path command and the command into play. An empty path is used so
    // that the output shows the attributes and just O and P for the path.
    auto* bundle = new GGraphicBundle();
    bundle->setPen(pen);
    return job.printer().play(new GPathGraphic(bundle, 0));
}

TEST_F(PostScriptDrawing, UnchangedAttributesAreNotWrittenAgain)
{
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    // The first drawing of a page sends the page transform again, and with
    // it every attribute.
    ASSERT_EQ(playPath(job, new GPen(3, rgbPaint(255, 0, 0), 0)), 0);
    // The order matters: the transform comes first, then the pen, then the path that uses them.
    EXPECT_EQ(job.since(), "AF\r\n0 792 AE\r\n72 600 div -72 600 div AC\r\n[]W\r\n3 V\r\n1 AK\r\n76 J\r\nO\r\nP\r\n");
    // The same pen again: only the path.
    ASSERT_EQ(playPath(job, new GPen(3, rgbPaint(255, 0, 0), 0)), 0);
    // The two pens are separate objects with equal content, so the comparison is by value and not
    // by pointer.
    EXPECT_EQ(job.since(), "O\r\nP\r\n");
    // Another bundle with the same pen and a new brush: only the brush.
    auto* bundle = new GGraphicBundle();
    bundle->setPen(new GPen(3, rgbPaint(255, 0, 0), 0));
    bundle->setBrush(new GNoBrush(0u));
    ASSERT_EQ(job.printer().play(new GPathGraphic(bundle, 0)), 0);
    // The pen matches the one in force although it arrives in a different bundle, so the
    // attributes are compared one by one.
    EXPECT_EQ(job.since(), "E\r\nO\r\nP\r\n");
    // Only the width differs: the whole pen goes out.
    ASSERT_EQ(playPath(job, new GPen(4, rgbPaint(255, 0, 0), 0)), 0);
    // A pen is not split into its parts: dash, width and colour are repeated although the width
    // alone has changed from 3 to 4.
    EXPECT_EQ(job.since(), "[]W\r\n4 V\r\n1 AK\r\n76 J\r\nO\r\nP\r\n");
}

TEST_F(PostScriptDrawing, EachPageStartsFromTheDefaultGraphicBundle)
{
    PsPrinter p;
    ASSERT_NE(p.backEnd(), nullptr);
    auto* defaults = new GGraphicBundle();
    defaults->setPen(new GPen(7, nullptr, 0));
    // The default bundle has to be in place before the job starts. The width 7 occurs nowhere else
    // in this test, so finding it points to this pen.
    p.backEnd()->defaultState()->append(defaults);
    ASSERT_EQ(p.start({}), 0);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(p.page(), 0);
        // The search starts at this mark, so text from the first page cannot satisfy the check for
        // the second.
        const std::size_t mark = p.output().size();
        // The drawing's own bundle is empty, which leaves the default pen as the source of the
        // width.
        ASSERT_EQ(p.play(new GPathGraphic(new GGraphicBundle(), 0)), 0);
        // The writer may still hold text, so it is flushed before the output is read.
        p.backEnd()->writer().psFlush();
        EXPECT_NE(p.output().find("[]W\r\n7 V\r\n", mark), std::string::npos);
        ASSERT_EQ(p.pageEnd(), 0);
    }
}

TEST_F(PostScriptDrawing, NestedPathsCloseInsideAndPaintOutside)
{
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    // One inner path is closed and one is not, so the two N in the expected text belong to the
    // closed inner path and to the outer one. O and P appear once because only the outermost path
    // opens and paints.
    auto* inner = new GPathGraphic();
    inner->close();
    auto* openInner = new GPathGraphic();
    GPathGraphic outer;
    outer.append(inner);
    outer.append(openInner);
    outer.close();
    // Every closed path gets N, the outermost too before it is painted.
    EXPECT_EQ(outer.accept(job.backEnd()), 0);
    EXPECT_EQ(job.since(), "O\r\nN\r\nN\r\nP\r\n");
    // The nesting has to be fully unwound, or a later shape would be added to a path that no
    // longer exists.
    EXPECT_FALSE(job.backEnd()->isInPath());
}

TEST_F(PostScriptDrawing, DeviceTransformPerOrientationAndMirror)
{
    struct Case {
        const char* what;
        std::vector<Setting> document;
        std::vector<Setting> page;
        std::string expected;
    };
    // Without a half turn the origin goes to the top left, so the offset is the page height: 792
    // upright, 612 for landscape. With 180 or 270 the origin moves along x by the page width and a
    // turn of 180 follows. The mirror matrix maps x to 612 - x and comes before the rest, so it
    // acts on the finished page.
    const Case cases[] = {
        {"portrait", {}, {}, "AF\r\n0 792 AE\r\n72 600 div -72 600 div AC\r\n"},
        {"landscape", {}, {{265, 90}}, "AF\r\n0 612 AE\r\n72 600 div -72 600 div AC\r\n"},
        {"upside down", {}, {{265, 180}}, "AF\r\n612 0 AE\r\n180 AD\r\n72 600 div -72 600 div AC\r\n"},
        {"upside down landscape", {}, {{265, 270}}, "AF\r\n792 0 AE\r\n180 AD\r\n72 600 div -72 600 div AC\r\n"},
        {"mirrored", {{575, 1}}, {}, "AF\r\n[-1 0 0 1 612 0] concat\r\n0 792 AE\r\n72 600 div -72 600 div AC\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingJob job(c.document, c.page);
        ASSERT_TRUE(job.ok());
        const std::string page = job.since();
        const std::size_t at = page.find("%%EndPageSetup\r\n");
        ASSERT_NE(at, std::string::npos);
        // The 16 is the length of "%%EndPageSetup" with its line end, so the comparison begins at
        // the first byte after it and runs to the end of the text.
        EXPECT_EQ(page.substr(at + 16), c.expected);
    }
}

TEST_F(PostScriptDrawing, TransformAttributeAfterTheDeviceTransform)
{
    // A page without a transform still gets the device transform.
    DrawingJob job({}, {}, false);
    ASSERT_TRUE(job.ok());
    EXPECT_TRUE(job.since().ends_with("%%EndPageSetup\r\nAF\r\n0 792 AE\r\n72 600 div -72 600 div AC\r\n"));
    // The values differ in each direction and sign, so that exchanged or dropped numbers would
    // show in the text.
    GTransformAttribute transform(90, GPoint(150, -30), GScaleFactors(0.5f, 2.0f));
    EXPECT_EQ(transform.accept(job.backEnd()), 0);
    // The device transform goes out again before the attribute's own values. The angle changes its
    // sign, 90 to -90, because y points downwards after the flip, and the order is move, turn,
    // scale.
    EXPECT_EQ(job.since(), "AF\r\n0 792 AE\r\n72 600 div -72 600 div AC\r\n150 -30 AE\r\n-90 AD\r\n.5000 2 AC\r\n");
    EXPECT_FALSE(transform.changed());

    // Between pages nothing is written and the attribute stays changed.
    job.printer().pageEnd();
    job.since();
    GTransformAttribute later(0, GPoint(10, 10), GScaleFactors());
    EXPECT_EQ(later.accept(job.backEnd()), 0);
    EXPECT_EQ(job.since(), "");
    // The mark stays set because nothing has reached the printer, so the transform still counts as
    // unsent.
    EXPECT_TRUE(later.changed());
}

TEST_F(PostScriptDrawing, APageTransformIsWrittenAtItsPageStart)
{
    PsPrinter p;
    ASSERT_EQ(p.start({}), 0);
    GState* page = pstest::stateWith(256, {}, pstest::letter());
    // The transform is part of the page's state, so the page start has to write it without waiting
    // for a drawing.
    page->append(new GTransformAttribute(0, GPoint(150, 150), GScaleFactors()));
    ASSERT_EQ(p.play(new GPageStart(page, 0)), 0);
    p.backEnd()->writer().psFlush();
    const std::string out = p.output();
    EXPECT_NE(out.find("%%EndPageSetup\r\nAF\r\n0 792 AE\r\n72 600 div -72 600 div AC\r\n150 150 AE\r\n"),
              std::string::npos);
}

// ---- Images, patterns and palettes ------------------------------------------------------

GPostScript::RasterDescription image(GBitmap& bitmap, GRect destination)
{
    // The description covers the whole bitmap as its source. It keeps a pointer to the bitmap, so
    // the bitmap must outlive the writeRaster call, and the reference parameter refuses a
    // temporary.
    GPostScript::RasterDescription d;
    d.bitmap = &bitmap;
    d.source = bitmap.bounds();
    d.destination = destination;
    return d;
}

TEST_F(PostScriptDrawing, ImageHeadersAndColourSpaces)
{
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        std::function<GBitmap()> make;
        std::string header; // what comes before the data
    };
    // Setting 580 chooses the data form: 0 is hex, 1 is ASCII85 and 2 is run-length. The
    // destination (600, 600, 1200, 900) gives the start "600 600 Q" and the size "600 300 g". A
    // palette in front of the image changes the leading "0 AK" to an AL line and "0 h" to "1 h".
    const Case cases[] = {
        {"1-bit grey, run-length, one data section",
         {{580, 2}},
         [] { return bitmapOf(16, 4, 1, filled(2, 4, 0xF0)); },
         "0 AK\r\n600 600 Q\r\n0 h 1 i 16 j 4 k 600 300 g AP\r\n0 4 1 1 AQ\r\n0 l \r\n"},
        {"1-bit grey with a palette: two grey entries",
         {{580, 0}},
         [] { return bitmapOf(16, 4, 1, filled(2, 4, 0xF0), new GPaletteTable()); },
         "0 8 <FF00> AL\r\n600 600 Q\r\n1 h 1 i 16 j 4 k 600 300 g AP\r\n0 4 0 1 AQ\r\n0 l \r\n"},
        {"24-bit colour: RGB space, depth 8",
         {{296, 0}, {580, 0}},
         [] { return bitmapOf(2, 2, 24, filled(6, 2, 0x80)); },
         "1 AK\r\n600 600 Q\r\n0 h 8 i 2 j 2 k 600 300 g AP\r\n0 2 0 1 AQ\r\n0 l \r\n"},
        {"4-bit, 3 colours, colour output: 16 RGB entries",
         {{296, 0}, {580, 0}},
         [] {
             // Four bits can address 16 entries of three bytes, which is 96 hex digits. The three
             // given colours fill 18 of them and zeros the other 78, so an index beyond the
             // palette still finds an entry.
             return bitmapOf(2, 2, 4, filled(1, 2, 0x12),
                             drvtest::paletteOf({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
         },
         "1 8 <FF000000FF000000FF" + std::string(78, '0') +
             "> AL\r\n600 600 Q\r\n1 h 4 i 2 j 2 k 600 300 g AP\r\n0 2 0 1 AQ\r\n0 l \r\n"},
        {"grey palette in colour output stays grey",
         {{296, 0}, {580, 0}},
         [] {
             // Both palette colours have equal components, so one byte for each entry is enough
             // even in colour output: 256 entries make 512 digits, 00C8 and 508 zeros.
             return bitmapOf(8, 1, 8, filled(8, 1, 1), drvtest::paletteOf({{0, 0, 0}, {200, 200, 200}}));
         },
         "0 8 <00C8" + std::string(508, '0') +
             "> AL\r\n600 600 Q\r\n1 h 8 i 8 j 1 k 600 300 g AP\r\n0 1 0 1 AQ\r\n0 l \r\n"},
        {"1-bit in colour output without a palette stays grey",
         {{296, 0}, {580, 0}},
         [] { return bitmapOf(16, 4, 1, filled(2, 4, 0xF0)); },
         "0 AK\r\n600 600 Q\r\n0 h 1 i 16 j 4 k 600 300 g AP\r\n0 4 0 1 AQ\r\n0 l \r\n"},
        {"ASCII85 data",
         {{580, 1}},
         [] { return bitmapOf(8, 1, 8, filled(8, 1, 0x55)); },
         "0 AK\r\n600 600 Q\r\n0 h 8 i 8 j 1 k 600 300 g AP\r\n0 1 1 2 AQ\r\n0 l \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingJob job(c.settings);
        ASSERT_TRUE(job.ok());
        job.since();
        GBitmap bitmap = c.make();
        ASSERT_EQ(job.backEnd()->writeRaster(image(bitmap, GRect(600, 600, 1200, 900))), GRasterSent::written);
        const std::string out = job.since();
        // Only the start is compared; the encoded data behind it is the subject of the next test.
        EXPECT_EQ(out.substr(0, c.header.size()), c.header);
        // A single AQ means that these small images went out in one data section.
        EXPECT_EQ(countOf(out, "AQ"), 1u);
        EXPECT_TRUE(out.ends_with("AR\r\n"));
    }
}

TEST_F(PostScriptDrawing, ImageDataPerMode)
{
    // Two rows of four grey bytes; the second row repeats a byte.
    const std::vector<std::uint8_t> rows = {0x00, 0x40, 0x80, 0xFF, 0x11, 0x11, 0x11, 0x11};
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        std::string data;
    };
    // Run-length data is built row by row: 03 announces four literal bytes, and FD 11 repeats 0x11
    // four times, since 257 - 253 is 4. In binary form 0x11 is quoted as 0x01 and Q (0x11 with bit
    // 0x40 flipped) and 0x03 as 0x01 0x43, while 0x80 ends the run-length data. The byte strings
    // carry explicit lengths because they contain zero bytes.
    const Case cases[] = {
        {"hex", {{580, 0}}, "\r\n004080FF11111111>\r\n"},
        {"hex, run-length", {{580, 2}}, "\r\n03004080FFFD11>\r\n"},
        // Binary data after a line end, quoted for the binary protocol.
        {"binary", {{574, 0}, {580, 0}}, std::string("\x00\x40\x80\xFF\x01Q\x01Q\x01Q\x01Q", 12) + "\r\n"},
        {"binary, run-length, end mark",
         {{574, 0}, {580, 2}},
         std::string("\x01\x43\x00\x40\x80\xFF\xFD\x01Q\x80", 10) + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingJob job(c.settings);
        ASSERT_TRUE(job.ok());
        job.since();
        GBitmap bitmap = bitmapOf(4, 2, 8, rows);
        ASSERT_EQ(job.backEnd()->writeRaster(image(bitmap, GRect(0, 0, 4, 2))), GRasterSent::written);
        const std::string out = job.since();
        const std::size_t at = out.find("0 l");
        ASSERT_NE(at, std::string::npos);
        // Two endings are possible after "0 l". With a blank behind it, only the blank is skipped
        // and the line end stays part of the expected data; otherwise the line end itself is
        // skipped.
        const std::size_t from = at + (out[at + 3] == ' ' ? 4 : 5);
        // The last 4 bytes, the closing AR and its line end, are left out of the comparison.
        EXPECT_EQ(out.substr(from, out.size() - from - 4), c.data);
    }
}

TEST_F(PostScriptDrawing, RasterCommandsKeepToTheClipAndThePrintableArea)
{
    struct Case {
        const char* what;
        // The clip is created with the table and goes to the case's bundle in the loop. A null
        // stands for a clip to the whole page.
        GAttribute* clip;
        GRect destination;
        std::string header; // empty: nothing drawn
    };
    // The picture has 64 pixels over 600 dots. The clip at 900 leaves 300 dots, which is 32
    // pixels, so the data is cut along with the size and the scale stays the same. At the page
    // edge, 4800 - 4480 leaves 320 of 640 dots, again 32 pixels across, with all 64 rows kept.
    const Case cases[] = {
        {"no clip", nullptr, GRect(600, 600, 1200, 1200), "600 600 Q\r\n0 h 8 i 64 j 64 k 600 600 g AP\r\n"},
        {"a clip keeps the top-left quarter", new GClipToSingleRectangle(GRect(0, 0, 900, 900), 0, 1, 0),
         GRect(600, 600, 1200, 1200), "600 600 Q\r\n0 h 8 i 32 j 32 k 300 300 g AP\r\n"},
        {"a clip that keeps its outside cuts nothing",
         new GClipToSingleRectangle(GRect(0, 0, 900, 900), 1, 1, 0), GRect(600, 600, 1200, 1200),
         "600 600 Q\r\n0 h 8 i 64 j 64 k 600 600 g AP\r\n"},
        {"a clip beside the image", new GClipToSingleRectangle(GRect(0, 0, 300, 300), 0, 1, 0),
         GRect(600, 600, 1200, 1200), ""},
        {"the printable area ends at 4,800 dots", nullptr, GRect(4480, 0, 5120, 640),
         "4480 0 Q\r\n0 h 8 i 32 j 64 k 320 640 g AP\r\n"},
        {"nothing of it on the page", nullptr, GRect(4800, 0, 5400, 600), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingJob job;
        ASSERT_TRUE(job.ok());
        job.since();
        auto* bundle = new GGraphicBundle();
        bundle->setClip(c.clip ? c.clip : new GClipToPage());
        GBitmap bitmap = bitmapOf(64, 64, 8, filled(64, 64, 0x40));
        // An image with nothing left to draw is still a success, so play returns 0 in the empty
        // cases too.
        EXPECT_EQ(
            job.printer().play(new GRasterGraphic(bitmap, bundle, bitmap.bounds(), c.destination, GBitmap())),
            0);
        const std::string out = job.since();
        if (c.header.empty()) {
            EXPECT_EQ(out.find("AP"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(c.header), std::string::npos) << out;
            EXPECT_EQ(countOf(out, "AR\r\n"), 1u);
        }
    }
}

TEST_F(PostScriptDrawing, RowsLongerThanABlockStillGoOut)
{
    // 20,000-byte rows never fit a 16 KB block: each block takes one row.
    DrawingJob job({{580, 0}});
    ASSERT_TRUE(job.ok());
    job.since();
    std::vector<std::uint8_t> bits = filled(20000, 3, 0xA5);
    // The first byte of the second row is different, which makes it possible to see where that row
    // starts in the output.
    bits[20000] = 0x5A;
    GBitmap bitmap = bitmapOf(20000, 3, 8, bits);
    ASSERT_EQ(job.backEnd()->writeRaster(image(bitmap, GRect(0, 0, 20000, 3))), GRasterSent::written);
    const std::string out = job.since();
    const std::size_t from = out.find(" l \r\n") + 5;
    const std::size_t to = out.find(">", from);
    ASSERT_NE(to, std::string::npos);
    // Three rows of 20,000 bytes give two hex digits for each byte. The exact distance also shows
    // that no line breaks or block marks stand between the rows.
    EXPECT_EQ(to - from, 2u * 60000u);
    // Row two begins after 40,000 digits: its marked byte 5A, then the usual A5.
    EXPECT_EQ(out.substr(from + 40000, 4), "5AA5");
}

TEST_F(PostScriptDrawing, PatternsScaleToTheResolutionAndGoOutPerBlock)
{
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        std::int32_t firstFlag;
        std::int32_t secondFlag;
        std::string header;
    };
    const std::string hatch = "0 AK\r\n0 0 Q\r\n0 h 1 i ";
    // The pattern is 8 by 8 pixels and the factor is 600 / 150 = 4, hence "32 32 g" when scaled
    // and "8 8 g" when not. The first flag scales without the setting. Setting 277 scales a
    // pattern that has no flags, but the second flag holds it at its own size. The flag in use
    // appears as the number before m.
    const Case cases[] = {
        {"first flag: scaled by 600 / 150",
         {},
         1,
         0,
         hatch + "1 m 8 j 8 k 32 32 g AM\r\n0 8 0 1 AN\r\n8 l \r\n<"},
        {"scaling switch and no flags",
         {{277, 1}},
         0,
         0,
         hatch + "0 m 8 j 8 k 32 32 g AM\r\n0 8 0 1 AN\r\n8 l \r\n<"},
        {"second flag only: unscaled",
         {{277, 1}},
         0,
         2,
         hatch + "2 m 8 j 8 k 8 8 g AM\r\n0 8 0 1 AN\r\n8 l \r\n<"},
        {"switch off", {{277, 0}}, 0, 0, hatch + "0 m 8 j 8 k 8 8 g AM\r\n0 8 0 1 AN\r\n8 l \r\n<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingJob job(c.settings);
        ASSERT_TRUE(job.ok());
        job.since();
        GRasterPaint paint(bitmapOf(8, 8, 1, filled(1, 8, 0x81)), c.firstFlag, c.secondFlag);
        // The brush gets a heap copy of the paint, since the original is a local object.
        GBrush brush(new GRasterPaint(paint), 0);
        brush.accept(job.backEnd());
        const std::string out = job.since();
        EXPECT_EQ(out.substr(0, c.header.size()), c.header);
        // The pattern data ends with AO and then G for a fill; the pen below closes with "2 K" for
        // a stroke.
        EXPECT_TRUE(out.ends_with(">\r\nAO\r\nG\r\n")) << out;
    }

    // A pen pattern; a paint without a bitmap gives no stroke.
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    GPen pen(1, new GRasterPaint(bitmapOf(8, 8, 1, filled(1, 8, 0x81)), 1, 0), 0);
    pen.accept(job.backEnd());
    const std::string stroke = job.since();
    EXPECT_TRUE(stroke.starts_with("[]W\r\n1 V\r\n0 AK\r\n0 0 Q\r\n0 h 1 i 1 m 8 j 8 k 32 32 g AM\r\n"))
        << stroke;
    EXPECT_TRUE(stroke.ends_with(">\r\nAO\r\n2 K\r\n")) << stroke;
    // Without a bitmap there is no pattern to send, so the pen ends as "I" and the brush as "E",
    // the same text as for no pen and no brush. Dash and width are still written for the pen.
    GPen empty(1, new GRasterPaint(), 0);
    empty.accept(job.backEnd());
    EXPECT_EQ(job.since(), "[]W\r\n1 V\r\nI\r\n");
    GBrush emptyBrush(new GRasterPaint(), 0);
    emptyBrush.accept(job.backEnd());
    EXPECT_EQ(job.since(), "E\r\n");
}

TEST_F(PostScriptDrawing, LzwStoredBitmapsAreExpandedFirst)
{
    const std::vector<std::uint8_t> rows = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    // Rows of 4 bytes stay 4 bytes when aligned to 4.
    const std::string lzw = drvtest::lzwStream(rows);
    GBitmap stored = drvtest::lzwPackedBitmap(8, lzw, GRect(0, 0, 4, 2), 8, 7);

    DrawingJob job({{580, 0}});
    ASSERT_TRUE(job.ok());
    job.since();
    ASSERT_EQ(job.backEnd()->writeRaster(image(stored, GRect(0, 0, 4, 2))), GRasterSent::written);
    // The eight bytes come back in their original order, with no filler between the two rows.
    EXPECT_NE(job.since().find("\r\n1020304050607080>\r\n"), std::string::npos);

    // Damaged LZW: the bitmap is used as it is, and nothing breaks.
    GBitmap damaged = drvtest::lzwPackedBitmap(8, std::string(lzw.size(), '\xFF'), GRect(0, 0, 4, 2), 8, 7);
    // The damaged data has the same length as the good stream. The image still counts as written
    // and, as the next check shows, is closed by exactly one AR, so the job stays well formed.
    EXPECT_EQ(job.backEnd()->writeRaster(image(damaged, GRect(0, 0, 4, 2))), GRasterSent::written);
    EXPECT_EQ(countOf(job.since(), "AR\r\n"), 1u);
}

TEST_F(PostScriptDrawing, UnusableBitmapsWriteNothing)
{
    DrawingJob job;
    ASSERT_TRUE(job.ok());
    job.since();
    GBitmap none;
    // An empty bitmap and a depth of 2 bits are both reported as skipped, which lets the caller
    // tell them from an image that was sent.
    EXPECT_EQ(job.backEnd()->writeRaster(image(none, GRect(0, 0, 4, 4))), GRasterSent::skipped);
    GBitmap twoBits = bitmapOf(4, 1, 2, filled(1, 1, 0x1B));
    EXPECT_EQ(job.backEnd()->writeRaster(image(twoBits, GRect(0, 0, 4, 4))), GRasterSent::skipped);
    EXPECT_EQ(job.since(), "");
}

// ---- Whole jobs ----------------------------------------------------------------------------

// Lines of a job with the procset texts left as they are and bytes outside
// printable ASCII as dots.
std::string dumpLines(std::span<const std::uint8_t> bytes)
{
    // Carriage returns are dropped and line feeds kept, so a difference from the golden file can
    // be shown line by line.
    std::string out;
    for (std::uint8_t b : bytes)
        if (b == '\n')
            out += '\n';
        else if (b != '\r')
            out += (b < 0x20 || b > 0x7E) ? '.' : static_cast<char>(b);
    return out;
}

// One page of each kind of drawing, played through the printer.
std::string drawingJob(const std::vector<Setting>& settings)
{
    PsPrinter p;
    EXPECT_EQ(p.start(settings), 0);
    GState* page = pstest::stateWith(256, {}, pstest::letter());
    page->append(new GTransformAttribute(0, GPoint(150, 150), GScaleFactors()));
    EXPECT_EQ(p.play(new GPageStart(page, 0)), 0);

    // Builds a full bundle for each drawing with the same joint, cap and fill mode. Since these
    // repeat, the golden file also records that unchanged attributes are left out after the first
    // drawing. Without a clip argument the bundle clips to the page.
    auto bundle = [](GAttribute* brush, GAttribute* pen, GAttribute* clip = nullptr) {
        auto* b = new GGraphicBundle();
        b->setBrush(brush);
        b->setPen(pen);
        b->setClip(clip ? clip : new GClipToPage());
        b->setJoint(new GMiterJoint(10.9f, 0));
        b->setCap(new GCap(0, 0));
        b->setFillMode(new GFillMode(1, 0));
        return b;
    };
    p.play(new GRectangleGraphic(
        GRect(0, 0, 600, 600),
        bundle(new GBrush(new GColorPaint(new GGrayColor(128, 255)), 0), new GNoPen(0u)), 0));
    std::unique_ptr<Points> star(
        points({GPoint(1200, 0), GPoint(1500, 900), GPoint(700, 300), GPoint(1700, 300), GPoint(900, 900)}));
    // The clip ends at 1600 by 1000, so it cuts the star's right arm, which reaches 1700.
    p.play(new GPolygonGraphic(*star,
                               bundle(new GBrush(rgbPaint(0, 0, 255), 0), new GPen(8, rgbPaint(255, 0, 0), 0),
                                      new GClipToSingleRectangle(GRect(0, 0, 1600, 1000), 0, 1, 0)),
                               0));
    std::unique_ptr<Points> curve(
        points({GPoint(0, 1200), GPoint(300, 1000), GPoint(600, 1400), GPoint(900, 1200)}));
    p.play(new GPolyBezierGraphic(*curve, bundle(new GNoBrush(0u), dashedPen({40, 20}, 6)), 0));
    p.play(new GStartScanLine(bundle(new GBrush(rgbPaint(0, 128, 0), 0), new GNoPen(0u)), 0));
    // Twenty neighbouring rows with two runs each form two solid bars. A new bundle is made for
    // each row because it goes into that row's command.
    for (std::int16_t y = 1500; y < 1520; ++y) {
        std::unique_ptr<Points> runs(points({GPoint(0, y), GPoint(0, 100), GPoint(150, 300)}));
        p.play(new GScanLineGraphic(*runs, bundle(new GBrush(rgbPaint(0, 128, 0), 0), new GNoPen(0u)), 0));
    }
    p.play(new GEndScanLine(bundle(new GBrush(rgbPaint(0, 128, 0), 0), new GNoPen(0u)), 0));
    GBitmap picture = bitmapOf(16, 16, 1, filled(2, 16, 0x3C));
    p.play(new GRasterGraphic(picture, bundle(new GNoBrush(0u), new GNoPen(0u)), picture.bounds(),
                              GRect(1800, 0, 2400, 600), GBitmap()));
    // One bit is set in each row and moves one place to the right, which gives a diagonal line.
    // The first flag is 1, so the pattern is scaled to the resolution.
    GRasterPaint hatch(bitmapOf(8, 8, 1, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}), 1, 0);
    p.play(new GEllipseGraphic(
        GRect(0, 1800, 1200, 2400), 2,
        bundle(new GBrush(new GRasterPaint(hatch), 0), new GPen(4, rgbPaint(0, 0, 0), 0)), 0));
    EXPECT_EQ(p.pageEnd(), 0);
    EXPECT_EQ(p.end(), 0);
    return p.output();
}

TEST_F(PostScriptDrawing, GoldenDrawingJobs)
{
    struct Case {
        const char* file;
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        {"drawing.grey.hex-rle.ps", {{580, 2}}},
        {"drawing.colour.ascii85-rle.ps", {{296, 0}, {580, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string first = drawingJob(c.settings);
        // Building the job twice must give identical bytes. A value that changed from run to run
        // would otherwise make the golden comparison unreliable.
        EXPECT_EQ(drawingJob(c.settings), first);
        EXPECT_TRUE(drvtest::matchesGoldenFile(std::string("core/postscript/tests/golden/job.") + c.file,
                                               drvtest::toBytes(first), dumpLines));
    }
}

TEST(PostScriptTextArea, VisibleCharactersFollowTheTransformAndTheClip)
{
    struct Case {
        const char* name;
        std::int16_t angle;
        GPoint origin;
        float scale;
        std::optional<GRect> clip;
        GPoint start;
        std::int16_t advance;
        GRect box;
        // The number of characters on the page and the index of the first of them. With none
        // visible, the index is 0xFFFF.
        std::uint16_t visible, first;
    };
    // Letter's printable area is 4800 x 6300 dots; edges count as inside.
    const std::vector<Case> cases = {
        {"to the right edge", 0, {0, 0}, 1.0f, {}, {4700, 100}, 50, {0, 0, 4800, 6300}, 3, 0},
        {"from left of the page", 0, {0, 0}, 1.0f, {}, {-100, 100}, 50, {0, 0, 4800, 6300}, 3, 2},
        {"half scale doubles the area", 0, {0, 0}, 0.5f, {}, {9500, 100}, 50, {0, 0, 9600, 12600}, 3, 0},
        {"a zero scale counts as 1", 0, {0, 0}, 0.0f, {}, {4700, 100}, 50, {0, 0, 4800, 6300}, 3, 0},
        {"inside the clip only", 0, {0, 0}, 1.0f, GRect(1000, 1000, 2000, 2000), {900, 1500}, 100,
         {0, 0, 4800, 6300}, 4, 1},
        {"a page turned 90 from the top right", 90, {4800, 0}, 1.0f, {}, {6200, 100}, 50, {0, 0, 6300, 4800}, 3,
         0},
        {"a page turned 180 from the far corner", 180, {4800, 6300}, 1.0f, {}, {4700, 6200}, 50,
         {0, 0, 4800, 6300}, 3, 0},
        {"nothing on the page", 0, {0, 0}, 1.0f, {}, {-500, -500}, 50, {0, 0, 4800, 6300}, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pstest::PsPrinter printer;
        ASSERT_EQ(printer.start({}), 0);
        GState* page = pstest::stateWith(256, {}, pstest::letter());
        page->append(new GTransformAttribute(c.angle, c.origin, GScaleFactors(c.scale, c.scale)));
        ASSERT_EQ(printer.play(new GPageStart(page, 0)), 0);
        if (c.clip) {
            auto* bundle = new GGraphicBundle();
            bundle->setClip(new GClipToRectangle(*c.clip, 0, 1, 0));
            // The clip reaches the back-end with a drawing, so an empty path carries it there.
            ASSERT_EQ(printer.play(new GPathGraphic(bundle, 0)), 0);
        }
        GPostScript* ps = printer.backEnd();
        const GPostScript::TextArea area = ps->printableAreaForText();
        EXPECT_EQ(area.angle, c.angle);
        // The box is given in the page's transformed units, so a quarter turn exchanges its sides.
        // The clip does not shrink it: that case expects the full 4800 by 6300 and the clip takes
        // effect in the count.
        EXPECT_EQ(area.box, c.box);
        const std::vector<std::int16_t> advances(5, c.advance);
        std::vector<std::uint8_t> codes{'a', 'b', 'c', 'd', 'e'};
        // The run receives raw pointers into both vectors, so they are named locals that live
        // until the count is done.
        GTextStringGraphic run(nullptr, 0, codes.data(), advances.data(), 5, c.start, nullptr, nullptr);
        std::uint16_t first = 0;
        EXPECT_EQ(ps->countVisibleCharacters(run, first), c.visible);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(printer.pageEnd(), 0);
        EXPECT_EQ(printer.end(), 0);
    }
}

} // namespace
