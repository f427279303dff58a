// The shape commands: what each constructor makes of its arguments, the
// bounding boxes, copies and borrowed points, equality, and the stored
// form with the poly-Bézier's closed flag.

#include "GArcGraphic.h"
#include "GChordGraphic.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GoldenBytes.h"
#include "JournalGraphics.h"
#include "RWFile.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using drvtest::LeBytes;
using journaltest::borrowing;
using journaltest::owning;
using journaltest::Points;
using journaltest::pointsOf;

namespace {

using Make = std::function<GPointListGraphic*(const Points&)>;

// Given as left, top, right, bottom. The rectangle-based makers below all build on it, and the
// tests compare their bounding boxes with it.
const GRect someRect(-10, -20, 100, 200);

// The makers give tables and loops one signature for all the shapes. They return a bare new
// object, so the caller has to take ownership, as the tests do with a unique_ptr. The two trailing
// arguments are the state, here none, and the key.
Make polyLine = [](const Points& p) { return new GPolyLineGraphic(p, nullptr, 0); };
Make polygon = [](const Points& p) { return new GPolygonGraphic(p, nullptr, 0); };
Make polyBezier = [](const Points& p) { return new GPolyBezierGraphic(p, nullptr, 0); };
Make polyLineTo = [](const Points& p) { return new GPolyLineToGraphic(p, nullptr, 0); };
Make polyBezierTo = [](const Points& p) { return new GPolyBezierToGraphic(p, nullptr, 0); };
Make scanLine = [](const Points& p) { return new GScanLineGraphic(p, nullptr, 0); };
// The argument after the points is the arc direction: 1 for arc and pie, 0 for chord. The
// constructor test checks these values by class id, so a change here has to be made there too.
Make arc = [](const Points& p) { return new GArcGraphic(someRect, p, 1, nullptr, 0); };
Make chord = [](const Points& p) { return new GChordGraphic(someRect, p, 0, nullptr, 0); };
Make pie = [](const Points& p) { return new GPieGraphic(someRect, p, 1, nullptr, 0); };
Make roundedRect = [](const Points& p) { return new GRoundedRectangleGraphic(someRect, p, nullptr, 0); };
// The points are ignored. The parameter is there only so that the rectangle fits Make and can
// stand in a loop with the other shapes.
Make rectangle = [](const Points&) { return new GRectangleGraphic(someRect, nullptr, 0); };

// All eight coordinates differ, so a swapped x and y or a point that lands in the wrong field
// shows up in a comparison.
const GPoint a(1, 2), b(3, 4), c(5, 6), d(7, 8);

} // namespace

// Each row feeds one list to a maker and says where the points must end up: in the start, end or
// corner field, or still in the list. What a constructor takes out is no longer counted by
// pointCount().
TEST(ShapeCommand, ConstructorsMapTheirArguments)
{
    // An empty start, end or corner in a row stands for the default point, which a field keeps
    // when the input has no point for it.
    struct Case {
        const char* name;
        Make make;
        std::vector<GPoint> input;
        GPoint start, end, corner;
        std::vector<GPoint> points;
    };
    // A polygon is closed by putting its last point in front: a, b, c becomes c, a, b, c. With a,
    // b, a the first and last points are already equal, and a single point is its own first and
    // last, so neither list grows.
    const Case cases[] = {
        {"polyline takes its start out", polyLine, {a, b, c}, a, {}, {}, {b, c}},
        {"polyline without points", polyLine, {}, {}, {}, {}, {}},
        {"arc takes start and end out", arc, {a, b}, a, b, {}, {}},
        {"arc with one point: end stays (0, 0)", arc, {a}, a, {}, {}, {}},
        {"chord without points", chord, {}, {}, {}, {}, {}},
        {"pie keeps points after the second", pie, {a, b, c}, a, b, {}, {c}},
        {"polygon is closed last-first", polygon, {a, b, c}, {}, {}, {}, {c, a, b, c}},
        {"closed polygon unchanged", polygon, {a, b, a}, {}, {}, {}, {a, b, a}},
        {"one-point polygon is closed", polygon, {a}, {}, {}, {}, {a}},
        {"empty polygon", polygon, {}, {}, {}, {}, {}},
        {"rounded rectangle takes its corner out", roundedRect, {d, a}, {}, {}, d, {a}},
        {"poly-Bézier takes its start out", polyBezier, {a, b, c, d}, a, {}, {}, {b, c, d}},
        {"polyline-to keeps the list", polyLineTo, {a, b}, {}, {}, {}, {a, b}},
        {"poly-Bézier-to keeps the list", polyBezierTo, {a, b, c}, {}, {}, {}, {a, b, c}},
        {"scan line keeps the list", scanLine, {a, b}, {}, {}, {}, {a, b}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Declared before the shape, so it is destroyed after it. The shape may still point into
        // this vector while the checks below run.
        std::vector<GPoint> input = k.input;
        std::unique_ptr<GPointListGraphic> shape(k.make(*borrowing(input)));
        EXPECT_EQ(shape->startPoint(), k.start);
        EXPECT_EQ(shape->endPoint(), k.end);
        EXPECT_EQ(shape->cornerSize(), k.corner);
        EXPECT_EQ(pointsOf(*shape), k.points);
        // Shapes without a direction argument report 2. The ids 652 and 656 were made with 1, and
        // 654, the chord, with 0.
        EXPECT_EQ(shape->arcDirection(), shape->isA() == 652 || shape->isA() == 656 ? 1
                                         : shape->isA() == 654                      ? 0
                                                                                    : 2);
        // The index one past the end gives null. For the rows with an empty list this is index 0,
        // so an empty shape is covered as well.
        EXPECT_EQ(shape->pointAt(shape->pointCount()), nullptr);
    }

    // Rectangle-based shapes start with their rectangle as a valid box.
    for (const Make& make : {arc, chord, pie, roundedRect, rectangle}) {
        // Two points are enough for arc, chord and pie to fill start and end, while the rounded
        // rectangle takes its corner and keeps one in its list. In none of these cases do points
        // passed to the constructor unset the box, unlike points passed to setPoints().
        std::vector<GPoint> input{a, b};
        std::unique_ptr<GPointListGraphic> shape(make(*borrowing(input)));
        EXPECT_EQ(shape->isBoxValid(), 1);
        EXPECT_EQ(shape->boundingBox(), someRect);
    }

    // Eight points go in and the start is taken out, which leaves the seven of the name. At three
    // points a curve that makes two curves, and the seventh point does not count.
    std::vector<GPoint> seven(8, a);
    std::unique_ptr<GPointListGraphic> bezier(polyBezier(*borrowing(seven)));
    EXPECT_EQ(bezier->bezierCount(), 2u);
    // The y of the first point is the row, and the points after it are runs from one x to another.
    // Three points therefore hold two runs.
    std::vector<GPoint> runs{{0, 7}, {2, 5}, {9, 12}};
    GScanLineGraphic scan(*borrowing(runs), nullptr, 0);
    EXPECT_EQ(scan.runCount(), 2u);
}

// Boxes as the shapes are drawn: every shape with a point gets one, and
// the start point counts only where it is a drawn vertex.
TEST(ShapeCommand, BoundingBoxes)
{
    // The box is written as left, top, right, bottom, so it can be read straight off the smallest
    // and largest coordinates of the input.
    struct Case {
        const char* name;
        Make make;
        std::vector<GPoint> input;
        GRect box;
    };
    // Whether the start counts shows in the numbers. The one-segment polyline needs its start (10,
    // 20) to reach left 10 and bottom 20. The polygon's start field stays (0, 0), and counting it
    // would pull the box to the origin. For the scan line, row 7 with two runs gives top 7 and
    // bottom 7 + 2 = 9, and the runs span x from 2 to 12.
    const Case cases[] = {
        {"polyline", polyLine, {{10, 20}, {30, 5}, {0, 40}}, GRect(0, 5, 30, 40)},
        {"one-segment polyline", polyLine, {{10, 20}, {30, 5}}, GRect(10, 5, 30, 20)},
        {"polyline of a start point only", polyLine, {{10, 20}}, GRect(0, 0, 0, 0)},
        {"polygon: its start is no vertex", polygon, {{10, 20}, {30, 5}, {15, 40}}, GRect(10, 5, 30, 40)},
        {"polyline-to", polyLineTo, {{10, 20}, {30, 5}}, GRect(10, 5, 30, 20)},
        {"poly-Bézier-to", polyBezierTo, {{10, 20}, {30, 5}, {15, 40}}, GRect(10, 5, 30, 40)},
        {"poly-Bézier with its start",
         polyBezier,
         {{-1, 20}, {30, 5}, {15, 40}, {12, 12}},
         GRect(-1, 5, 30, 40)},
        {"arc: its rectangle", arc, {{500, 500}, {600, 600}}, someRect},
        {"scan line: row, runs, bottom row + runs", scanLine, {{0, 7}, {2, 5}, {9, 12}}, GRect(2, 7, 12, 9)},
        {"scan line without runs", scanLine, {{0, 7}}, GRect(0, 0, 0, 0)},
        {"empty scan line", scanLine, {}, GRect(0, 0, 0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<GPoint> input = k.input;
        std::unique_ptr<GPointListGraphic> shape(k.make(*borrowing(input)));
        EXPECT_EQ(shape->boundingBox(), k.box);
    }
}

TEST(ShapeCommand, BoxIsCachedUntilThePointsChange)
{
    // The box is worked out on the first request, so a fresh polyline has none yet.
    std::vector<GPoint> first{{10, 20}, {30, 5}, {0, 40}};
    GPolyLineGraphic line(*borrowing(first), nullptr, 0);
    EXPECT_EQ(line.isBoxValid(), 0);
    EXPECT_EQ(line.boundingBox(), GRect(0, 5, 30, 40));
    // The new start lies far outside the cached box, so a recomputation would be visible at once.
    // It shows up only after setPoints() below has dropped the cache.
    line.setStartPoint(GPoint(-50, -50));
    EXPECT_EQ(line.boundingBox(), GRect(0, 5, 30, 40)) << "setters leave the cached box";

    std::vector<GPoint> second{{60, 70}};
    // Unlike the constructor, setPoints() takes no start out of the list: (60, 70) stays a list
    // point and the start remains (-50, -50). The next box spans these two.
    line.setPoints(*borrowing(second));
    EXPECT_EQ(line.isBoxValid(), 0);
    EXPECT_EQ(line.boundingBox(), GRect(-50, -50, 60, 70));

    // A rectangle-based shape loses its rectangle as box once it has points.
    GRectangleGraphic box(someRect, nullptr, 0);
    // With the rectangle gone as box, the new one spans the point (60, 70) and the start, which is
    // still (0, 0).
    box.setPoints(*borrowing(second));
    EXPECT_EQ(box.boundingBox(), GRect(0, 0, 60, 70));

    // The scan line recomputes on every request.
    std::vector<GPoint> runs{{0, 7}, {2, 5}};
    // One run on row 7 gives a box one row high, from 7 to 8, with the x range 2 to 5 of that run.
    GScanLineGraphic scan(*borrowing(runs), nullptr, 0);
    EXPECT_EQ(scan.boundingBox(), GRect(2, 7, 5, 8));
    // The shape borrows this vector, so the write reaches it without any call that could drop a
    // cache. The box has to follow to x 1 to 9 all the same.
    runs[1] = GPoint(1, 9);
    EXPECT_EQ(scan.boundingBox(), GRect(1, 7, 9, 8));
}

TEST(ShapeCommand, CopiesKeepTheKeyAndBorrowOnlyWhatTheSourceBorrows)
{
    // This vector must outlive both the shape and its copy, since both point into it.
    std::vector<GPoint> recorder{a, b, c};
    GPolyLineGraphic borrowed(*borrowing(recorder), journaltest::bundleWithCap(1), 42);
    (void)borrowed.boundingBox();
    // The source's box has just been computed, yet the copy starts with none. Key and state carry
    // over, while the serial is the copy's own.
    std::unique_ptr<GPolyLineGraphic> copy(static_cast<GPolyLineGraphic*>(borrowed.copy()));
    EXPECT_EQ(copy->key(), 42u);
    EXPECT_NE(copy->serial(), borrowed.serial());
    EXPECT_EQ(copy->state(), borrowed.state());
    EXPECT_EQ(copy->isBoxValid(), 0);
    // Index 0 of the list is the recorder's second point, because the constructor took the first
    // out as the start.
    EXPECT_EQ(copy->pointAt(0), &recorder[1]) << "a borrowing source gives a borrowing copy";
    EXPECT_EQ(copy->equalTo(&borrowed), 1) << "an unset box is not compared";

    // An owning source gives an owning copy, which outlives the source.
    auto source = std::make_unique<GPolyLineGraphic>(*owning({a, b, c}), nullptr, 7);
    // The copy has to hold its own array: the source is destroyed two lines down, and the points
    // are read after that.
    GPolyLineGraphic owned(*source);
    EXPECT_NE(owned.pointAt(0), source->pointAt(0));
    source.reset();
    EXPECT_EQ(pointsOf(owned), (std::vector<GPoint>{b, c}));

    // Assignment, also onto itself.
    GPolyLineGraphic target(*owning({d, d}), nullptr, 3);
    // Assignment replaces the points but leaves the target's key, so it is still 3 at the end. In
    // the self-assignment, freeing the old points before copying would lose them.
    target = owned;
    target = *&target;
    EXPECT_EQ(pointsOf(target), (std::vector<GPoint>{b, c}));
    EXPECT_EQ(target.key(), 3u);
}

// Short lists are copied into the shape itself, long ones onto the heap;
// either way the caller's array and the source shape may go.
TEST(ShapeCommand, AfterOwnDataTheCallerMayReuseItsArray)
{
    // The middle size lies at the border between the two kinds of storage. The polyline gives up
    // its start and so keeps exactly smallListPoints points, while the scan line keeps one more
    // than that.
    for (std::size_t size :
         {std::size_t{4}, std::size_t{GPointListGraphic::smallListPoints + 1}, std::size_t{40}}) {
        SCOPED_TRACE(size);
        std::vector<GPoint> expected;
        for (std::size_t i = 0; i < size; ++i)
            expected.emplace_back(static_cast<int>(i), static_cast<int>(2 * i));
        auto recorder = std::make_unique<std::vector<GPoint>>(expected);
        // Closing needs one more point than the caller's array has, so the polygon already holds
        // its own list and needs no ownData() call.
        GPolygonGraphic closedCopy(*borrowing(*recorder), nullptr, 0); // closing copied already
        GPolyLineGraphic line(*borrowing(*recorder), nullptr, 0);
        auto scan = std::make_unique<GScanLineGraphic>(*borrowing(*recorder), nullptr, 0);
        // Both calls have to come before the array is overwritten, as until then the shapes only
        // point into it.
        line.ownData();
        scan->ownData();
        // The overwrite makes a leftover borrowed pointer fail the comparisons even in a build
        // without a memory checker.
        std::fill(recorder->begin(), recorder->end(), GPoint(99, 99));
        recorder.reset(); // any read of the old array now shows under ASan
        // Copied from a shape that owns its points and read after that shape is gone, so a copy
        // that shared the source's storage would fail here.
        GScanLineGraphic copy(*scan);
        scan.reset();
        EXPECT_EQ(pointsOf(line), std::vector<GPoint>(expected.begin() + 1, expected.end()));
        EXPECT_EQ(pointsOf(copy), expected);
        EXPECT_EQ(copy.points().ownsData, 1);
        // The expected polygon is the last point followed by the whole list. For size 4 that is
        // (3, 6) and then (0, 0) to (3, 6).
        std::vector<GPoint> closed{expected.back()};
        closed.insert(closed.end(), expected.begin(), expected.end());
        EXPECT_EQ(pointsOf(closedCopy), closed);

        // The target starts with a single point, so the assignment has to make room for the longer
        // list. Changing the source afterwards must not reach it.
        GScanLineGraphic assigned(*owning({a}), nullptr, 0);
        assigned = copy;
        copy.setPoints(*owning({b}));
        EXPECT_EQ(pointsOf(assigned), expected);
    }
}

TEST(ShapeCommand, Equality)
{
    std::vector<GPoint> pts{a, b, c};
    GPolyLineToGraphic lineTo(*borrowing(pts), nullptr, 0);
    GPolyBezierToGraphic bezierTo(*borrowing(pts), nullptr, 0);
    EXPECT_EQ(lineTo.equalTo(&bezierTo), 0) << "identical fields, other class";

    // One shape borrows its points and the other owns them, so equality has to compare values and
    // not addresses.
    GPolyLineToGraphic other(*owning({a, b, c}), nullptr, 0);
    EXPECT_EQ(lineTo.equalTo(&other), 1);
    // A shape made without a direction has 2, so any other value is enough to tell the two apart.
    other.setArcDirection(5);
    EXPECT_EQ(lineTo.equalTo(&other), 0);

    // Valid boxes are compared; once either is unset, only the points count.
    GRectangleGraphic one(GRect(0, 0, 1, 1), nullptr, 0), two(GRect(0, 0, 2, 2), nullptr, 0);
    EXPECT_EQ(one.equalTo(&two), 0);
    // setPoints() unsets both boxes, and with them the only difference between the two rectangles.
    // The same points then make them equal.
    one.setPoints(*borrowing(pts));
    two.setPoints(*borrowing(pts));
    EXPECT_EQ(one.equalTo(&two), 1);

    GPolyBezierGraphic open(*borrowing(pts), nullptr, 0), closed(*borrowing(pts), nullptr, 0);
    closed.setClosed(1);
    EXPECT_EQ(open.equalTo(&closed), 0) << "a closed curve is another figure";
}

// Hand-made from the field table: a closed curve, no state.
TEST(ShapeCommand, ClosedPolyBezierStoredFormIsByteExact)
{
    // The first point becomes the start, so the record has three list points, 3 to 8, and the
    // start (1, 2) follows after the box.
    GPolyBezierGraphic curve(*owning({a, b, c, d}), nullptr, 5);
    curve.setClosed(1);
    // Serials differ from object to object, so a fixed one is needed for a byte-exact record. It
    // is the 9 in the object part below.
    curve.setSerial(9);
    LeBytes body;
    body.objectPart(5, 9).u32(1).nil().u32(1);                           // command and graphic parts
    body.u32(1).u32(2).u32(3).u16(3).u16(4).u16(5).u16(6).u16(7).u16(8); // direction, count, points
    body.u32(0).u16(0).u16(0).u16(0).u16(0);                             // box not valid
    body.u16(1).u16(2).u16(0).u16(0).u16(0).u16(0);                      // start, end, corner
    body.u32(2).u32(1);                                                  // version 2, closed
    LeBytes record;
    record.object(653, body.out);
    const std::string bytes = drvtest::storeRecord(&curve);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(record.out), drvtest::toBytes(bytes)));
    // The size announced before storing has to match the bytes really written, including the flag
    // after the version.
    EXPECT_EQ(bytes.size(), curve.recursiveStoreSize());

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<GPolyBezierGraphic*>(back.get())->isClosed(), 1);
}

// A curve stored before the flag was kept (version 1) restores open and
// leaves the input aligned for the next record.
TEST(ShapeCommand, PolyBezierOfVersionOneRestoresOpen)
{
    // One list point, (3, 4), and no valid box. The record ends with version 1 and has no flag
    // after it.
    LeBytes body;
    body.objectPart(5, 9).u32(1).nil().u32(1);
    body.u32(1).u32(2).u32(1).u16(3).u16(4);
    body.u32(0).u16(0).u16(0).u16(0).u16(0).u16(1).u16(2).u16(0).u16(0).u16(0).u16(0);
    body.u32(1);
    LeBytes input;
    // A rectangle record follows directly. If the curve took a flag that version 1 does not have,
    // it would eat the first four bytes of this one and the second read would go wrong.
    input.object(653, body.out)
        .object(659, LeBytes()
                         .objectPart(6, 10)
                         .u32(1)
                         .nil()
                         .u32(1)
                         .u32(1)
                         .u32(2)
                         .u32(0)
                         .u32(1)
                         .u16(1)
                         .u16(2)
                         .u16(3)
                         .u16(4)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u32(1)
                         .out);
    std::istringstream is(input.out);
    RWbistream s(is);
    RWCollectable* first = nullptr;
    RWCollectable* second = nullptr;
    s >> first >> second;
    // Ownership is taken before the first assertion, so a failing one that leaves the test does
    // not leak the objects.
    std::unique_ptr<RWCollectable> f(first), g(second);
    ASSERT_TRUE(s.good());
    auto* curve = dynamic_cast<GPolyBezierGraphic*>(first);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->isClosed(), 0);
    EXPECT_EQ(pointsOf(*curve), (std::vector<GPoint>{b}));
    auto* box = dynamic_cast<GRectangleGraphic*>(second);
    ASSERT_NE(box, nullptr);
    // The record marks its box as valid, so the stored 1, 2, 3, 4 comes back as it stands although
    // the list is empty.
    EXPECT_EQ(box->boundingBox(), GRect(1, 2, 3, 4));
}

TEST(ShapeCommand, GoldenPolyLineWithItsBundle)
{
    GPolyLineGraphic line(*owning({{10, 20}, {30, 5}, {0, 40}}), journaltest::bundleWithCap(2), 11);
    (void)line.boundingBox();
    // Serials of both the shape and its state go into the record, so both are cleared to keep the
    // bytes the same from run to run. The box was requested first, so it is stored as valid.
    line.clearSerials();
    line.state()->clearSerials();
    const std::string bytes = drvtest::storeRecord(&line);
    EXPECT_EQ(bytes.size(), line.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/journal/tests/golden/polyline.bundle.binary.bin",
                                           drvtest::toBytes(bytes)));
}

namespace {

// What a record read from the start of a file gives: the object, whether
// the file stayed good, and where reading stopped.
struct FileRead {
    std::unique_ptr<RWCollectable> object;
    bool good = false;
    // Stays -1 when the bytes could not be written or the file not rewound, which no real offset
    // can be.
    RWoffset end = -1;
};

// Writes the bytes, goes back to the start and reads one record. A failure before the read returns
// the defaults: no object, not good.
FileRead readBack(RWFile& file, const std::string& bytes)
{
    FileRead read;
    if (!file.Write(bytes.data(), bytes.size()) || !file.SeekTo(0))
        return read;
    // The object may be null with the file still good, as after a nil record, so the two are
    // reported separately.
    read.object.reset(RWCollectable::tryRecursiveRestore(file));
    read.good = !file.Error();
    read.end = file.CurOffset();
    return read;
}

// A closed curve's record: the object part's and the point list's versions,
// the count stored and the points given may each be wrong.
std::string curveRecord(std::uint32_t objectVersion, std::uint32_t listVersion, std::uint32_t count, int given)
{
    LeBytes body;
    body.objectPart(objectVersion, 5, 9).u32(1).nil().u32(1);
    body.u32(listVersion).u32(2).u32(count);
    for (int i = 0; i < given; ++i)
        body.u16(static_cast<std::uint16_t>(3 + 2 * i)).u16(static_cast<std::uint16_t>(4 + 2 * i));
    body.u32(1).u16(1).u16(2).u16(30).u16(40);      // a valid box
    body.u16(1).u16(2).u16(5).u16(6).u16(7).u16(8); // start, end, corner
    body.u32(2).u32(1);                             // version 2, closed
    return LeBytes().object(653, body.out).out;
}

} // namespace

// Spooled pages are read from files held in memory, where a record's
// header, its object part and a point list's fields are taken in place:
// what that gives, damaged input included, is what reading value by value
// from a plain file gives.
TEST(ShapeCommand, ARecordReadsTheSameFromAHeldFileAsFromAPlainOne)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool good;
        std::size_t points;
    };
    const std::string whole = curveRecord(1, 1, 3, 3);
    // With four points claimed and three given, the fourth is read from the box's valid mark as
    // (1, 0), and the later fields move up by four bytes. The corner takes the version 2, and the
    // flag's 1 is read as the version. Version 1 has no flag, so the record ends exactly where the
    // bytes do and the file stays good. A count of 1000 runs past the end instead.
    const Case cases[] = {
        {"whole", whole, true, 3},
        {"no points", curveRecord(1, 1, 0, 0), true, 0},
        {"point list's version refused", curveRecord(1, 7, 3, 3), true, 0},
        {"object part's version refused", curveRecord(2, 1, 3, 3), true, 0},
        {"count past the record", curveRecord(1, 1, 1000, 3), false, 0},
        // The fields shift by one point; the curve's flag then reads as version 1.
        {"count one past the points given", curveRecord(1, 1, 4, 3), true, 4},
        {"a nil record before a curve", LeBytes().nil().out + whole, true, 0},
        {"a reference to nothing read", LeBytes().reference(0).out + whole, false, 0},
        {"a header cut short", whole.substr(0, 10), false, 0},
        {"a body cut short", whole.substr(0, whole.size() - 30), false, 0},
    };
    drvtest::TempDir dir("record-held");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWFile held(RWFile::InMemory{});
        // Opened with "wb+", which empties the file, so nothing of the previous, perhaps longer,
        // case is left behind the new bytes.
        RWFile plain((dir / "plain.dat").c_str(), "wb+");
        ASSERT_FALSE(plain.isHeld());
        const FileRead fromHeld = readBack(held, c.bytes);
        const FileRead fromPlain = readBack(plain, c.bytes);
        // Both reads are held against the table as well as against each other, so an error the two
        // paths share is still noticed.
        EXPECT_EQ(fromHeld.good, c.good);
        EXPECT_EQ(fromPlain.good, c.good);
        // The table has no offset. It only matters that both ways stop at the same place, also
        // after damaged input, because the next record would be read from there.
        EXPECT_EQ(fromHeld.end, fromPlain.end);
        // An assertion that ends the test, since the code below uses both objects after testing
        // only one for null.
        ASSERT_EQ(fromHeld.object != nullptr, fromPlain.object != nullptr);
        if (!fromHeld.object)
            continue;
        // These two hide the points a and b of the same names at the top of the file.
        auto* a = dynamic_cast<GPolyBezierGraphic*>(fromHeld.object.get());
        auto* b = dynamic_cast<GPolyBezierGraphic*>(fromPlain.object.get());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(pointsOf(*a), pointsOf(*b));
        EXPECT_EQ(pointsOf(*a).size(), c.points);
        EXPECT_TRUE(a->equalTo(b));
        EXPECT_EQ(a->key(), b->key());
        EXPECT_EQ(a->isClosed(), b->isClosed());
    }
}
