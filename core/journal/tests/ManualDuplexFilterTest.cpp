// The manual duplex filter: the orders of both halves by mode, bin face and
// tray, the trays and turns of the pages, the blank page and the panel
// message.

#include "GBin.h"
#include "GConfiguration.h"
#include "GManualDuplexFilter.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GPrinter.h"
#include "GStringAttribute.h"
#include "GTray.h"
#include "PrinterFixture.h"
#include "SpoolTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using spooltest::Bench;

// Keeps the tray and orientation of every page start and the panel keys of
// the first-half command.
class PageTrace : public drvtest::RecordingPeripheral {
public:
    // The first-half command is kept as a Page too, with key ~0u, so it takes up an index: in "b 4
    // 2 | 5 3 1" the second half begins at pages[4], not pages[3]. Key 0 stands for the blank
    // page.
    struct Page {
        std::uint32_t key;
        int tray;
        int orientation;
    };
    std::int16_t visitPageStart(GPageStart* start) override
    {
        pages.push_back({start->key(), valueOf(start->state(), 258), valueOf(start->state(), 265)});
        return RecordingPeripheral::visitPageStart(start);
    }
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override
    {
        pages.push_back({~0u, 0, 0});
        const GObject* state = command->state();
        const auto* text = state ? dynamic_cast<const GStringAttribute*>(state->findByKey(800)) : nullptr;
        // A missing text and an empty one both give "", while a missing wait value gives -1, so
        // panelWait is what tells a command without a message from one with an empty text.
        panelText = text ? text->value().str() : "";
        panelWait = valueOf(state, 801);
        return RecordingPeripheral::visitManualDuplexFirstHalf(command);
    }
    std::int16_t visitDocumentEnd(GDocumentEnd* end) override
    {
        endHasPanelText = end->state() && end->state()->findByKey(800);
        return RecordingPeripheral::visitDocumentEnd(end);
    }
    // Gives -1 for a null state, for a key that isn't there and for an attribute of another type,
    // so a test reads all three as "not set".
    static int valueOf(const GObject* state, std::uint32_t key)
    {
        const auto* v = state ? dynamic_cast<const GValueAttribute*>(state->findByKey(key)) : nullptr;
        return v ? v->value() : -1;
    }
    /// "6 4 2 | 5 3 1": page keys of both halves ("b" for the blank page).
    std::string halves() const
    {
        std::ostringstream out;
        for (const Page& p : pages) {
            // tellp() is 0 until something is written, so the space goes before each entry but the
            // first, and the result compares without a stray blank at either end.
            if (out.tellp() > 0)
                out << ' ';
            if (p.key == ~0u)
                out << '|';
            else if (p.key == 0)
                out << 'b';
            else
                out << p.key;
        }
        return out.str();
    }
    std::vector<Page> pages;
    std::string panelText;
    int panelWait = -1;
    bool endHasPanelText = false;
};

// The tests fill this by position, so the order of the fields matters: {2, 0, 1, false} is mode 2,
// no duplex unit, face code 1 and no bin, and the tray capacity keeps its default of 500.
struct Printer {
    std::int16_t mode = 1;        // configuration 245
    std::int16_t duplexUnit = 0;  // configuration 204
    std::int32_t binFaceCode = 1; // face code of bin 1
    bool binListed = true;        // whether bin 1 exists
    std::int32_t trayCapacity = 500;
};

// A bench with the manual duplex filter on a printer with trays 1 and 2
// and, when asked, output bin 1.
struct DuplexBench {
    DuplexBench(const Printer& p, std::int16_t feedTray)
        : bench({new GManualDuplexFilter(feedTray, 0u)}), trace(new PageTrace())
    {
        drvtest::PrinterDescription d = drvtest::PrinterFixture::trace();
        d.optionValue204 = p.duplexUnit;
        d.devices = {{"Trays", false, false, true, {{"Tray 1", 1, 0}, {"Tray 2", 2, 0}}, {1}}};
        if (p.binListed)
            d.devices.push_back({"Output", true, false, true, {{"Bin 1", 1, 0}}, {1}});
        bench.session().setPrinter(drvtest::PrinterFixture::buildPrinter(d));
        GConfiguration* configuration = bench.session().configuration();
        configuration->append(new GValueAttribute(p.mode, 245));
        std::unique_ptr<GObjectIterator> devices(bench.session().paperHandlingDevices()->newIterator());
        // Face code and capacity are set on the built objects, by walking the units of each device
        // and picking them by type. The capacity goes to both trays, so a test that sets it to 1
        // limits tray 1 as well as tray 2.
        while ((*devices)()) {
            std::unique_ptr<GObjectIterator> units(devices->key()->newIterator());
            while ((*units)()) {
                if (auto* bin = dynamic_cast<GBin*>(units->key()))
                    bin->setFaceCode(p.binFaceCode);
                else if (auto* tray = dynamic_cast<GTray*>(units->key()))
                    tray->setCapacity(p.trayCapacity);
            }
        }
        // Added after the filter given to the constructor, the trace sees the pages in the order
        // the filter sends them on, not in the order run() plays them.
        bench.chain().append(trace);
    }

    // A document of `pages` pages from tray 1; page n has orientation
    // orientations[(n - 1) % 4].
    GCommandRef run(std::uint32_t pages, std::int16_t duplex, bool firstHalf = true)
    {
        bench.play(new GDocumentStart(u"doc", u"out", &bench.session(),
                                      spooltest::documentState({{253, duplex}, {248, 1}}), 0u));
        static const std::int16_t orientations[] = {0, 90, 180, 270};
        for (std::uint32_t n = 1; n <= pages; ++n) {
            // Each page gets a state of its own. The orientations repeat after four pages: pages 1
            // and 5 have 0, page 2 has 90, page 3 has 180 and page 4 has 270, so a half turn shows
            // on each page.
            auto* state = new GState(256);
            state->append(new GValueAttribute(1, 258));
            state->append(new GValueAttribute(orientations[(n - 1) % 4], 265));
            for (GCommand* c : spooltest::pageCommands(n, state))
                bench.play(c);
        }
        if (firstHalf)
            bench.play(new GManualDuplexFirstHalf());
        return bench.play(new GDocumentEnd());
    }

    Bench bench;
    PageTrace* trace; // owned by the chain
};

TEST(ManualDuplexFilter, OrdersBothHalvesByModeBinFaceAndTray)
{
    struct Case {
        const char* name;
        Printer printer;
        std::int16_t feedTray; // 2 is listed (tray face 1), 9 is not (tray face 0)
        const char* fivePages;
        const char* sixPages;
    };
    // With an odd page count a blank page makes both halves equally long: for 5 pages it stands
    // where page 6 would. The even half goes first when the mode and the bin's face agree,
    // otherwise the odd half does. A feed tray that isn't listed reverses the even half, from 6 4
    // 2 to 2 4 6.
    const Case cases[] = {
        {"mode 1, face-down bin, tray found", {1, 0, 1}, 2, "b 4 2 | 5 3 1", "6 4 2 | 5 3 1"},
        {"mode 1, face-down bin, tray not found", {1, 0, 1}, 9, "2 4 b | 5 3 1", "2 4 6 | 5 3 1"},
        {"mode 2 matches a face-up bin", {2, 0, 0}, 2, "b 4 2 | 1 3 5", "6 4 2 | 1 3 5"},
        {"mode 1 against a face-up bin", {1, 0, 5}, 2, "1 3 5 | b 4 2", "1 3 5 | 6 4 2"},
        {"mode 3 takes the bin's face", {3, 0, 1}, 2, "b 4 2 | 5 3 1", "6 4 2 | 5 3 1"},
        {"no such bin", {2, 0, 1, false}, 2, "1 3 5 | b 4 2", "1 3 5 | 6 4 2"},
    };
    for (const Case& c : cases) {
        for (std::uint32_t pages : {5u, 6u}) {
            SCOPED_TRACE(std::string(c.name) + ", pages " + std::to_string(pages));
            DuplexBench d(c.printer, c.feedTray);
            d.run(pages, 2).release();
            EXPECT_EQ(d.trace->halves(), pages == 5 ? c.fivePages : c.sixPages);
            // Whichever half went out first, no temporary file may be left once the document has
            // ended.
            EXPECT_EQ(d.bench.tempFiles(), std::vector<std::string>{});
        }
    }
}

TEST(ManualDuplexFilter, FeedsTheSecondHalfFromItsTrayAndTurnsTheFirstHalf)
{
    {
        DuplexBench d(Printer{}, 2);
        d.run(5, 2).release();
        ASSERT_EQ(d.trace->halves(), "b 4 2 | 5 3 1");
        const auto& p = d.trace->pages;
        // The blank page repeats page 1's state as it was: tray 1, upright.
        EXPECT_EQ(p[0].tray, 1);
        EXPECT_EQ(p[0].orientation, 0);
        // Even pages (orientations 90 and 270) turned, from tray 1.
        EXPECT_EQ(p[1].orientation, 90);
        // Half a turn: page 4 went in at 270 and comes out at 270 + 180 - 360 = 90, page 2 went in
        // at 90 and comes out at 270.
        EXPECT_EQ(p[2].orientation, 270);
        EXPECT_EQ(p[1].tray, 1);
        // Index 3 is the divider, so 4 to 6 are pages 5, 3 and 1. They asked for tray 1 and are
        // moved to the feed tray.
        for (int i : {4, 5, 6}) {
            EXPECT_EQ(p[i].tray, 2);
        }
        // Odd pages keep orientations 0 and 180.
        EXPECT_EQ(p[4].orientation, 0);
        EXPECT_EQ(p[5].orientation, 180);
        // No panel message: the feed tray is set.
        EXPECT_EQ(d.trace->panelText, "");
        EXPECT_EQ(d.trace->panelWait, -1);
    }
    // Duplex value 1: no page is turned.
    DuplexBench upright(Printer{}, 2);
    // Pages 2 and 4 are looked up by key and must keep the 90 and 270 that run() gave them; duplex
    // value 2 would have exchanged the two.
    upright.run(4, 1).release();
    for (const auto& page : upright.trace->pages) {
        if (page.key == 2 || page.key == 4) {
            EXPECT_EQ(page.orientation, page.key == 2 ? 90 : 270);
        }
    }
}

TEST(ManualDuplexFilter, ABlankPageOfTheSecondHalfComesFromItsTray)
{
    // Face code 5 with mode 1 sends the odd half first, which puts the blank page at the head of
    // the second half. Three pages and the divider come before it, hence index 4. Unlike the blank
    // page of a first half, which keeps page 1's tray, it has to come from the feed tray.
    DuplexBench d(Printer{1, 0, 5}, 2);
    d.run(5, 2).release();
    ASSERT_EQ(d.trace->halves(), "1 3 5 | b 4 2");
    EXPECT_EQ(d.trace->pages[4].tray, 2);
}

TEST(ManualDuplexFilter, WithoutAFeedTrayUsesPageOnesTrayAndAsksTheUser)
{
    // Feed tray 0 means that none is set. Two pages give one page per half, so the order within a
    // half plays no part; pages[2] is page 1, after page 2 and the divider.
    DuplexBench d(Printer{}, 0);
    d.run(2, 2).release();
    ASSERT_EQ(d.trace->halves(), "2 | 1");
    EXPECT_EQ(d.trace->pages[2].tray, 1);
    // The message comes with the first half, when the stack is to be turned.
    EXPECT_EQ(d.trace->panelText, "test");
    EXPECT_EQ(d.trace->panelWait, 1);
    EXPECT_FALSE(d.trace->endHasPanelText);
}

TEST(ManualDuplexFilter, ASingleSheetFeedTrayServesTheFirstSheetOnly)
{
    Printer printer;
    printer.trayCapacity = 1;
    DuplexBench d(printer, 2);
    d.run(6, 2).release();
    ASSERT_EQ(d.trace->halves(), "6 4 2 | 5 3 1");
    // With room for one sheet, tray 2 supplies page 5, the first of the second half; pages 3 and 1
    // go back to tray 1, the tray they asked for.
    EXPECT_EQ(d.trace->pages[4].tray, 2);
    EXPECT_EQ(d.trace->pages[5].tray, 1);
    EXPECT_EQ(d.trace->pages[6].tray, 1);
}

TEST(ManualDuplexFilter, StaysOutOfJobsItCannotHelp)
{
    struct Case {
        const char* name;
        Printer printer;
        std::int16_t duplex;
    };
    // Each row takes away one condition of a setup that otherwise works: the missing duplex unit,
    // the mode, or the document's own duplex value.
    const Case cases[] = {
        {"the printer duplexes", {1, 1, 1}, 2},
        {"manual duplex off", {0, 0, 1}, 2},
        {"one-sided document", {1, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplexBench d(c.printer, 2);
        d.bench.play(new GDocumentStart(u"doc", u"out", &d.bench.session(),
                                        spooltest::documentState({{253, c.duplex}}), 0u));
        for (GCommand* cmd : spooltest::pageCommands(1))
            d.bench.play(cmd);
        d.bench.play(new GDocumentEnd());
        // An active filter would have put in a divider, as it does at a document end even without
        // a first-half command. The bare "1" shows the page going through as it came.
        EXPECT_EQ(d.trace->halves(), "1");
        EXPECT_EQ(d.bench.filter<GManualDuplexFilter>()->isActive(), 0);
        EXPECT_EQ(d.bench.filter<GManualDuplexFilter>()->effectFlags(), 0u);
    }
}

TEST(ManualDuplexFilter, ADocumentEndWithoutFirstHalfLosesNoPage)
{
    DuplexBench d(Printer{}, 2);
    // No first-half command is played, yet the divider is expected: the document end has to bring
    // out both halves in their usual order, with the command between them.
    d.run(4, 2, false).release();
    EXPECT_EQ(d.trace->halves(), "4 2 | 3 1");
}

} // namespace
