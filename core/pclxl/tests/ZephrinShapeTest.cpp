// The PCL XL back-end's shape, path, scan-line and raster commands, played
// through the back-end in a page of a job; the decoded points, scan lines
// and image rows equal what went in.

#include "GArcGraphic.h"
#include "GAttributeComposite.h"
#include "GBitmap.h"
#include "GBrush.h"
#include "GChordGraphic.h"
#include "GClipToSingleRectangle.h"
#include "GColorPaint.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GGraphicBundle.h"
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
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GStartScanLine.h"
#include "GTransformAttribute.h"
#include "ZephrinJob.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xltest;
using Bytes = std::vector<std::uint8_t>;
using Points = GPointListGraphic::Points;

namespace {

// A holder owning a copy of `points`: the shape copies them.
std::unique_ptr<Points> owning(const std::vector<GPoint>& points)
{
    // An empty vector's data() need not be null, so null is passed explicitly with the count of 0.
    // Callers dereference the holder inside the constructor call, and the temporary lives until
    // that whole expression is done.
    return std::unique_ptr<Points>(
        Points::copyOf(points.empty() ? nullptr : points.data(), static_cast<std::uint32_t>(points.size())));
}

// Moves before it stores, so `from` itself is not in the result: from (100, 200) by (5, -3) the
// first point is (105, 197).
std::vector<GPoint> steps(GPoint from, std::uint32_t count, GPoint step)
{
    std::vector<GPoint> points;
    for (std::uint32_t i = 0; i < count; ++i) {
        from = GPoint(from.x() + step.x(), from.y() + step.y());
        points.push_back(from);
    }
    return points;
}

// Every test gets its own job with a page already open. Commands are played into that page, and
// only the bytes each one added are examined, so the page need not be ended.
class Shapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 1200 dpi images are not dithered.
        ASSERT_EQ(job_.start({}, 1200), 0);
        ASSERT_EQ(job_.page(), 0);
    }
    // What playing `command` wrote, as a checked fragment.
    drvtest::pclxl::Report played(GCommand* command, std::uint16_t expected = 0)
    {
        // The position is kept as a number, since it stays valid while the output grows; an
        // iterator into the bytes might not.
        const std::size_t mark = job_.flushed().size();
        EXPECT_EQ(job_.play(command), expected);
        const Bytes& all = job_.flushed();
        last_ = Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
        // The bytes begin in the middle of a page, without the start of a job, so the checker must
        // be told that it gets a fragment.
        auto report = drvtest::pclxl::checkPclXl(last_, drvtest::pclxl::Options::fragment());
        EXPECT_TRUE(report.ok()) << report.summary();
        return report;
    }
    // The operator names of a dump, one per line.
    static std::string operators(const std::string& dump)
    {
        // Attribute and data lines in the dump start with a space and are skipped. Each name kept
        // is followed by one space, including the last, which is why the expected strings end in a
        // space.
        std::string out;
        std::size_t at = 0;
        while (at < dump.size()) {
            const std::size_t end = dump.find('\n', at);
            const std::string line = dump.substr(at, end - at);
            if (!line.empty() && line[0] != ' ')
                out += line + " ";
            // The last line may lack a newline: `end` is then npos, substr has taken the rest, and
            // moving to the end of the dump stops the loop.
            at = end == std::string::npos ? dump.size() : end + 1;
        }
        return out;
    }
    GZephrin& lang() { return job_.lang(); }

    Job job_;
    // The bytes of the latest command, kept beside the report so that a test can assert that
    // nothing at all was written.
    Bytes last_;
};

} // namespace

TEST_F(Shapes, PolylinePolygonAndPolylineTo)
{
    // A start point and 10 small steps: SetCursor and one byte run of 10.
    const std::vector<GPoint> line = steps(GPoint(100, 200), 11, GPoint(5, -3));
    // The start point and the first 10 of the 11 steps, so the last point drawn is line[9], which
    // is (150, 170).
    std::vector<GPoint> withStart = {GPoint(100, 200)};
    withStart.insert(withStart.end(), line.begin(), line.begin() + 10);
    auto report = played(new GPolyLineGraphic(*owning(withStart), nullptr, 0));
    // A line has no inside: painted without a brush, which then goes again
    // (here the printer's default, no brush being in the state).
    EXPECT_EQ(operators(report.dump),
              "NewPath SetCursor LineRelPath SetBrushSource PaintPath SetColorSpace SetBrushSource ");
    // The empty brush must stand directly before PaintPath; anywhere else the open line could be
    // filled.
    EXPECT_NE(report.dump.find("  NullBrush ubyte 0\nSetBrushSource\nPaintPath\n"), std::string::npos);
    EXPECT_NE(report.dump.find("  Point sint16_xy 100 200\n"), std::string::npos);
    // Steps of 5 and -3 fit in a signed byte, so ten points take two bytes each, 20 in all. The
    // start point went out through SetCursor and is not counted.
    EXPECT_NE(report.dump.find("  NumberOfPoints uint16 10\n  PointType ubyte 1\nLineRelPath\n  data[20]"),
              std::string::npos);
    // The back-end must remember the end of the line, because a following polyline-to starts
    // there.
    EXPECT_EQ(lang().currentPoint(), line[9]);

    // A polygon: the runs start at its first point, with a first step (0, 0).
    report =
        played(new GPolygonGraphic(*owning({GPoint(10, 10), GPoint(50, 10), GPoint(50, 40)}), nullptr, 0));
    EXPECT_EQ(operators(report.dump), "NewPath SetCursor LineRelPath CloseSubPath PaintPath ");
    ASSERT_EQ(report.paths.size(), 1u);
    // Three corners make four steps. After the (0, 0) one comes 10 - 50 = -40, the way back from
    // an x of 50 to the first corner.
    ASSERT_EQ(report.paths[0].points.size(), 4u);
    EXPECT_EQ(report.paths[0].points[0].x, 0);
    EXPECT_EQ(report.paths[0].points[0].y, 0);
    EXPECT_EQ(report.paths[0].points[1].x, -40);

    // A polyline-to without points writes nothing at all.
    report = played(new GPolyLineToGraphic(*owning({}), nullptr, 0));
    EXPECT_TRUE(last_.empty());
    // With points it continues from the current point.
    lang().setCurrentPoint(GPoint(0, 0));
    // No NewPath and no SetCursor: the steps are reckoned from the current point set above. They
    // are (3, 4) and then 300 - 3 = 297 across, which no longer fits in a signed byte, yet both
    // stay in one run.
    report = played(new GPolyLineToGraphic(*owning({GPoint(3, 4), GPoint(300, 4)}), nullptr, 0));
    EXPECT_EQ(operators(report.dump), "LineRelPath SetBrushSource PaintPath SetColorSpace SetBrushSource ");
    ASSERT_EQ(report.paths.size(), 1u);
    EXPECT_EQ(report.paths[0].points[1].x, 297);
}

// Shapes with more points than one command carries go out as several runs
// of one path.
TEST_F(Shapes, LongShapesSplitIntoRunsOfOnePath)
{
    std::vector<GPoint> line = {GPoint(0, 0)};
    const std::vector<GPoint> more = steps(GPoint(0, 0), 70000, GPoint(1, 0));
    // Wrapping keeps x between 0 and 999 however many points there are. Most steps are 1, but each
    // wrap steps back by 999, so the runs also hold steps too large for a byte.
    std::vector<GPoint> wrapped;
    for (const GPoint& p : more)
        wrapped.emplace_back(p.x() % 1000, p.y());
    line.insert(line.end(), wrapped.begin(), wrapped.end());
    auto report = played(new GPolyLineGraphic(*owning(line), nullptr, 0));
    EXPECT_EQ(std::count(report.dump.begin(), report.dump.end(), '\n') > 0, true);
    // The first and the last occurrence are the same, so the second run does not open or paint a
    // path of its own.
    EXPECT_EQ(report.dump.find("NewPath"), report.dump.rfind("NewPath"));
    EXPECT_EQ(report.dump.find("PaintPath"), report.dump.rfind("PaintPath"));
    std::size_t points = 0;
    for (const auto& run : report.paths) {
        // The number of points goes out as a uint16, so 65,535 is the most a single command can
        // state.
        EXPECT_LE(run.points.size(), 65535u);
        points += run.points.size();
    }
    // 70,001 points went in, but the first is the cursor position and belongs to no run.
    EXPECT_EQ(points, 70000u);

    // One start point and 11,000 curves of three points each. The small remainders keep the
    // coordinates low whatever the count.
    std::vector<GPoint> curves = {GPoint(0, 0)};
    for (std::uint32_t i = 0; i < 11000 * 3; ++i)
        curves.emplace_back(static_cast<int>(i % 100), static_cast<int>(i % 7));
    report = played(new GPolyBezierGraphic(*owning(curves), nullptr, 0));
    ASSERT_EQ(report.paths.size(), 2u);
    // A run ends only after a whole curve: 10,922 curves make 32,766 points, and the other 78 make
    // 234, together the 33,000 that followed the start.
    EXPECT_EQ(report.paths[0].points.size(), 10922u * 3);
    EXPECT_EQ(report.paths[1].points.size(), 78u * 3);
    // 0x95 is the BezierRelPath operator.
    EXPECT_EQ(report.paths[0].op, 0x95);
}

TEST_F(Shapes, BoxShapesAndTheCurrentPoint)
{
    // `make` builds the command only when its case runs, so each is played once. `attributes` is a
    // piece of the dump that must occur, and `current` is the point the back-end must hold
    // afterwards.
    struct Case {
        const char* name;
        std::function<GCommand*()> make;
        const char* op;
        std::string attributes;
        GPoint current;
    };
    // The centre is (50, 25), the point from which the arcs' end points are seen.
    const GRect box(0, 0, 100, 50);
    const auto list = [](GPoint a, GPoint b) { return owning({a, b}); };
    // An arc leaves the current point on the ellipse, not at the given end point. The line from
    // the centre towards (-20, 26) meets the ellipse at about (0.03, 25.71), and (0, 25) is
    // expected, without the fractions. The closed shapes leave it at the top left corner of their
    // box. For direction 0 the chord's two points change places; the pie with direction 1 keeps
    // them in order.
    const std::vector<Case> cases = {
        {"arc ending straight above the centre: the top of the ellipse",
         [&] { return new GArcGraphic(box, *list(GPoint(100, 25), GPoint(50, 0)), 1, nullptr, 0); },
         "ArcPath",
         "  BoundingBox sint16_box 0 0 100 50\n  StartPoint sint16_xy 100 25\n  EndPoint sint16_xy 50 0\n"
         "  ArcDirection ubyte 1\n",
         GPoint(50, 0)},
        {"arc ending left of the centre, clockwise",
         [&] { return new GArcGraphic(box, *list(GPoint(100, 25), GPoint(-20, 26)), 0, nullptr, 0); },
         "ArcPath", "  ArcDirection ubyte 0\n", GPoint(0, 25)},
        {"chord, direction 0: end point first",
         [&] { return new GChordGraphic(box, *list(GPoint(1, 2), GPoint(3, 4)), 0, nullptr, 0); },
         "ChordPath", "  StartPoint sint16_xy 3 4\n  EndPoint sint16_xy 1 2\n", GPoint(0, 0)},
        {"pie, direction 1: start point first",
         [&] {
             return new GPieGraphic(GRect(5, 6, 70, 80), *list(GPoint(1, 2), GPoint(3, 4)), 1, nullptr, 0);
         },
         "PiePath", "  StartPoint sint16_xy 1 2\n  EndPoint sint16_xy 3 4\n", GPoint(5, 6)},
        {"ellipse", [&] { return new GEllipseGraphic(GRect(7, 8, 20, 30), 2, nullptr, 0); }, "EllipsePath",
         "  BoundingBox sint16_box 7 8 20 30\n", GPoint(7, 8)},
        {"rectangle", [&] { return new GRectangleGraphic(GRect(9, 10, 20, 30), nullptr, 0); },
         "RectanglePath", "  BoundingBox sint16_box 9 10 20 30\n", GPoint(9, 10)},
        {"rounded rectangle",
         [&] {
             // The single point holds the width and height of the corner ellipse, not a position.
             return new GRoundedRectangleGraphic(GRect(1, 2, 20, 30), *owning({GPoint(4, 6)}), nullptr, 0);
         },
         "RoundRectanglePath", "  EllipseDimension uint16_xy 4 6\n", GPoint(1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one page. A plain PaintPath for the chord that follows the arcs thus
        // also shows that the brush was put back and nothing is left to send.
        const auto report = played(c.make());
        // An arc is open: stroked only, the brush going again after it.
        const std::string paint = std::string(c.op) == "ArcPath"
                                      ? " SetBrushSource PaintPath SetColorSpace SetBrushSource "
                                      : " PaintPath ";
        EXPECT_EQ(operators(report.dump), std::string("NewPath ") + c.op + paint);
        EXPECT_NE(report.dump.find(c.attributes), std::string::npos) << report.dump;
        EXPECT_EQ(lang().currentPoint(), c.current);
    }
}

TEST_F(Shapes, PathsPaintOnceAndNestedClosedPathsCloseSubpaths)
{
    // The inner path is filled and closed before it is put into the outer one, so both its
    // rectangle and its closing belong to the outer path's output.
    auto* inner = new GPathGraphic(nullptr, 0);
    inner->append(new GRectangleGraphic(GRect(1, 1, 5, 5), nullptr, 0));
    inner->close();
    GPathGraphic* outer = new GPathGraphic(nullptr, 0);
    outer->append(new GPolyLineGraphic(*owning({GPoint(0, 0), GPoint(10, 0), GPoint(10, 10)}), nullptr, 0));
    outer->append(inner);
    outer->append(new GPolyBezierGraphic(*owning({GPoint(0, 0), GPoint(1, 1), GPoint(2, 2), GPoint(3, 3)}),
                                         nullptr, 0));
    outer->close();
    const auto report = played(outer);
    // One NewPath and one PaintPath enclose everything. The inner path adds only its CloseSubPath
    // after the rectangle, and the outer one closes once after its last part. The polyline inside
    // the path does not switch the brush off, as it does when played alone.
    EXPECT_EQ(operators(report.dump),
              "NewPath SetCursor LineRelPath RectanglePath CloseSubPath SetCursor BezierRelPath CloseSubPath "
              "PaintPath ");
}

// A transparent raster operation, then a rectangle with a solid brush from
// its own graphic state: the paint comes between TxMode 0 and 1.
TEST_F(Shapes, StateOfTheCommandComesFirst)
{
    // The state travels in the command's own bundle, so playing the rectangle must send it before
    // the path is painted.
    auto* bundle = new GGraphicBundle(SettingKey::graphicState);
    bundle->setRasterOperation(new GRasterOperation(0xA0CA, 1, 0));
    bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0));
    const auto report = played(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, 0));
    const std::string ops = operators(report.dump);
    EXPECT_NE(ops.find("SetROP"), std::string::npos);
    EXPECT_NE(ops.find("SetBrushSource"), std::string::npos);
    EXPECT_NE(ops.find("NewPath RectanglePath SetPatternTxMode SetSourceTxMode PaintPath SetPatternTxMode "
                       "SetSourceTxMode "),
              std::string::npos)
        << ops;
    // Only the low byte of the operation is sent: 0xA0CA gives 0xCA, which is 202.
    EXPECT_NE(report.dump.find("  ROP3 ubyte 202\n"), std::string::npos);
}

TEST_F(Shapes, ScanLines)
{
    auto report = played(new GStartScanLine(nullptr, 0));
    EXPECT_EQ(operators(report.dump), "BeginScan ");
    EXPECT_EQ(lang().isInScanLines(), 1);
    // Row 7: runs [10, 20), [25, 26), [300, 310).
    const std::size_t mark = job_.flushed().size();
    // The first point gives the row in its y, and each further point is a run from its x up to,
    // but not including, its y.
    job_.play(new GScanLineGraphic(*owning({GPoint(0, 7), GPoint(10, 20), GPoint(25, 26), GPoint(300, 310)}),
                                   nullptr, 0));
    job_.play(new GScanLineGraphic(*owning({GPoint(0, 8)}), nullptr, 0)); // no run: nothing
    job_.play(new GEndScanLine(nullptr, 0));
    const Bytes& all = job_.flushed();
    const Bytes body(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    // Compared byte for byte, so the line without runs must have added nothing between the first
    // line and the end.
    EXPECT_EQ(body,
              (Bytes{0xB9, 0xFB, 20, 3, 10, 0, 7, 0, 3, 0, 2, 0, 0, 10, 0, 5, 0, 1, 0, 18, 1, 10, 0, 0xB8}));
    // BeginScan was written before `mark`, so its operator is put back in front; the checker needs
    // the whole sequence to decode the lines.
    const Bytes whole = {0xB6};
    Bytes sequence = whole;
    sequence.insert(sequence.end(), body.begin(), body.end());
    const auto decoded = drvtest::pclxl::checkPclXl(sequence, drvtest::pclxl::Options::fragment());
    ASSERT_EQ(decoded.scanLines.size(), 1u);
    EXPECT_EQ(decoded.scanLines[0].y, 7);
    // Each pair is a gap and a length, the gap counted from the end of the run before. After the
    // first run, which ends at 20, 25 - 20 = 5 with length 1, then 300 - 26 = 274 with length 10.
    // The first gap is 0 because the line starts at the first run.
    EXPECT_EQ(decoded.scanLines[0].pairs, (std::vector<std::uint16_t>{0, 10, 5, 1, 274, 10}));
    EXPECT_EQ(lang().isInScanLines(), 0);
}

// The printer takes nothing but scan lines between BeginScan and EndScan:
// a pen and brush that change on the way go with the next command after.
TEST_F(Shapes, StateChangesWaitForTheEndOfScanLines)
{
    // Makes a new bundle at each call, so no two commands share one, even when their colours and
    // widths are equal.
    const auto bundle = [](std::uint8_t grey, std::int16_t width) {
        auto* b = new GGraphicBundle(SettingKey::graphicState);
        b->setBrush(new GBrush(new GColorPaint(new GRGBColor(grey, grey, grey, 0)), 0));
        b->setPen(new GPen(width, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0));
        return b;
    };
    const std::size_t mark = job_.flushed().size();
    // The scan starts with grey 0 and a pen of 3. The scan line then brings grey 80 and a pen of
    // 9, and the two later commands repeat these, so the change happens inside the scan.
    job_.play(new GStartScanLine(bundle(0, 3), 0));
    job_.play(new GScanLineGraphic(*owning({GPoint(0, 7), GPoint(10, 20)}), bundle(80, 9), 0));
    job_.play(new GEndScanLine(bundle(80, 9), 0));
    job_.play(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle(80, 9), 0));
    const Bytes& all = job_.flushed();
    const auto report = drvtest::pclxl::checkPclXl(Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()),
                                                   drvtest::pclxl::Options::fragment());
    ASSERT_TRUE(report.ok()) << report.summary();
    const std::string ops = operators(report.dump);
    const std::size_t begin = ops.find("BeginScan "), end = ops.find("EndScan ");
    ASSERT_NE(end, std::string::npos) << ops;
    // Everything from BeginScan up to EndScan: a pen or brush operator written there would show up
    // in this text.
    EXPECT_EQ(ops.substr(begin, end - begin), "BeginScan ScanLineRel ") << ops;
    // The search starts at EndScan, because the first pen, of width 3, may have been set before
    // the scan and must not be taken for the new one.
    EXPECT_NE(ops.find("SetPenWidth", end), std::string::npos) << "the new pen after the scan: " << ops;
    // The new pen has to come before the rectangle is painted, or the rectangle would be drawn
    // with the old one.
    EXPECT_LT(ops.find("SetPenWidth", end), ops.find("PaintPath", end)) << ops;
}

namespace {

// A 16 x 8 picture of 8 bits a pixel whose bytes count up from 0, held in `bits`.
GBitmap rampImage(std::vector<std::uint8_t>& bits)
{
    // The 128 bytes run from 0 to 127 without a repeat, and the pixel at row y, column x is y * 16
    // + x. Any shifted, swapped or mirrored pixel therefore shows in a comparison.
    bits.resize(16 * 8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>(i);
    GBitmapDescription d;
    // The bitmap points into the caller's vector, which must outlive it and must not be resized
    // while it is in use.
    d.bits = bits.data();
    d.byteSize = static_cast<std::uint32_t>(bits.size());
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, 16, 8);
    d.bitsPerPixel = 8;
    d.channelOrder = 1;
    return GBitmap(d);
}

} // namespace

TEST_F(Shapes, RasterCommandsAreClipped)
{
    std::vector<std::uint8_t> bits;
    const GBitmap image = rampImage(bits);

    // The clip is the graphic state's (sent when the state changed); the
    // raster visit itself is looked at here.
    const auto rasterUnder = [&](const GRect& clip, const GRect& destination) {
        // Each call adds its clip to the same graphic state. The first clip, from 500 to 600, does
        // not touch the second image, so the half that is sent there shows that the newer clip
        // counts.
        auto* graphic = dynamic_cast<GAttributeComposite*>(lang().stateFor(SettingKey::graphicState));
        EXPECT_NE(graphic, nullptr);
        graphic->append(new GClipToSingleRectangle(clip, 0, 1, 0));
        // The raster is visited directly instead of being played, so the clip itself is not
        // written and an image outside it leaves no bytes.
        GRasterGraphic raster(image, nullptr, GRect(0, 0, 16, 8), destination, GBitmap());
        const std::size_t mark = job_.flushed().size();
        EXPECT_EQ(lang().visitRasterGraphic(&raster), 0);
        const Bytes& all = job_.flushed();
        last_ = Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
        auto report = drvtest::pclxl::checkPclXl(last_, drvtest::pclxl::Options::fragment());
        EXPECT_TRUE(report.ok()) << report.summary();
        return report;
    };
    // Entirely outside the clip: nothing at all, not even SetCursor.
    rasterUnder(GRect(500, 500, 600, 600), GRect(0, 0, 16, 8));
    EXPECT_TRUE(last_.empty());

    // Half inside: the left half of the image is sent.
    const auto report = rasterUnder(GRect(100, 0, 108, 600), GRect(100, 0, 116, 8));
    EXPECT_NE(report.dump.find("  Point sint16_xy 100 0\nSetCursor\n"), std::string::npos) << report.dump;
    // The clip leaves x from 100 to 108 of a destination 16 wide. At one to one that is 8 columns,
    // and the cursor stays at the left edge.
    EXPECT_NE(report.dump.find("  DestinationSize uint16_xy 8 8\n"), std::string::npos);
    ASSERT_EQ(report.images.size(), 1u);
    ASSERT_EQ(report.images[0].rows.size(), 8u);
    // Row y starts at byte y * 16 and only its first 8 bytes are expected: for row 1 the values 16
    // to 23.
    for (std::size_t y = 0; y < 8; ++y)
        EXPECT_EQ(report.images[0].rows[y], (Bytes{bits.begin() + static_cast<std::ptrdiff_t>(y * 16),
                                                   bits.begin() + static_cast<std::ptrdiff_t>(y * 16 + 8)}));
}

// The printer takes neither a mirrored destination nor a source past the
// bitmap: the rows go turned over under an upright destination, and only
// the bitmap's part of the source goes, at the scale of the whole.
TEST_F(Shapes, MirroredAndOverlongImagesGoAsThePrinterTakesThem)
{
    std::vector<std::uint8_t> bits;
    const GBitmap image = rampImage(bits);
    // Cuts columns `from` up to, but not including, `to` out of row y of the picture.
    const auto row = [&](std::size_t y, std::size_t from, std::size_t to) {
        return Bytes(bits.begin() + static_cast<std::ptrdiff_t>(y * 16 + from),
                     bits.begin() + static_cast<std::ptrdiff_t>(y * 16 + to));
    };
    const auto sent = [&](const GRect& source, const GRect& destination) {
        GRasterGraphic raster(image, nullptr, source, destination, GBitmap());
        const std::size_t mark = job_.flushed().size();
        EXPECT_EQ(lang().visitRasterGraphic(&raster), 0);
        const Bytes& all = job_.flushed();
        auto report = drvtest::pclxl::checkPclXl(Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()),
                                                 drvtest::pclxl::Options::fragment());
        EXPECT_TRUE(report.ok()) << report.summary();
        return report;
    };
    // `size` is the upright destination expected in the output, and `expected` gives the decoded
    // row for each row number.
    struct Case {
        const char* what;
        GRect source, destination;
        const char* size;
        std::function<Bytes(std::size_t)> expected;
    };
    // Mirroring either the source or the destination from left to right gives the same reversed
    // rows; upside down, row 0 is the picture's row 7. In the last case 16 source columns cover 32
    // dots, a factor of 2. The picture has only 8 of those columns, so 8 pixels are sent for a
    // destination 16 wide.
    const std::vector<Case> cases = {
        {"left to right", GRect(0, 0, 16, 8), GRect(116, 0, 100, 8), "16 8",
         [&](std::size_t y) {
             Bytes r = row(y, 0, 16);
             std::reverse(r.begin(), r.end());
             return r;
         }},
        {"upside down", GRect(0, 0, 16, 8), GRect(100, 8, 116, 0), "16 8", [&](std::size_t y) { return row(7 - y, 0, 16); }},
        {"mirrored source", GRect(16, 0, 0, 8), GRect(100, 0, 116, 8), "16 8",
         [&](std::size_t y) {
             Bytes r = row(y, 0, 16);
             std::reverse(r.begin(), r.end());
             return r;
         }},
        {"source past the right edge", GRect(8, 0, 24, 8), GRect(100, 0, 132, 8), "16 8",
         [&](std::size_t y) { return row(y, 8, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = sent(c.source, c.destination);
        // Every case starts at (100, 0), the top left corner of the upright destination, even
        // where the rectangle was given from 116 or from the bottom.
        EXPECT_NE(report.dump.find("  Point sint16_xy 100 0\nSetCursor\n"), std::string::npos) << report.dump;
        EXPECT_NE(report.dump.find(std::string("  DestinationSize uint16_xy ") + c.size + "\n"), std::string::npos)
            << report.dump;
        ASSERT_EQ(report.images.size(), 1u);
        ASSERT_EQ(report.images[0].rows.size(), 8u);
        for (std::size_t y = 0; y < 8; ++y)
            EXPECT_EQ(report.images[0].rows[y], c.expected(y)) << "row " << y;
    }
}

TEST(ZephrinShapes, RasterPageWithoutMedium)
{
    // A page without a medium clips to 32,767 square: an image far right still prints.
    Job job;
    // 1200 again, so the bytes of the image come back undithered.
    ASSERT_EQ(job.start({}, 1200), 0);
    ASSERT_EQ(job.page(Page().noMedium()), 0);
    GBitmapDescription d;
    std::vector<std::uint8_t> bits(4 * 4, 0x5A);
    d.bits = bits.data();
    d.byteSize = 16;
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, 4, 4);
    d.bitsPerPixel = 8;
    // The destination ends at 30,004, inside the 32,767 limit. A clip that came out smaller or
    // empty would leave the image out and fail the count below.
    EXPECT_EQ(job.play(new GRasterGraphic(GBitmap(d), nullptr, GRect(0, 0, 4, 4),
                                          GRect(30000, 30000, 30004, 30004), GBitmap())),
              0);
    job.endPage();
    job.end();
    const auto report = drvtest::pclxl::checkPclXl(job.bytes());
    EXPECT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.images.size(), 1u);
    EXPECT_EQ(report.images[0].rows.size(), 4u);
    EXPECT_EQ(report.images[0].rows[0], (Bytes{0x5A, 0x5A, 0x5A, 0x5A}));
}

// The page's transform reaches the graphic state at page start and goes out
// with the first drawing of the page.
TEST(ZephrinShapes, PageTransformGoesOutWithTheFirstDrawing)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    // The transform is put into the page's own state before the page starts; the drawing later
    // brings a bundle with nothing but a pen.
    GState* page = pageState(Page());
    page->append(new GTransformAttribute(0, GPoint(30, 40), GScaleFactors(0.5f, 0.5f)));
    ASSERT_EQ(job.play(new GPageStart(page, 0)), 0);
    // Marked after the page start, so what is found below was written with the rectangle and not
    // with the page.
    const std::size_t mark = job.flushed().size();
    auto* bundle = new GGraphicBundle(SettingKey::graphicState);
    bundle->setPen(new GPen(1, nullptr, 0));
    ASSERT_EQ(job.play(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, 0)), 0);
    const Bytes& all = job.flushed();
    const auto report =
        drvtest::pclxl::checkPclXl(Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()),
                                   drvtest::pclxl::Options::fragment());
    EXPECT_TRUE(report.ok()) << report.summary();
    // SetPageDefaultCTM comes first and returns to the default matrix, so the origin and the scale
    // are not added to an earlier transform.
    EXPECT_NE(report.dump.find("SetPageDefaultCTM\n  PageOrigin sint16_xy 30 40\nSetPageOrigin\n"),
              std::string::npos)
        << report.dump;
    EXPECT_NE(report.dump.find("  PageScale real32_xy 0.5 0.5\nSetPageScale\n"), std::string::npos);
    // The printer applies the transform in force when it reads the path, so the scale must go out
    // before the rectangle's coordinates.
    EXPECT_LT(report.dump.find("SetPageScale"), report.dump.find("RectanglePath"));
}
