// The N-up filter: the layout table, the cells in each order, the
// placement of a page in its cell, and the stream of a whole job.

#include "GAttributeComposite.h"
#include "GBrush.h"
#include "GClipToPage.h"
#include "GClipToSingleRectangle.h"
#include "GColorPaint.h"
#include "GGraphicBundle.h"
#include "GNullCommand.h"
#include "GNupFilter.h"
#include "GPageFrame.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterOperation.h"
#include "GRectangleGraphic.h"
#include "SpoolTestSupport.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using spooltest::Bench;
using Log = std::vector<std::string>;

// Letter at 300 dpi with margins of 120 dots; portrait or landscape.
GMedia* letter(bool landscape = false)
{
    // The printable size is the paper less a margin on both sides: 2550 - 2 * 120 = 2310 and 3300
    // - 2 * 120 = 3060. Landscape swaps both pairs and carries 90, so the medium and its
    // orientation agree.
    return landscape ? new GMedia("Letter", GPoint(3300, 2550), GPoint(3060, 2310), GPoint(120, 120), 90, 1,
                                  300, 300, 259)
                     : new GMedia("Letter", GPoint(2550, 3300), GPoint(2310, 3060), GPoint(120, 120), 0, 1,
                                  300, 300, 259);
}

GState* nupState(std::int16_t n, std::int16_t order = 0, std::int16_t borders = 0, bool landscape = false,
                 std::int16_t duplex = 0)
{
    // The caller owns the returned state: tests that call setUp() directly hold it in a
    // unique_ptr, others pass it on with a document. N, borders and order sit in the group 329,
    // while medium, orientation and duplex value are appended to the state itself.
    auto* state = new GState(246);
    auto* group = new GAttributeComposite(329);
    group->append(new GValueAttribute(n, 266));
    group->append(new GValueAttribute(borders, 267));
    group->append(new GValueAttribute(order, 268));
    state->append(group);
    state->append(letter(landscape));
    state->append(new GValueAttribute(landscape ? 90 : 0, 265));
    state->append(new GValueAttribute(duplex, 253));
    return state;
}

TEST(NupFilter, ChoosesTheGridAndSheetNearestThePageShape)
{
    struct Case {
        const char* name;
        std::int16_t n;
        bool landscape;
        // Cell width over cell height times 1000, fraction dropped: first the grid with more rows
        // and the one with more columns on the job's medium, then the same two on the medium
        // turned. For 2 up, one row of two on the turned sheet has cells of (3060 - 30) / 2 = 1515
        // by 2310 dots, which gives 655.
        std::int32_t candidates[4];
        int chosen;
        std::int32_t sheet;
        std::int16_t rows, columns;
        float scale;
    };
    // The cell nearest in shape to the page wins. Portrait Letter is about 770 on the scale of the
    // candidates, so of 1524, 372, 2684 and 655 the last is chosen and the sheet turns to 90. The
    // landscape job is at about 1300 and takes 1524, which puts its sheet back to 0.
    const Case cases[] = {
        {"2 up", 2, false, {1524, 372, 2684, 655}, 3, 90, 1, 2, 3030.0f / 2 / 2550},
        {"3 up", 3, false, {2310, 245, 4080, 432}, 3, 90, 1, 3, 3000.0f / 3 / 2550},
        {"4 up: a tie, the first wins", 4, false, {752, 752, 1328, 1328}, 0, 0, 2, 2, 2280.0f / 2 / 2550},
        {"5 up", 5, false, {1140, 495, 2020, 877}, 3, 90, 2, 3, 2280.0f / 2 / 3300},
        {"9 up", 9, false, {750, 750, 1333, 1333}, 0, 0, 3, 3, 2250.0f / 3 / 2550},
        {"16 up", 16, false, {747, 747, 1337, 1337}, 0, 0, 4, 4, 2220.0f / 4 / 2550},
        {"2 up, landscape job", 2, true, {2684, 655, 1524, 372}, 2, 0, 2, 1, 3030.0f / 2 / 2550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GNupFilter filter;
        std::unique_ptr<GState> state(nupState(c.n, 0, 0, c.landscape));
        // setUp() works out the layout from the state alone, with no session or document, so the
        // arithmetic can be tested without a bench.
        filter.setUp(state.get());
        EXPECT_EQ(filter.isActive(), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(filter.candidates()[i], c.candidates[i]) << i;
        EXPECT_EQ(filter.chosenLayout(), c.chosen);
        EXPECT_EQ(filter.sheetOrientation(), c.sheet);
        EXPECT_EQ(filter.rows(), c.rows);
        EXPECT_EQ(filter.columns(), c.columns);
        // The scale is the smaller of two fits. For 5 up the cell is 1000 x 1140: 1000 / 2550 =
        // 0.392 and 1140 / 3300 = 0.345, so the height decides. It is based on the full cell, 1515
        // dots wide for 2 up, not on the 1511 dots of the frames in cells().
        EXPECT_NEAR(filter.scale(), c.scale, 1e-5);
        // The number of cells follows the grid and not N: 5 up gets six cells from its 2 x 3 grid.
        EXPECT_EQ(filter.cells().size(), static_cast<std::size_t>(c.rows * c.columns));
        EXPECT_EQ(filter.effectFlags(), 42u);
        // The sheet is the job's medium turned to the sheet's orientation.
        EXPECT_EQ(filter.sheetMedia().size().x(), c.sheet == 90 ? 3300 : 2550);
    }
}

TEST(NupFilter, BuildsTheCellsInEachOrder)
{
    using Cell = std::pair<int, int>; // (row, column)
    // In turn: by rows from the left, by columns from the left, by rows from the right, by columns
    // from the right. The entries go with orderValues by index, so both tables must be changed
    // together.
    const std::vector<Cell> orders[] = {
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}},
        {{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}}, {{0, 2}, {1, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}},
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}, // order 7 acts as 0
    };
    const std::int16_t orderValues[] = {0, 1, 2, 3, 7};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(orderValues[i]);
        GNupFilter filter;
        std::unique_ptr<GState> state(nupState(6, orderValues[i]));
        filter.setUp(state.get());
        ASSERT_EQ(filter.rows(), 2);
        ASSERT_EQ(filter.columns(), 3);
        // Sheet 3300 x 2550: cells of 996 x 1136 dots, 30 apart, from (122, 122).
        EXPECT_EQ(filter.cellWidth(), 996);
        // Two rows and one gap share the printable 2310 dots: (2310 - 30) / 2 = 1140, and 4 dots
        // less leave 1136. Across, (3060 - 2 * 30) / 3 = 1000 becomes 996 in the same way.
        EXPECT_EQ(filter.cellHeight(), 1136);
        std::vector<Cell> got;
        for (const GPageFrame& cell : filter.cells()) {
            EXPECT_EQ(cell.extent(), GPoint(996, 1136));
            // Turns a cell's origin back into its row and column. The pitch is the cell plus the
            // gap, 1136 + 30 = 1166 down and 996 + 30 = 1026 across, so an x of 2174 gives (2174 -
            // 122) / 1026 = 2, the third column.
            got.emplace_back((cell.origin().y() - 122) / 1166, (cell.origin().x() - 122) / 1026);
        }
        EXPECT_EQ(got, orders[i]);
    }
}

TEST(NupFilter, PlacesAPageInItsCellByTheTurn)
{
    struct Case {
        std::int32_t rotation;
        GPoint origin;
        float scale;
    };
    // Unturned, the 400 x 800 page fits by min(1000 / 400, 500 / 800) = 0.625. It is then 250 dots
    // wide and centred from x 475, and its offset (10, 20) shrinks to (6, 12), hence (481, 212).
    // At 90 the page lies 800 wide and 400 high, both fits are 1.25, and the offset (12, 25)
    // counts from the lower left corner: (112, 675). At 180 it counts from the lower right corner:
    // 725 - 6 and 700 - 12.
    const Case cases[] = {
        {0, GPoint(481, 212), 0.625f},   {90, GPoint(112, 675), 1.25f},   {180, GPoint(719, 688), 0.625f},
        {270, GPoint(1088, 225), 1.25f}, {-90, GPoint(1088, 225), 1.25f},
    };
    const GPageFrame cell(0, GPoint(100, 200), GPoint(1000, 500), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const GTransformAttribute t =
            GPageFrame::placementTransform(cell, GPageFrame(0, GPoint(10, 20), GPoint(400, 800), c.rotation));
        GPoint origin;
        GScaleFactors scale;
        EXPECT_EQ(t.angle(), normalizeDegrees(c.rotation));
        EXPECT_EQ(t.origin(origin), c.origin);
        EXPECT_FLOAT_EQ(t.scale(scale).x(), c.scale);
        // The call in the check above has filled scale through its parameter, so these two checks
        // must keep their order.
        EXPECT_FLOAT_EQ(scale.y(), c.scale);
    }
    // The first arguments, 360 and 0, count as the same here, and a different last one, 0 against
    // 90, doesn't keep two frames from being equal.
    EXPECT_TRUE(GPageFrame(360, GPoint(1, 2), GPoint(3, 4), 0) ==
                GPageFrame(0, GPoint(1, 2), GPoint(3, 4), 90));
    // A page without a size gets no scale rather than an infinite one.
    GScaleFactors none;
    EXPECT_EQ(GPageFrame::placementTransform(cell, GPageFrame()).scale(none).x(), 0.0f);
}

TEST(NupFilter, PutsFourPagesOnASheetAndClosesAPartSheet)
{
    Bench bench({new GNupFilter()});
    // Of each sheet only the first page start and the last page end get through, so page 1 opens
    // the first sheet and page 4 closes it. Page 5 leaves a sheet with one cell filled; it is
    // closed ahead of the document end by a page end that shows no key in the log.
    bench.document(5, nupState(4)).release();
    EXPECT_EQ(spooltest::commandLog(bench.recorder()),
              (Log{"DocumentStart", "PageStart 1", "PassThroughCommand 1", "PassThroughCommand 2",
                   "PassThroughCommand 3", "PassThroughCommand 4", "PageEnd 4", "PageStart 5",
                   "PassThroughCommand 5", "PageEnd", "DocumentEnd"}));
}

// Keeps the transforms and the orientation the printer receives.
class TransformTrace : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitTransformAttribute(GTransformAttribute* t) override
    {
        GPoint origin;
        GScaleFactors scale;
        transforms.push_back({t->angle(), t->origin(origin), t->scale(scale).x()});
        return RecordingPeripheral::visitTransformAttribute(t);
    }
    std::int16_t visitPageStart(GPageStart* start) override
    {
        // The trace stands behind the filter, so the value read here is the sheet's orientation
        // and not the one the page was played with.
        const auto* v = dynamic_cast<const GValueAttribute*>(start->state()->findByKey(265));
        orientations.push_back(v ? v->value() : -1);
        return RecordingPeripheral::visitPageStart(start);
    }
    struct Seen {
        std::int16_t angle;
        GPoint origin;
        float scale;
    };
    std::vector<Seen> transforms;
    std::vector<int> orientations;
};

TEST(NupFilter, MovesEachPageIntoItsCellAndTurnsTheSheet)
{
    auto* trace = new TransformTrace();
    Bench bench({new GNupFilter(), trace});
    GState* state = nupState(2, 0, 0, false, 1);
    // Two pages on one sheet arrive as a single page start, which is why just one orientation is
    // expected.
    bench.document(2, state).release();
    // The first page's state names the sheet's orientation.
    EXPECT_EQ(trace->orientations, std::vector<int>{90});
    // Each page's cell transform, then the border's (sheet origin, scale 1).
    ASSERT_EQ(trace->transforms.size(), 4u);
    EXPECT_EQ(trace->transforms[1].origin, GPoint(120, 120));
    EXPECT_EQ(trace->transforms[1].scale, 1.0f);
    // Page 1 into the left cell of the turned sheet: cells of 1511 x 2306 at
    // (122, 122) and (1663, 122), scale 1511 / 2550.
    EXPECT_EQ(trace->transforms[0].angle, 0);
    // The scaled page is 1511 dots wide and 3300 * 0.5925 = 1955 high, which leaves (2306 - 1955)
    // / 2 = 175 above it. The printable offset shrinks to 120 * 0.5925 = 71, so the origin is 122
    // + 71 = 193 across and 122 + 175 + 71 = 368 down.
    EXPECT_EQ(trace->transforms[0].origin, GPoint(193, 368));
    EXPECT_NEAR(trace->transforms[0].scale, 1511.0f / 2550, 1e-5);
    // The second cell differs by the pitch alone: 1511 dots of cell and 30 of gap make 1541.
    EXPECT_EQ(trace->transforms[2].origin, GPoint(193 + 1541, 368));
}

// Keeps the rectangles drawn and the pen each was drawn with.
class BorderTrace : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitRectangleGraphic(GRectangleGraphic* r) override
    {
        const auto* bundle = dynamic_cast<GGraphicBundle*>(r->state());
        // A rectangle without a graphic bundle or without a pen is kept with width -1, so it still
        // counts among the rectangles and shows up in the pen check.
        const auto* pen = bundle ? dynamic_cast<GPen*>(bundle->pen()) : nullptr;
        GRect box = r->boundingBox();
        rectangles.push_back({box, pen ? pen->width() : -1});
        return RecordingPeripheral::visitRectangleGraphic(r);
    }
    struct Seen {
        GRect box;
        int penWidth;
    };
    std::vector<Seen> rectangles;
};

TEST(NupFilter, DrawsABorderOneDotOutsideEachCell)
{
    for (std::int16_t borders : {0, 1}) {
        auto* trace = new BorderTrace();
        Bench bench({new GNupFilter(), trace});
        // Three pages at 2 up fill one sheet and half of another, so the left cell comes round
        // again as the third rectangle.
        bench.document(3, nupState(2, 0, borders)).release();
        if (!borders) {
            EXPECT_TRUE(trace->rectangles.empty());
            continue;
        }
        // Cells of 1511 x 2306 at (122, 122) and (1663, 122) on a sheet
        // whose printable area starts at (120, 120).
        ASSERT_EQ(trace->rectangles.size(), 3u);
        // The boxes count from the printable origin. The left cell starts at 122 - 120 = 2 and
        // ends at 2 + 1511 = 1513, so its border runs from 1 to 1514; the right cell starts at
        // 1663 - 120 = 1543, so its border starts at 1542.
        const GRect left(1, 1, 1514, 2309);
        const GRect right(1542, 1, 3055, 2309);
        EXPECT_EQ(trace->rectangles[0].box, left);
        EXPECT_EQ(trace->rectangles[1].box, right);
        EXPECT_EQ(trace->rectangles[2].box, left);
        EXPECT_EQ(trace->rectangles[0].penWidth, 2);
        // Each border comes with the end of its page.
        Log order;
        // Just three kinds of call are kept, and substr(5) cuts off "visit", so the transforms,
        // pens and clips in between don't disturb the comparison.
        for (const std::string& op : trace->operations())
            if (op == "visitPageStart" || op == "visitRectangleGraphic" || op == "visitPageEnd")
                order.push_back(op.substr(5));
        EXPECT_EQ(order, (Log{"PageStart", "RectangleGraphic", "RectangleGraphic", "PageEnd", "PageStart",
                              "RectangleGraphic", "PageEnd"}));
    }
}

TEST(NupFilter, SwapsTheDuplexBindingWhenTheSheetTurns)
{
    for (std::int16_t duplex : {0, 1, 2}) {
        Bench bench({new GNupFilter()});
        GState* state = nupState(2, 0, 0, false, duplex);
        // The filter writes 253 into this very state during the document start; the reference held
        // here keeps the state alive to be read afterwards.
        GCountedPtr keep(state);
        bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), state, 0u));
        const auto* v = dynamic_cast<const GValueAttribute*>(state->findByKey(253));
        // 2 up on portrait paper turns the sheet to 90, which exchanges the values 1 and 2, while
        // 0 has no binding to change.
        EXPECT_EQ(v->value(), duplex == 0 ? 0 : duplex == 1 ? 2 : 1);
    }
}

// What the job header asks before the document starts is what the document
// start then leaves on the sheets.
TEST(NupFilter, TellsTheSheetsTwoSidedValueBeforeTheDocument)
{
    // The three layouts behave differently: 1 leaves the filter inactive, 2 turns the sheet and so
    // swaps the value, and 4 keeps the sheet upright.
    for (std::int16_t n : {1, 2, 4}) {
        for (std::int16_t duplex : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(n) + " up, duplex " + std::to_string(duplex));
            Bench bench({new GNupFilter()});
            GState* state = nupState(n, 0, 0, false, duplex);
            GCountedPtr keep(state);
            // Asked of a new filter that has had no setUp(), and before the play: the document
            // start can rewrite 253 in the same state, which would then no longer be what the job
            // asked for.
            const std::optional<std::int16_t> told = GNupFilter().sheetDuplex(state, &bench.session(), duplex);
            bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), state, 0u));
            const auto* v = dynamic_cast<const GValueAttribute*>(state->findByKey(253));
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(told, v->value());
        }
    }
    GCountedPtr state(nupState(2));
    // Without a two-sided value to begin with there is none to tell, even for a layout that turns
    // the sheet.
    EXPECT_EQ(GNupFilter().sheetDuplex(static_cast<GState*>(state.get()), nullptr, std::nullopt), std::nullopt);
}

TEST(NupFilter, ComposesSharedStatesOnCopies)
{
    Bench bench({new GNupFilter()});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), nupState(2), 0u));
    bench.play(new GPageStart(1u));
    auto* bundle = new GGraphicBundle();
    bundle->append(new GTransformAttribute(0, GPoint(10, 10), GScaleFactors(2.0f, 2.0f)));
    GCountedPtr shared(bundle); // the recording side keeps its bundle
    // Both commands share one bundle. Composing into it would scale the second command twice, 2.0
    // * 0.5925 * 0.5925 = 0.70, and change what the recording side still holds. On a copy of its
    // own each command arrives at 2.0 * 0.5925 = 1.185.
    GCommandRef a = bench.play(new GNullCommand(bundle, 0u));
    GCommandRef b = bench.play(new GNullCommand(bundle, 0u));
    GPoint origin;
    GScaleFactors scale;
    auto* original = static_cast<GTransformAttribute*>(bundle->findByClassId(GClassId::GTransformAttribute));
    EXPECT_EQ(original->origin(origin), GPoint(10, 10));
    EXPECT_EQ(original->scale(scale).x(), 2.0f);
    for (const GCommandRef& c : {a, b}) {
        ASSERT_NE(c->state(), bundle);
        auto* composed =
            static_cast<GTransformAttribute*>(c->state()->findByClassId(GClassId::GTransformAttribute));
        EXPECT_NEAR(composed->scale(scale).x(), 2.0f * 1511.0f / 2550, 1e-5);
    }
}

TEST(NupFilter, ClipsADrawingToItsPage)
{
    Bench bench({new GNupFilter()});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), nupState(2), 0u));
    bench.play(new GPageStart(1u));
    auto* bundle = new GGraphicBundle();
    bundle->setClip(new GClipToPage());
    GCommandRef rect = bench.play(new GRectangleGraphic(GRect(10, 10, 50, 50), bundle, 0u));
    ASSERT_EQ(rect->isA(), GClassId::GRectangleGraphic);
    // The rectangle takes the place of the page clip under key 177. It is in page dots, not cell
    // dots, because the cell's transform does the scaling: 2550 - 120 = 2430 and 3300 - 120 =
    // 3180.
    auto* clip = dynamic_cast<GClipToSingleRectangle*>(rect->state()->findByKey(177));
    ASSERT_NE(clip, nullptr);
    // The portrait letter page, from its printable origin.
    EXPECT_EQ(clip->rectangle(), GRect(-120, -120, 2430, 3180));
    EXPECT_EQ(rect->state()->findByClassId(GClassId::GClipToPage), nullptr);
}

// A drawing in a frame of its own (a watermark turned about the page's
// centre, a page transform sent by an earlier filter) keeps its place on
// the page when the page goes into its cell, upright or turned.
TEST(NupFilter, KeepsADrawingInItsOwnFrameWhereItIsOnThePage)
{
    struct Case {
        const char* name;
        std::int16_t pageOrientation;
        std::int16_t angle;
        GPoint origin; // on the page's device space
        float scale;
        bool pageClip; // the page's clip stays a rectangle of the frame
    };
    // Portrait Letter pages; at 90 the page is landscape (3300 x 2550).
    const Case cases[] = {
        {"turned about the centre", 0, 45, GPoint(1275, 1650), 1.0f, false},
        {"the page transform", 0, 0, GPoint(120, 120), 1.0f, true},
        {"scaled about the corner", 0, 0, GPoint(0, 0), 0.5f, true},
        {"a quarter turn", 0, 90, GPoint(1275, 1650), 1.0f, true},
        {"landscape page, turned about the centre", 90, 45, GPoint(1650, 1275), 1.0f, false},
        {"landscape page, its page transform", 90, 0, GPoint(120, 120), 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({new GNupFilter()});
        bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), nupState(2), 0u));
        auto* pageState = new GState(246);
        pageState->append(new GValueAttribute(c.pageOrientation, 265));
        bench.play(new GPageStart(pageState, 1u));
        // Read after the page start, because the cell's transform depends on the page's
        // orientation: a landscape page is turned by 90 to fit the upright cell of the turned
        // sheet.
        const GTransformAttribute cell = bench.filter<GNupFilter>()->cellTransform();
        ASSERT_EQ(cell.angle(), c.pageOrientation) << "a landscape page turns into the landscape sheet's cell";
        const GPageFrame& frame = bench.filter<GNupFilter>()->cells().at(0);

        auto* bundle = new GGraphicBundle();
        bundle->append(new GTransformAttribute(c.angle, c.origin, GScaleFactors(c.scale, c.scale)));
        bundle->setClip(new GClipToPage());
        GCommandRef rect = bench.play(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, 0u));
        auto* placed = dynamic_cast<GTransformAttribute*>(rect->state()->findByClassId(GClassId::GTransformAttribute));
        ASSERT_NE(placed, nullptr);
        GPoint origin, cellOrigin;
        GScaleFactors scale, cellScale;
        placed->origin(origin);
        placed->scale(scale);
        cell.origin(cellOrigin);
        cell.scale(cellScale);
        // Angles add up and scales multiply: a drawing at 45 on the landscape page ends at 90 + 45
        // = 135.
        EXPECT_EQ(placed->angle(), normalizeDegrees(cell.angle() + c.angle));
        EXPECT_FLOAT_EQ(scale.x(), cellScale.x() * c.scale);
        // The origin decides which check applies, and one that is neither (120, 120) nor (0, 0) is
        // taken for the page's centre. A new case with another origin needs a branch of its own.
        if (c.origin == GPoint(120, 120)) {
            EXPECT_EQ(origin, cellOrigin) << "the page's own transform is the cell's";
        } else if (c.origin == GPoint(0, 0)) {
            // The paper's corner: the printable origin's place less its margin.
            const double back = 120 * cellScale.x();
            // In the upright cell the margin shrinks to 120 * 0.5925 = 71 dots, so the corner lies
            // at about (193 - 71, 368 - 71) = (122, 297). The tolerance of one dot leaves room for
            // rounding.
            EXPECT_NEAR(origin.x(), cellOrigin.x() - (cell.angle() == 0 ? back : 0), 1.0);
            EXPECT_NEAR(origin.y(), cellOrigin.y() - back, 1.0);
        } else {
            // The page's centre is the cell's.
            EXPECT_NEAR(origin.x(), frame.origin().x() + frame.extent().x() / 2, 2.0);
            EXPECT_NEAR(origin.y(), frame.origin().y() + frame.extent().y() / 2, 2.0);
        }

        auto* clip = dynamic_cast<GClipToSingleRectangle*>(rect->state()->findByKey(177));
        if (!c.pageClip) {
            // In a frame turned by 45 degrees the page's edges run aslant, and no rectangle along
            // the frame's axes describes them, so the page clip has to stay as it was.
            EXPECT_EQ(clip, nullptr);
            EXPECT_NE(rect->state()->findByClassId(GClassId::GClipToPage), nullptr);
            continue;
        }
        ASSERT_NE(clip, nullptr);
        const GPoint page = c.pageOrientation == 90 ? GPoint(3300, 2550) : GPoint(2550, 3300);
        // The paper's corners, from the frame's origin, in the frame's units.
        const auto unit = [&](int v) { return static_cast<std::int16_t>(v / c.scale); };
        // Dividing by the scale gives the frame's units: at scale 0.5 from the corner, the 2550 x
        // 3300 page becomes (0, 0, 5100, 6600); from (120, 120) at scale 1 it is (-120, -120,
        // 2430, 3180).
        GRect expected(unit(-c.origin.x()), unit(-c.origin.y()), unit(page.x() - c.origin.x()),
                       unit(page.y() - c.origin.y()));
        // The range in x therefore comes from the page's height: from the centre (1275, 1650) of a
        // 2550 x 3300 page, x goes from 1650 - 3300 = -1650 to 1650 and y from -1275 to 1275.
        if (c.angle == 90) // the frame's x runs up the page
            expected = GRect(unit(c.origin.y() - page.y()), unit(-c.origin.x()), unit(c.origin.y()),
                             unit(page.x() - c.origin.x()));
        EXPECT_EQ(clip->rectangle(), expected);
    }
}

// The clip each cell's transform arrives with at the printer.
class CellClipTrace : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitTransformAttribute(GTransformAttribute* t) override
    {
        GPoint origin;
        // Each clip is paired with the transform seen last, so the pairs hold good as long as a
        // drawing's transform reaches the printer before its clip.
        lastOrigin = t->origin(origin);
        return RecordingPeripheral::visitTransformAttribute(t);
    }
    std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* c) override
    {
        clips.push_back({lastOrigin, c->rectangle()});
        return RecordingPeripheral::visitClipToSingleRectangle(c);
    }
    GPoint lastOrigin;
    std::vector<std::pair<GPoint, GRect>> clips;
};

TEST(NupFilter, EachCellComesWithItsPageClip)
{
    // A sheet turned for two portrait pages: the border's clip is the
    // landscape sheet; the second cell must not be clipped by it under its
    // own transform.
    auto* trace = new CellClipTrace();
    Bench bench({new GNupFilter(), trace});
    bench.document(2, nupState(2, 0, 0, false, 1)).release();
    bool secondCell = false;
    for (const auto& [origin, rect] : trace->clips)
        if (origin == GPoint(193 + 1541, 368)) {
            secondCell = true;
            EXPECT_EQ(rect, GRect(-120, -120, 2430, 3180)) << "the portrait page, not the sheet";
        }
    // The loop checks nothing when no clip arrives under the second cell's transform; the flag
    // makes that case fail.
    EXPECT_TRUE(secondCell);
}

// The raster operation and brush in force when each image reaches the
// printer.
class ImageStateTrace : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitRasterOperation(GRasterOperation* rop) override
    {
        // Raster operation and brush stay as last set, across drawings and pages, until another
        // one arrives. An image that sets neither is thus recorded with what came before it, which
        // is how a leftover from a border shows.
        rop_ = rop->code();
        return RecordingPeripheral::visitRasterOperation(rop);
    }
    std::int16_t visitBrush(GBrush* brush) override
    {
        brush_ = "brush";
        return RecordingPeripheral::visitBrush(brush);
    }
    std::int16_t visitNoBrush(GNoBrush* brush) override
    {
        brush_ = "none";
        return RecordingPeripheral::visitNoBrush(brush);
    }
    std::int16_t visitRasterGraphic(GRasterGraphic* image) override
    {
        images.push_back({rop_, brush_});
        return RecordingPeripheral::visitRasterGraphic(image);
    }
    struct Seen {
        int rop;
        std::string brush;
    };
    std::vector<Seen> images;

private:
    // These starting values mark an image that arrives before a raster operation or brush has been
    // set at all.
    int rop_ = -1;
    std::string brush_ = "unset";
};

TEST(NupFilter, WhatTheBorderSetsStaysOffTheNextPages)
{
    // The border's pattern copy and empty brush would otherwise reach the
    // next cell and the next sheet: an image that sets neither would paint
    // nothing. The job's own values come back, and a raster operation or
    // brush it never set becomes the printers' page default.
    for (std::int16_t borders : {0, 1})
        for (bool ownState : {false, true}) {
            SCOPED_TRACE(testing::Message() << "borders " << borders << ", own state " << ownState);
            auto* trace = new ImageStateTrace();
            Bench bench({new GNupFilter(), trace});
            bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), nupState(2, 0, borders), 0u));
            const GRect box(0, 0, 8, 8);
            for (std::uint32_t page = 1; page <= 3; ++page) { // the third on a second sheet
                bench.play(new GPageStart(page));
                auto* bundle = new GGraphicBundle();
                // Pages 2 and 3 always get an empty bundle, so what their images show was either
                // left by an earlier drawing or put back by the filter.
                if (page == 1 && ownState) {
                    bundle->setRasterOperation(new GRasterOperation(204, 0, 0u));
                    bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0u));
                }
                bench.play(new GRasterGraphic(GBitmap(), bundle, box, box, GBitmap()));
                bench.play(new GPageEnd(page));
            }
            bench.play(new GDocumentEnd());
            ASSERT_EQ(trace->images.size(), 3u);
            // No border has been drawn yet, so nothing needs to be put back: without a state of
            // its own the first image sees no raster operation, not the 252 that the later images
            // get.
            EXPECT_EQ(trace->images[0].rop, ownState ? 204 : -1);
            for (std::size_t i : {1u, 2u}) {
                EXPECT_EQ(trace->images[i].rop, ownState ? 204 : 252) << "image " << i + 1;
                EXPECT_EQ(trace->images[i].brush, "brush") << "image " << i + 1;
            }
        }
}

TEST(NupFilter, StaysOutWithoutAUsableLayout)
{
    struct Case {
        const char* name;
        GState* state;
    };
    auto* zeroMedium = nupState(4);
    // Appended after the Letter medium from nupState(), and this later one has to count: on
    // Letter, 4 up would be active.
    zeroMedium->append(new GMedia("None", GPoint(0, 0), GPoint(0, 0), GPoint(0, 0), 0, 1, 300, 300, 259));
    auto* tiny = nupState(16);
    // 16 up needs four columns with three gaps of 30 dots between them, 90 in all, but the
    // printable area is 10 dots wide, so no width is left for a cell.
    tiny->append(new GMedia("Tiny", GPoint(200, 200), GPoint(10, 10), GPoint(95, 95), 0, 1, 300, 300, 259));
    const Case cases[] = {
        {"one page per sheet", nupState(1)},        {"no pages per sheet", nupState(0)},
        {"negative pages per sheet", nupState(-3)}, {"no N-up group", spooltest::documentState({{265, 0}})},
        {"a medium without size", zeroMedium},      {"a medium without room for the cells", tiny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({new GNupFilter()});
        bench.document(2, c.state).release();
        // An inactive filter leaves the stream as it was: both pages keep a start and an end of
        // their own instead of sharing a sheet.
        EXPECT_EQ(spooltest::commandLog(bench.recorder()),
                  (Log{"DocumentStart", "PageStart 1", "PassThroughCommand 1", "PageEnd 1", "PageStart 2",
                       "PassThroughCommand 2", "PageEnd 2", "DocumentEnd"}));
        EXPECT_EQ(bench.filter()->isActive(), 0);
    }
}

TEST(NupFilter, StoresItsSettings)
{
    GNupFilter filter(7u);
    filter.setMargins(10, 20, 30, 40);
    filter.setVerticalGap(5);
    std::unique_ptr<GState> state(nupState(4));
    filter.setUp(state.get());
    std::unique_ptr<GNupFilter> back(
        static_cast<GNupFilter*>(drvtest::restoreRecord(drvtest::storeRecord(&filter))));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pagesPerSheet(), 4);
    EXPECT_EQ(back->sheetMedia().size(), filter.sheetMedia().size());
    // The layout isn't part of the record: N and the medium come back, but the restored filter has
    // no rows, although the stored one had a grid of 2 x 2.
    EXPECT_EQ(back->rows(), 0);
    // recursiveStoreSize() has to agree with the size of the record actually written, here for a
    // filter that has been set up.
    EXPECT_EQ(drvtest::storeRecord(&filter).size(), filter.recursiveStoreSize());
}

} // namespace
