// The booklet filter: sheet orders, blank pages, the rewritten document
// state, and a booklet reversed by the next filter of the chain.

#include "GAttributeComposite.h"
#include "GBookletFilter.h"
#include "GCriticalSection.h"
#include "GJobAbort.h"
#include "GMedia.h"
#include "GNupFilter.h"
#include "GPageLock.h"
#include "GReverseFilter.h"
#include "GSettingKeys.h"
#include "SpoolTestSupport.h"

#include <gtest/gtest.h>

namespace {

using spooltest::Bench;
using Log = std::vector<std::string>;
using Pages = std::vector<std::uint32_t>;

// Builds a one-sided document (253 is 0) on a portrait medium under key 259. Binding 0 means no
// booklet; bindings 1 and 2 put the lower page of the first side on the right and on the left.
GState* bookletState(std::int16_t binding, std::int16_t variant, bool reverse = false)
{
    GState* state = spooltest::documentState({{279, binding}, {288, variant}, {265, 0}, {253, 0}});
    state->append(new GMedia("Letter", GPoint(2550, 3300), GPoint(2310, 3060), GPoint(120, 120), 0, 1, 300,
                             300, 259, 0, nullptr, "Plain"));
    if (reverse)
        state->append(new GValueAttribute(1, SettingKey::reverseOrder));
    return state;
}

// The keys of the pass-through commands the printer saw: the page order.
Pages printedOrder(const drvtest::RecordingPeripheral& recorder)
{
    // Blank pages carry no pass-through command, so they are missing from the result instead of
    // showing as 0; pageOrder is the one that shows them.
    Pages out;
    for (const auto& v : recorder.visits())
        if (v.operation == "visitPassThroughCommand")
            out.push_back(v.key);
    return out;
}

// Read the lists in pairs, one pair per sheet side, each adding up to n + 1. For 8 pages, variant
// 0 with binding 1 gives 8,1 | 2,7 | 6,3 | 4,5, the outer sheet first; variant 1 starts with the
// inner sheet, 6,3 | 4,5. Binding 2 exchanges the two pages of each side. Four pages make a single
// sheet, so the variant changes nothing there.
TEST(BookletFilter, PutsThePagesIntoSheetOrder)
{
    struct Case {
        std::uint32_t n;
        std::int16_t variant, binding;
        Pages order;
    };
    const Case cases[] = {
        {4, 0, 1, {4, 1, 2, 3}},
        {4, 1, 1, {4, 1, 2, 3}},
        {4, 0, 2, {1, 4, 3, 2}},
        {4, 1, 2, {1, 4, 3, 2}},
        {8, 1, 1, {6, 3, 4, 5, 8, 1, 2, 7}},
        {8, 0, 1, {8, 1, 2, 7, 6, 3, 4, 5}},
        {8, 0, 2, {1, 8, 7, 2, 3, 6, 5, 4}},
        {8, 1, 2, {3, 6, 5, 4, 1, 8, 7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " pages, variant " + std::to_string(c.variant) + ", binding " +
                     std::to_string(c.binding));
        EXPECT_EQ(GBookletFilter::sheetOrder(c.n, c.variant, c.binding), c.order);
    }
}

TEST(BookletFilter, WithoutABookletTheTwoSidedValuePasses)
{
    GState* state = bookletState(0, 0);
    GCountedPtr keep(state);
    // Binding 0 leaves the caller's value alone, including an absent one, which must not turn into
    // a number.
    EXPECT_EQ(GBookletFilter().sheetDuplex(state, nullptr, std::int16_t{2}), std::int16_t{2});
    EXPECT_EQ(GBookletFilter().sheetDuplex(state, nullptr, std::nullopt), std::nullopt);
}

TEST(BookletFilter, PrintsTwoPagesPerSideInSheetOrder)
{
    Bench bench({new GBookletFilter()});
    GState* state = bookletState(1, 1);
    // The state is inspected after the job has finished and been let go, so the test needs a
    // reference of its own.
    GCountedPtr keep(state);
    // Asked before the document (by the job header): two-sided, turned with the sheet.
    EXPECT_EQ(GBookletFilter().sheetDuplex(state, nullptr, std::int16_t{0}), std::int16_t{1});
    // The returned document end is let go at once, so the temporary files counted at the end are
    // those that outlive the job.
    bench.document(8, state).release();
    EXPECT_EQ(printedOrder(bench.recorder()), (Pages{6, 3, 4, 5, 8, 1, 2, 7}));
    // Each side starts with its left page and ends with its right one.
    EXPECT_EQ(spooltest::pageOrder(bench.recorder()), (Pages{6, 4, 8, 2}));
    // The N-up group is gone; the duplex value is as the N-up pass left it.
    EXPECT_EQ(state->findByKey(SettingKey::pagesPerSheetGroup), nullptr);
    // The document came in with 0, so the 1 was written during the job.
    EXPECT_EQ(static_cast<GValueAttribute*>(state->findByKey(253))->value(), 1);
    EXPECT_EQ(bench.filter()->effectFlags(), 62u);
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

// Keeps the tray each page start names.
class TrayTrace : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitPageStart(GPageStart* start) override
    {
        // The tray is noted before the call goes on to the base class, which still records the
        // visit; -1 marks a page start that names no tray.
        const auto* v = dynamic_cast<const GValueAttribute*>(start->state()->findByKey(258));
        trays.push_back(v ? v->value() : -1);
        return RecordingPeripheral::visitPageStart(start);
    }
    std::vector<int> trays;
};

TEST(BookletFilter, PadsWithBlankPagesOfTheFirstPagesState)
{
    // The raw pointer stays usable for reading the trays because the recorder is in the bench,
    // which lives to the end of the test.
    auto* trays = new TrayTrace();
    Bench bench({new GBookletFilter(), trays});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), bookletState(1, 0), 0u));
    auto* first = new GState(256);
    // Page 1 is the one page of this job, so tray 3 on a side can come from nowhere else.
    first->append(new GValueAttribute(3, 258));
    for (GCommand* c : spooltest::pageCommands(1, first))
        bench.play(c);
    bench.play(new GDocumentEnd()).release();
    // 4, 1 | 2, 3 with pages 2 to 4 blank.
    EXPECT_EQ(spooltest::commandLog(bench.recorder()),
              (Log{"DocumentStart", "PageStart", "PassThroughCommand 1", "PageEnd 1", "PageStart", "PageEnd",
                   "DocumentEnd"}));
    // The second side holds pages 2 and 3, both blank, and still names tray 3.
    EXPECT_EQ(trays->trays, (std::vector<int>{3, 3}));
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

// Five pages are filled up to the next multiple of four. Sides whose left page is blank, 6 and 8,
// appear as 0 in pageOrder.
TEST(BookletFilter, PadsFivePagesToEight)
{
    Bench bench({new GBookletFilter()});
    bench.document(5, bookletState(1, 1)).release();
    // Inner sheet first: 6, 3 | 4, 5 | 8, 1 | 2, 7 with 6, 7 and 8 blank.
    EXPECT_EQ(printedOrder(bench.recorder()), (Pages{3, 4, 5, 1, 2}));
    EXPECT_EQ(spooltest::pageOrder(bench.recorder()), (Pages{0, 4, 0, 2}));
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

TEST(BookletFilter, GoesOutAtTheFirstHalfAndLetsTheDocumentEndPass)
{
    Bench bench({new GBookletFilter()});
    // The last argument asks for a manual-duplex first half before the document end. All four
    // pages must be out by then, and the end must follow it as a plain command without printing
    // them again.
    bench.document(4, bookletState(1, 0), true).release();
    const Log log = spooltest::commandLog(bench.recorder());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "ManualDuplexFirstHalf");
    EXPECT_EQ(log.back(), "DocumentEnd");
    EXPECT_EQ(printedOrder(bench.recorder()), (Pages{4, 1, 2, 3}));
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

TEST(BookletFilter, TurnsTheSheetMediumToTheDocument)
{
    Bench bench({new GBookletFilter()});
    GState* state = bookletState(1, 0);
    // The sheet medium arrives under key 281 and lies landscape, while the document is portrait.
    // The result is looked up under 259, where it has taken the place of the Letter medium.
    state->append(
        new GMedia("Ledger", GPoint(5100, 3300), GPoint(4860, 3060), GPoint(100, 140), 90, 3, 300, 300, 281));
    GCountedPtr keep(state);
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), state, 0u));
    const auto* sheet = dynamic_cast<const GMedia*>(state->findByKey(259));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), GPoint(3300, 5100));
    EXPECT_EQ(sheet->printableSize(), GPoint(3060, 4860));
    // Unequal margins of 100 and 140 make the exchange of the origin visible; equal ones would
    // pass even if it were left unturned.
    EXPECT_EQ(sheet->printableOrigin(), GPoint(140, 100));
    EXPECT_EQ(sheet->orientation(), 90);
    EXPECT_EQ(sheet->sizeCode(), 3);
    // The Ledger medium was built without a type name, so "Plain" was carried over from the Letter
    // medium.
    EXPECT_EQ(sheet->mediaTypeName().str(), "Plain");
    // The document was never ended; the abort closes the job before the bench goes away.
    bench.play(new GJobAbort());
}

TEST(BookletFilter, PassesTheJobWhenOff)
{
    Bench bench({new GBookletFilter()});
    bench.document(2, bookletState(0, 0)).release();
    EXPECT_EQ(printedOrder(bench.recorder()), (Pages{1, 2}));
    EXPECT_EQ(spooltest::pageOrder(bench.recorder()), (Pages{1, 2}));
    EXPECT_EQ(bench.filter()->isActive(), 0);
}

TEST(BookletFilter, AReverseFilterBehindReversesTheSheetSides)
{
    Bench bench({new GBookletFilter(), new GReverseFilter()});
    GCommandRef end = bench.document(8, bookletState(1, 0, true));
    // Without the reversal the sides are 8,1 | 2,7 | 6,3 | 4,5. Their order is turned round, but
    // the left and right page within each side stay put, giving 4,5 | 6,3 | 2,7 | 8,1.
    EXPECT_EQ(printedOrder(bench.recorder()), (Pages{4, 5, 6, 3, 2, 7, 8, 1}));
    end.release();
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

TEST(BookletFilter, AbortMidPageLeavesNothing)
{
    Bench bench({new GBookletFilter()});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), bookletState(1, 0), 0u));
    for (GCommand* c : spooltest::pageCommands(1))
        bench.play(c);
    // Page 2 is opened and never closed, so the abort arrives in the middle of a page, where it
    // must both free the page lock and remove the temporary files.
    bench.play(new GPageStart(2u));
    bench.play(new GJobAbort());
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

} // namespace
