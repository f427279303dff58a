// The PCL XL back-end's graphic state and paths: attribute visits with their
// value translations, the relative point runs, path nesting, clips, the
// raster operation and the paint sequence.

#include "GBrush.h"
#include "GCap.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GColorMap.h"
#include "GColorPaint.h"
#include "GConfiguration.h"
#include "GDashedPen.h"
#include "GFillMode.h"
#include "GHalftone.h"
#include "GJoint.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRasterOperation.h"
#include "GSettingKeys.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"
#include "TestPlatformFactory.h"
#include "XlOperators.h"
#include "ZephrinJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace xltest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A job in a page; `drawn` gives what one step wrote.
class Drawing : public ::testing::Test {
protected:
    // Every test begins inside an open page, and both calls are asserted so a job that fails to
    // start ends the test here instead of producing confusing byte differences later.
    void SetUp() override
    {
        ASSERT_EQ(job_.start(), 0);
        ASSERT_EQ(job_.page(), 0);
        mark_ = job_.flushed().size();
    }

    // Works by position: it notes how many bytes are already flushed, runs the step, then copies
    // what lies beyond that count. Bytes from calls made outside a step, such as a brush visit
    // that only prepares state, fall before the mark and are left out.
    Bytes drawn(const std::function<void()>& step)
    {
        mark_ = job_.flushed().size();
        step();
        // Asked for again after the step, because the earlier call served only to get the size.
        const Bytes& all = job_.flushed();
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark_), all.end());
    }
    /// The fragment's token dump, without framing or nesting checks.
    static std::string tokens(const Bytes& bytes)
    {
        const auto report = drvtest::pclxl::checkPclXl(bytes, drvtest::pclxl::Options::fragment());
        EXPECT_TRUE(report.ok()) << report.summary();
        return report.dump;
    }
    GZephrin& lang() { return job_.lang(); }

    Job job_;
    std::size_t mark_ = 0;
};

// Returns a new heap object each time; callers pass it straight into a pen or brush constructor
// and keep no pointer to it.
GColorPaint* rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return new GColorPaint(new GRGBColor(r, g, b, 0));
}

// Absolute points from a start and steps.
std::vector<GPoint> walk(GPoint from, const std::vector<GPoint>& steps)
{
    // `from` is a by-value copy used as the running position, and the start itself is not in the
    // result: (100,100) with two steps of (3,-2) gives (103,98) and (106,96). The same function
    // turns decoded relative steps back into absolute points for comparison.
    std::vector<GPoint> points;
    for (const GPoint& s : steps) {
        from = GPoint(from.x() + s.x(), from.y() + s.y());
        points.push_back(from);
    }
    return points;
}

// One visit and the exact bytes it must write. An empty `expected` means the value has no
// translation: the visit still has to return 0, but must leave the stream untouched.
struct AttributeCase {
    const char* name;
    std::function<std::int16_t(GZephrin&)> visit;
    Bytes expected;
};

// Caps, joins, fill modes and the miter limit.
std::vector<AttributeCase> lineAndFillCases()
{
    // In the cap, join and fill cases the second byte is the translated value. Cap codes are
    // renumbered, not passed through: 0, 1 and 2 become 1, 2 and 0. A code outside the table
    // writes nothing, so the previous setting stays in the stream.
    return {
        {"cap round",
         [](GZephrin& z) {
             GCap a(0, 0);
             return z.visitCap(&a);
         },
         {0xC0, 1, 0xF8, 0x47, 0x71}},
        {"cap square",
         [](GZephrin& z) {
             GCap a(1, 0);
             return z.visitCap(&a);
         },
         {0xC0, 2, 0xF8, 0x47, 0x71}},
        {"cap flat",
         [](GZephrin& z) {
             GCap a(2, 0);
             return z.visitCap(&a);
         },
         {0xC0, 0, 0xF8, 0x47, 0x71}},
        {"cap unknown",
         [](GZephrin& z) {
             GCap a(7, 0);
             return z.visitCap(&a);
         },
         {}},
        {"join bevel",
         [](GZephrin& z) {
             GJoint a(2, 0);
             return z.visitJoint(&a);
         },
         {0xC0, 2, 0xF8, 0x48, 0x72}},
        {"join unknown",
         [](GZephrin& z) {
             GJoint a(4, 0);
             return z.visitJoint(&a);
         },
         {}},
        {"fill even-odd",
         [](GZephrin& z) {
             // The fill codes are swapped on the way out: 0 is sent as 1 and 1 as 0. Code 2 means
             // not set and sends nothing.
             GFillMode a(0, 0);
             return z.visitFillMode(&a);
         },
         {0xC0, 1, 0xF8, 0x46, 0x6E}},
        {"fill winding",
         [](GZephrin& z) {
             GFillMode a(1, 0);
             return z.visitFillMode(&a);
         },
         {0xC0, 0, 0xF8, 0x46, 0x6E}},
        {"fill not set",
         [](GZephrin& z) {
             GFillMode a(2, 0);
             return z.visitFillMode(&a);
         },
         {}},
        {"miter rounds",
         [](GZephrin& z) {
             // The limit is rounded to a 16-bit integer, low byte first, so 10.6 becomes 11, 0.
             // The visit also sends a line join of 0 after the limit, so one attribute yields two
             // commands; the two cases below pin the clamping at both ends of the range.
             GMiterJoint a(10.6f, 0);
             return z.visitMiterJoint(&a);
         },
         {0xC1, 11, 0, 0xF8, 0x49, 0x73, 0xC0, 0, 0xF8, 0x48, 0x72}},
        {"miter above 65535 is held",
         [](GZephrin& z) {
             GMiterJoint a(1e9f, 0);
             return z.visitMiterJoint(&a);
         },
         {0xC1, 0xFF, 0xFF, 0xF8, 0x49, 0x73, 0xC0, 0, 0xF8, 0x48, 0x72}},
        {"miter below 0 is 0",
         [](GZephrin& z) {
             GMiterJoint a(-3.0f, 0);
             return z.visitMiterJoint(&a);
         },
         {0xC1, 0, 0, 0xF8, 0x49, 0x73, 0xC0, 0, 0xF8, 0x48, 0x72}},
    };
}

// Pens, brushes, clips, raster operations and colour tables.
std::vector<AttributeCase> paintAndClipCases()
{
    return {
        {"pen: solid, width, grey of pure red",
         [](GZephrin& z) {
             // Four commands in a fixed order: solid line, width 5, colour space, colour level.
             // The default job prints grey, so pure red is reduced to one level; 76 agrees with a
             // red weight of about 0.3 (0.299 * 255 = 76.2).
             GPen a(5, rgb(255, 0, 0), 0);
             return z.visitPen(&a);
         },
         {0xC0, 0, 0xF8, 0x4E, 0x70, 0xC1, 5,  0,    0xF8, 0x4B, 0x7A,
          0xC0, 1, 0xF8, 0x03, 0x6A, 0xC0, 76, 0xF8, 0x09, 0x79}},
        {"dashed pen",
         [](GZephrin& z) {
             // The two dash entries go out as an array with its length first (2, then 4 and 2),
             // followed by the offset 1 and the width 3. With a null colour argument no colour
             // commands follow, unlike the solid pen above.
             GDashedPen a(new std::int16_t[2]{4, 2}, 2, 3, nullptr, 1, 0);
             return z.visitDashedPen(&a);
         },
         {0xC9, 0xC1, 2,    0,    4,    0,    2, 0, 0xF8, 0x4A, 0xC1,
          1,    0,    0xF8, 0x43, 0x70, 0xC1, 3, 0, 0xF8, 0x4B, 0x7A}},
        {"dashed pen without entries is solid",
         [](GZephrin& z) {
             // An empty dash array is not sent; the pen falls back to the same solid-line command
             // that a plain pen starts with.
             GDashedPen a(nullptr, 0, 3, nullptr, 0, 0);
             return z.visitDashedPen(&a);
         },
         {0xC0, 0, 0xF8, 0x4E, 0x70, 0xC1, 3, 0, 0xF8, 0x4B, 0x7A}},
        {"no pen",
         [](GZephrin& z) {
             GNoPen a;
             return z.visitNoPen(&a);
         },
         {0xC0, 0, 0xF8, 0x05, 0x79}},
        {"no brush",
         [](GZephrin& z) {
             GNoBrush a;
             return z.visitNoBrush(&a);
         },
         {0xC0, 0, 0xF8, 0x04, 0x63}},
        {"clip to page",
         [](GZephrin& z) {
             GClipToPage a(0);
             return z.visitClipToPage(&a);
         },
         {0x69}},
        {"single rectangle, even-odd, outside",
         [](GZephrin& z) {
             // The 1 is the region and the following 0 the fill rule: fill code 0 is translated to
             // 1 as for the fill mode, while region 1 is sent unchanged. A single rectangle is
             // sent as a box directly, without building a path.
             GClipToSingleRectangle a(GRect(1, 2, 3, 4), 1, 0, 0);
             return z.visitClipToSingleRectangle(&a);
         },
         {0xC0, 1, 0xF8, 0x54, 0x7F, 0xE3, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x42, 0xC0, 1, 0xF8, 0x53, 0x68}},
        {"rectangles, fill rule and region not set",
         [](GZephrin& z) {
             // Several rectangles are collected in a new path, one box each, and that path then
             // replaces the clip. The two unset values behave differently: no fill rule command is
             // written at all, but the region is still sent, as 0.
             GClipToRectangle a(std::vector<GRect>{GRect(1, 2, 3, 4), GRect(5, 6, 7, 8)}, 2, 2, 0);
             return z.visitClipToRectangle(&a);
         },
         {0x85, 0xE3, 1, 0, 2, 0, 3, 0,    4,    0,    0xF8, 0x42, 0xA1, 0xE3, 5,
          0,    6,    0, 7, 0, 8, 0, 0xF8, 0x42, 0xA1, 0xC0, 0,    0xF8, 0x53, 0x62}},
        {"raster operation, plain",
         [](GZephrin& z) {
             // Only the low byte of the operation is sent: 0x1FC goes out as 0xFC.
             GRasterOperation a(0x1FC, 0, 0);
             return z.visitRasterOperation(&a);
         },
         {0xC0, 0xFC, 0xF8, 0x2C, 0x7B}},
        {"colour map without a device table: value 0",
         [](GZephrin& z) {
             // With no table in any configuration, code 3 cannot be looked up and 0 is sent in its
             // place. The value is the ninth byte, which the settings test below reads by index.
             GColorMap a(3, 0);
             return z.visitColorMap(&a);
         },
         {0xC2, 0x01, 0x10, 0x76, 0x71, 0xF8, 0x91, 0xC0, 0, 0xF8, 0x93, 0x46}},
        {"halftone",
         [](GZephrin& z) {
             GHalftone a(3, 0);
             return z.visitHalftone(&a);
         },
         {0xC2, 0x02, 0x10, 0x76, 0x71, 0xF8, 0x91, 0xC0, 0, 0xF8, 0x93, 0x46}},
        {"raster operation, form 2",
         [](GZephrin& z) {
             // This form writes nothing and still counts as success.
             GRasterOperation a(0xCA, 2, 0);
             return z.visitRasterOperation(&a);
         },
         {}},
    };
}

} // namespace

TEST_F(Drawing, AttributeTranslations)
{
    std::vector<AttributeCase> cases = lineAndFillCases();
    for (AttributeCase& c : paintAndClipCases())
        cases.push_back(std::move(c));
    // All cases run on the same job, so each one meets the state left by those before it; the
    // expected bytes must not depend on that state. The trace names the case that failed.
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value other than success, so the check below passes only if the visit's own
        // result was stored.
        std::int16_t result = -1;
        EXPECT_EQ(drawn([&] { result = c.visit(lang()); }), c.expected);
        EXPECT_EQ(result, 0);
    }
}

// The halftone and colour-map codes map through the table of whichever
// configuration holds it (the language's own first, then its observers'),
// as it stands at each visit: tables added, removed or moved elsewhere
// between two shapes are followed.
TEST_F(Drawing, SettingTablesFollowTheConfigurations)
{
    // Builds a one-entry table that maps code 3, the code both attributes below carry, to `value`.
    // The list is filed under `key`, by which a configuration finds it.
    auto table = [](std::uint32_t key, std::int16_t value) {
        auto* list = new MAssociationList(key);
        list->replace(new MPersistentAssociation(new GValueAttribute(3, 0), new GValueAttribute(value, 0), 0));
        return list;
    };
    // Visits both attributes afresh on each call and picks out the two values sent, halftone
    // first. New visits are needed because the point is which table is consulted at that moment.
    auto values = [&] {
        GHalftone halftone(3, 0);
        GColorMap colourMap(3, 0);
        const Bytes h = drawn([&] { lang().visitHalftone(&halftone); });
        const Bytes c = drawn([&] { lang().visitColorMap(&colourMap); });
        EXPECT_EQ(h.size(), 12u);
        EXPECT_EQ(c.size(), 12u);
        // Index 8 is the value byte in the 12-byte sequence. A size mismatch above does not stop
        // the test, so the guard avoids reading past the end and yields -1, which no expectation
        // matches.
        return std::pair<int, int>(h.size() > 8 ? h[8] : -1, c.size() > 8 ? c[8] : -1);
    };
    EXPECT_EQ(values(), (std::pair<int, int>(0, 0)));

    drvtest::RecordingPeripheral observer;
    observer.configuration()->append(table(533, 5));
    observer.configuration()->append(table(537, 15));
    lang().addObserver(&observer);
    EXPECT_EQ(values(), (std::pair<int, int>(5, 15))) << "an observer's tables";

    // Only the table with key 533 is added to the language, so the halftone changes to 6 while the
    // colour map still comes from the observer. The search is made per key, not per configuration.
    lang().configuration()->append(table(533, 6));
    EXPECT_EQ(values(), (std::pair<int, int>(6, 15))) << "the language's own table first";
    // Removing hands the list back to the test, which deletes it; the observer's 5 must then show
    // through again.
    delete lang().configuration()->removeByKey(533);
    EXPECT_EQ(values(), (std::pair<int, int>(5, 15))) << "removed again";

    // The new configuration is empty, so both tables vanish together. Values remembered from the
    // old one would show here as 5 and 15.
    observer.setConfiguration(new GConfiguration(SettingKey::configuration));
    EXPECT_EQ(values(), (std::pair<int, int>(0, 0))) << "the observer's configuration replaced";
    observer.configuration()->append(table(537, 16));
    EXPECT_EQ(values(), (std::pair<int, int>(0, 16)));
    // The observer is a local and is destroyed before the fixture's job, so it is detached here as
    // well as checked.
    lang().removeObserver(&observer);
    EXPECT_EQ(values(), (std::pair<int, int>(0, 0))) << "no observer";
}

// ROP 0xA0CA in form 1: transparent, and a solid brush is painted between
// TxMode 0 and TxMode 1.
TEST_F(Drawing, TransparentRasterOperationWrapsPaint)
{
    // Compared with the plain form, two transparency commands with value 1 come before the
    // operation, which is again cut to its low byte, 0xCA.
    GRasterOperation rop(0xA0CA, 1, 0);
    EXPECT_EQ(drawn([&] { lang().visitRasterOperation(&rop); }),
              (Bytes{0xC0, 1, 0xF8, 0x2D, 0x78, 0xC0, 1, 0xF8, 0x2D, 0x7C, 0xC0, 0xCA, 0xF8, 0x2C, 0x7B}));
    EXPECT_EQ(lang().transparentMode(), 1);
    GBrush brush(rgb(0, 0, 0), 0);
    // Visited outside a measured step, so the paint check below sees only the painting bytes.
    lang().visitBrush(&brush);
    EXPECT_EQ(lang().brushSourceKind(), 0);
    // Both modes go to 0, the path is painted with 0x86, and both return to 1. Without the second
    // pair, later drawing would lose the transparency that the raster operation asked for.
    EXPECT_EQ(drawn([&] { lang().paintPath(); }),
              (Bytes{0xC0, 0, 0xF8, 0x2D, 0x78, 0xC0, 0, 0xF8, 0x2D, 0x7C, 0x86,
                     0xC0, 1, 0xF8, 0x2D, 0x78, 0xC0, 1, 0xF8, 0x2D, 0x7C}));
    // No brush and no pen: nothing needs opaque patterns.
    GNoBrush noBrush;
    GNoPen noPen;
    lang().visitNoBrush(&noBrush);
    lang().visitNoPen(&noPen);
    EXPECT_EQ(drawn([&] { lang().paintPath(); }), (Bytes{0x86}));
}

TEST_F(Drawing, ColourOutputSendsRgb)
{
    // A second job is needed because the setting is passed at the start, and the fixture's job has
    // already been started without it.
    Job colour;
    ASSERT_EQ(colour.start({{296, 0}}), 0);
    colour.page();
    // The mark is taken by hand, since the fixture's helper reads only its own job. The colour
    // then goes out as an array of three components where the default job sends one grey level.
    const std::size_t mark = colour.flushed().size();
    GBrush brush(rgb(10, 20, 30), 0);
    colour.lang().visitBrush(&brush);
    const Bytes& all = colour.flushed();
    EXPECT_EQ((Bytes{all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()}),
              (Bytes{0xC0, 2, 0xF8, 0x03, 0x6A, 0xC8, 0xC1, 3, 0, 10, 20, 30, 0xF8, 0x0B, 0x63}));
}

TEST_F(Drawing, RelativeRunSplits)
{
    struct Case {
        const char* name;
        std::uint32_t points;
        std::uint32_t largeAt; // index of the one large step; points = none
        std::vector<std::pair<std::uint32_t, std::uint8_t>> runs; // point count, point type
    };
    // Point type 1 is a byte run and 3 a 16-bit run. Switching width costs a new command, so short
    // stretches of small steps stay with their wide neighbour: 9 steps before or 10 after a large
    // one are split off, while 4 before or 5 after are not.
    const std::vector<Case> cases = {
        {"ten small steps: one byte run", 10, 10, {{10, 1}}},
        {"large 10th of 20: 9 bytes, 1 wide, 10 bytes", 20, 9, {{9, 1}, {1, 3}, {10, 1}}},
        {"large 16th of 20: 15 bytes, then 5 wide", 20, 15, {{15, 1}, {5, 3}}},
        {"large 5th of 10: all wide", 10, 4, {{10, 3}}},
        {"five small steps: bytes", 5, 5, {{5, 1}}},
        {"128 points: the most the stack's work buffer takes", 128, 128, {{128, 1}}},
        {"129 points: the first from the allocator", 129, 129, {{129, 1}}},
        {"a step of -128 does not fit a byte", 3, 0, {{3, 3}}},
        {"more than 65,535 points: two commands", 70000, 70000, {{65535, 1}, {4465, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Long runs turn back and forth so their points stay on the page.
        std::vector<GPoint> steps(c.points, GPoint(3, -2));
        // Each block of 1,000 steps is undone by the next: from (100,100) the run reaches
        // (3100,-1900) and comes back. Going straight, 70,000 steps would end at x = 210,100. The
        // inner bound stops a last, shorter block at the end of the vector.
        for (std::uint32_t i = 1000; i < c.points; i += 2000)
            for (std::uint32_t k = i; k < std::min(c.points, i + 1000); ++k)
                steps[k] = GPoint(-3, 2);
        // An index equal to the point count means no large step. The three-point case is the only
        // one that uses -128 in place of 300, to test the edge of the byte range.
        if (c.largeAt < c.points)
            steps[c.largeAt] = c.points == 3 ? GPoint(-128, 0) : GPoint(300, 0);
        // Relative steps count from the current point, so this must match the start given to
        // `walk`.
        lang().setCurrentPoint(GPoint(100, 100));
        const std::vector<GPoint> points = walk(GPoint(100, 100), steps);
        std::int16_t result = -1;
        const Bytes out = drawn([&] { result = lang().sendLineRuns(points.data(), c.points); });
        EXPECT_EQ(result, 0);
        const auto report = drvtest::pclxl::checkPclXl(out, drvtest::pclxl::Options::fragment());
        ASSERT_TRUE(report.ok()) << report.summary();
        // Asserted, not just expected, because the loop below indexes the decoded paths by the
        // expected runs.
        ASSERT_EQ(report.paths.size(), c.runs.size());
        std::vector<GPoint> decoded;
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(report.paths[i].op, 0x9D);
            EXPECT_EQ(report.paths[i].points.size(), c.runs[i].first);
            EXPECT_EQ(report.paths[i].pointType, c.runs[i].second);
            for (const auto& p : report.paths[i].points)
                decoded.emplace_back(p.x, p.y);
        }
        // The steps of all commands are joined and walked as one chain, so a step lost, repeated
        // or altered where two runs meet shifts every later point.
        EXPECT_EQ(walk(GPoint(100, 100), decoded), points);
        EXPECT_EQ(lang().currentPoint(), points.back());
    }
}

TEST_F(Drawing, StepsBeyond16BitsGoOutAsAbsolutePoints)
{
    struct Case {
        const char* name;
        GPoint from;
        std::vector<GPoint> points;
        // Points per drawing unit: 1 for a line, 3 for a curve.
        std::uint32_t perUnit;
        std::vector<std::string> ops; // path operators in order
    };
    // The distance from the previous point decides, not the coordinate: 30000 to -30000 is a step
    // of -60000 and goes absolute, while the neighbours at 29900 and 10 stay relative. For curves
    // the whole unit switches: from -30000 the first control point is 30000 away and would fit,
    // but the end at 5000 is 35000 away.
    const std::vector<Case> cases = {
        {"one wide step between two narrow ones", {100, 100}, {{30000, 100}, {-30000, 100}, {-29990, 90}}, 1,
         {"LineRelPath", "LinePath", "LineRelPath"}},
        {"a step of exactly 32,767 stays relative", {-100, 0}, {{32667, 0}}, 1, {"LineRelPath"}},
        {"a step of 32,768 does not", {-100, 0}, {{32668, 0}}, 1, {"LinePath"}},
        {"every step wide", {30000, 0}, {{-30000, 0}, {30000, -30000}}, 1, {"LinePath", "LinePath"}},
        {"a curve whose end is far from its start", {-30000, 0}, {{0, 0}, {1000, 0}, {5000, 0}}, 3,
         {"BezierPath"}},
        {"a near curve after a far one", {-30000, 0},
         {{0, 0}, {1000, 0}, {5000, 0}, {5010, 0}, {5020, 0}, {5030, 0}}, 3, {"BezierPath", "BezierRelPath"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang().setCurrentPoint(c.from);
        // The senders take units, not points: six curve points with three per unit make a count of
        // 2.
        const auto count = static_cast<std::uint32_t>(c.points.size() / c.perUnit);
        const Bytes out = drawn([&] {
            if (c.perUnit == 1)
                EXPECT_EQ(lang().sendLineRuns(c.points.data(), count), 0);
            else
                EXPECT_EQ(lang().sendBezierRuns(c.points.data(), count), 0);
        });
        const std::string dump = tokens(out);
        std::vector<std::string> ops;
        // Searching name by name finds the operators grouped by kind, so each hit is stored with
        // its position in the dump in front. A hit counts only when no letter follows the name,
        // which keeps out longer words that begin the same way.
        for (const char* name : {"LineRelPath", "LinePath", "BezierRelPath", "BezierPath"})
            for (std::size_t at = dump.find(name); at != std::string::npos; at = dump.find(name, at + 1))
                if (dump.compare(at, std::strlen(name) + 1, std::string(name) + "\n") == 0 ||
                    at + std::strlen(name) == dump.size() || !std::isalpha(static_cast<unsigned char>(dump[at + std::strlen(name)])))
                    ops.emplace_back(std::to_string(at) + " " + name);
        // Compares the positions as numbers; as text, 100 would sort before 20. The prefix is cut
        // off afterwards, leaving the names in stream order.
        std::sort(ops.begin(), ops.end(), [](const std::string& a, const std::string& b) {
            return std::stoul(a) < std::stoul(b);
        });
        for (std::string& op : ops)
            op = op.substr(op.find(' ') + 1);
        EXPECT_EQ(ops, c.ops) << dump;
        EXPECT_EQ(lang().currentPoint(), c.points.back());
        // Read back: the absolute and relative points land where they were drawn.
        const auto report = drvtest::pclxl::checkPclXl(out, drvtest::pclxl::Options::fragment());
        EXPECT_TRUE(report.ok()) << report.summary();
    }
}

TEST_F(Drawing, BezierRunsCountCurves)
{
    // Curves relative to their start; two fitting curves make a byte run.
    std::vector<GPoint> points;
    GPoint start(50, 50);
    lang().setCurrentPoint(start);
    const std::vector<bool> large = {false, false, true, false};
    for (bool big : large) {
        // Each curve ends 2 * d to the right of its start, so the starts run 50, 70, 90 and 490.
        // Only the third curve has offsets too large for a byte.
        const int d = big ? 200 : 10;
        points.emplace_back(start.x() + d, start.y());
        points.emplace_back(start.x() + d, start.y() + 5);
        points.emplace_back(start.x() + 2 * d, start.y() + 5);
        start = points.back();
    }
    const Bytes out = drawn([&] { EXPECT_EQ(lang().sendBezierRuns(points.data(), 4), 0); });
    const auto report = drvtest::pclxl::checkPclXl(out, drvtest::pclxl::Options::fragment());
    ASSERT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.paths.size(), 2u);
    EXPECT_EQ(report.paths[0].op, 0x95);
    EXPECT_EQ(report.paths[0].pointType, 1);
    EXPECT_EQ(report.paths[0].points.size(), 6u);
    // The fourth curve would fit in bytes, but a single curve is not worth a command of its own
    // and stays in the wide run, giving 6 points here as well.
    EXPECT_EQ(report.paths[1].pointType, 3);
    EXPECT_EQ(report.paths[1].points.size(), 6u);
    // Each curve's points count from its start.
    EXPECT_EQ(report.paths[1].points[0].x, 200);
    // The last point is 20 from the fourth curve's own start at x = 490. Counted from the start of
    // the run at 90 it would be 420.
    EXPECT_EQ(report.paths[1].points[5].x, 20);
    EXPECT_EQ(lang().currentPoint(), points.back());
}

TEST_F(Drawing, WorkBufferFailureFailsTheRun)
{
    // The object is not passed to anything; it takes effect by existing, so it has to be declared
    // before the runs.
    class NoMemory : public drvtest::TestPlatformFactory {
    public:
        void* allocate(std::size_t) override { return nullptr; }
    } platform;
    // A short run needs no allocation; a long one fails whole.
    const std::vector<GPoint> few(4, GPoint(1, 1));
    EXPECT_FALSE(drawn([&] { EXPECT_EQ(lang().sendLineRuns(few.data(), 4), 0); }).empty());
    EXPECT_EQ(lang().takeWriteError(), 0);
    // 200 points exceed the 128 that fit in the stack buffer, so this run has to allocate. It must
    // not send a first part before failing, hence the check for no output; the error is both
    // returned and left for `takeWriteError`.
    const std::vector<GPoint> points(200, GPoint(1, 1));
    const Bytes out = drawn([&] { EXPECT_EQ(lang().sendLineRuns(points.data(), 200), GZephrin::outOfMemory); });
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(lang().takeWriteError(), GZephrin::outOfMemory);
}

TEST_F(Drawing, PathsAreOpenedAndPaintedOnce)
{
    // The inner path is on the heap because it is appended to the outer one. In the output 0x85
    // and 0x86 appear once and 0x84 twice: nesting adds a closed subpath but neither opens nor
    // paints again.
    auto* inner = new GPathGraphic(nullptr, 0);
    inner->close();
    GPathGraphic outer(nullptr, 0);
    outer.append(inner);
    outer.close();
    ASSERT_EQ(outer.entries(), 1);
    // Each closed path closes its subpath, the outermost one too.
    EXPECT_EQ(drawn([&] { EXPECT_EQ(lang().visitPathGraphic(&outer), 0); }), (Bytes{0x85, 0x84, 0x84, 0x86}));

    // A clip path is opened, never painted, and replaces the clip.
    GClipToPath clip(new GPathGraphic(nullptr, 0), 0, 0, 0);
    EXPECT_EQ(drawn([&] { EXPECT_EQ(lang().visitClipToPath(&clip), 0); }),
              (Bytes{0xC0, 1, 0xF8, 0x54, 0x7F, 0x85, 0xC0, 0, 0xF8, 0x53, 0x62}));
    // The building state must be over once the visit returns, since it applies only to the path
    // inside the clip.
    EXPECT_EQ(lang().isBuildingClipPath(), 0);
}

TEST_F(Drawing, TransformOnlyInsideAPage)
{
    GTransformAttribute transform(90, GPoint(10, 20), GScaleFactors(2.0f, 0.5f));
    transform.setChanged(1);
    // The default matrix is restored before origin, rotation and scale, because those commands
    // build on the matrix in force; without the reset, successive transforms would add up.
    EXPECT_EQ(tokens(drawn([&] { lang().visitTransformAttribute(&transform); })),
              "SetPageDefaultCTM\n  PageOrigin sint16_xy 10 20\nSetPageOrigin\n  PageAngle sint16 90\n"
              "SetPageRotation\n  PageScale real32_xy 2 0.5\nSetPageScale\n");
    EXPECT_EQ(transform.changed(), 0);
    job_.endPage();
    // Set again because the visit inside the page cleared it. With the page ended, nothing is
    // written and the flag stays at 1, so the change still counts as unsent.
    transform.setChanged(1);
    EXPECT_TRUE(drawn([&] { lang().visitTransformAttribute(&transform); }).empty());
    EXPECT_EQ(transform.changed(), 1);
}
