// The watermark filter: the description read from the definition, the
// watermark put before the page end of the right pages, the render
// session's handle life, the colour rules and the dither pattern.

#include "FilterTestSupport.h"
#include "GAttributeComposite.h"
#include "GBitmap.h"
#include "GCommandComposite.h"
#include "GDocumentEnd.h"
#include "GErrorCommand.h"
#include "GPageComposite.h"
#include "GPaletteTable.h"
#include "GPassThroughCommand.h"
#include "GRGBColor.h"
#include "GStringAttribute.h"
#include "GTintavoFilter.h"
#include "GWatermarkFilter.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using filtertest::Chain;
using filtertest::commandLog;

namespace {

// A rendering module that draws a watermark as a pass-through command with
// key 77 and records what the filter handed it.
class WatermarkSession : public drvtest::TestRenderSession {
public:
    // A zero here plays a module that declines: PageEndPassesWhenNothingIsDrawn sets it and
    // expects pages without a watermark.
    std::uint32_t handleToGive = 5;
    bool drawNothing = false;
    // When false, endWatermark zeroes the handle and the filter has to begin again on the next
    // page. When true, the handle survives and one begin serves the whole job.
    bool keepHandle = false;
    int begins = 0, renders = 0, ends = 0;
    // Empty until the first beginWatermark, so a test can tell "never called" from a description
    // with default values. It is a copy and stays readable after the call.
    std::optional<GWatermarkDescription> seen;
    std::int16_t seenSize[2] = {0, 0};
    RWWString seenText;
    GRGBColor seenColor;
    // beginWatermark writes 9 through its out pointer. Finding 9 here after a render shows that
    // the filter carried the value from one call to the other.
    std::uint32_t seenValue = 0;

    std::uint32_t beginWatermark(GWatermarkDescription* d, std::int16_t* size, std::uint32_t* value) override
    {
        ++begins;
        seen = *d;
        seenSize[0] = size[0];
        seenSize[1] = size[1];
        *value = 9;
        return handleToGive;
    }
    GCommand* renderWatermark(const RWWString& text, std::uint32_t handle, std::uint32_t value,
                              const GRGBColor* colour, const GMedia*, std::int32_t) override
    {
        ++renders;
        seenText = text;
        seenColor = *colour;
        seenValue = value;
        // Checked on every render, so a handle kept over several pages must come back unchanged
        // each time.
        EXPECT_EQ(handle, handleToGive);
        if (drawNothing)
            return nullptr;
        // Static, so the pointer given to the command stays valid after this function returns.
        static const std::uint8_t bytes[] = {'W', 'M'};
        auto* command = new GPassThroughCommand(bytes, 2, 767, 77);
        command->ownData();
        return command;
    }
    void endWatermark(std::uint32_t* handle) override
    {
        ++ends;
        // Zero in the caller's variable is how the module says that the handle is gone.
        if (!keepHandle)
            *handle = 0;
    }
};

// Builds a complete watermark definition on the heap, which a caller passes on to a document
// start. The tests use mode 0 for every page, 1 for the first page and 2 for none.
GAttributeComposite* definition(std::int16_t mode, std::int16_t style = 5)
{
    auto* d = new GAttributeComposite(379);
    // Key 381 must be present and 0, or the filter stays off; DefinitionsThatTurnTheFilterOff
    // changes and removes it.
    d->append(new GValueAttribute(0, 381));
    d->append(new GValueAttribute(mode, 382));
    d->append(new GStringAttribute("DRAFT", 385));
    d->append(new GStringAttribute("Serif", 386));
    d->append(new GValueAttribute(2, 387));
    d->append(new GValueAttribute(style, 388));
    d->append(new GValueAttribute(48, 390));
    d->append(new GValueAttribute(20, 392));
    d->append(new GValueAttribute(1, 393));
    d->append(new GValueAttribute(450, 394));
    d->append(new GValueAttribute(7, 396));
    d->append(new GValueAttribute(8, 397));
    // Keys 398 to 400 make a pure red of 200. With the shade of 255 under key 403 it reaches the
    // session lightened to 255, 232, 232.
    d->append(new GValueAttribute(200, 398));
    d->append(new GValueAttribute(0, 399));
    d->append(new GValueAttribute(0, 400));
    d->append(new GValueAttribute(255, 403));
    return d;
}

// A null `def` leaves the state without a definition, and a null `session` is passed on as it is;
// both are cases in which the filter must turn itself off.
GCommand* documentStart(GRenderSession* session, GAttributeComposite* def)
{
    auto* state = new GState(246);
    if (def)
        state->append(def);
    return new GDocumentStart(u"doc", u"out", session, state, 0);
}

// The medium gives the filter its page size and resolution: 5100 by 6600 at 600 dots per inch is
// 8.5 by 11 inches. Without it no watermark is drawn.
GCommand* pageStart(bool withMedium = true)
{
    auto* state = new GState(256);
    if (withMedium)
        state->append(filtertest::medium(GPoint(5100, 6600), GPoint(4800, 6300), GPoint(150, 150), 1, 600));
    return new GPageStart(state, 0);
}

// Nothing is played between a page's start and its end, so any command logged between them came
// from the filter.
void playPages(Chain& c, int pages, bool withMedium = true)
{
    for (int i = 0; i < pages; ++i) {
        c.play(pageStart(withMedium));
        c.play(new GPageEnd(0u));
    }
}

// The order matters: the watermark has to come before the page end to belong to that page. The 77
// is the key that WatermarkSession gives its command.
const std::vector<std::string> pageWithWatermark = {"visitPageStart", "visitPassThroughCommand 77",
                                                    "visitPageEnd"};
const std::vector<std::string> plainPage = {"visitPageStart", "visitPageEnd"};

// Puts the document start and end around the pages' entries, so two plain pages give 1 + 2 * 2 + 1
// = 6 entries. Use it only when the test plays a document end.
std::vector<std::string> job(std::initializer_list<std::vector<std::string>> pages)
{
    std::vector<std::string> out{"visitDocumentStart"};
    for (const auto& p : pages)
        out.insert(out.end(), p.begin(), p.end());
    out.push_back("visitDocumentEnd");
    return out;
}

} // namespace

TEST(WatermarkFilter, FirstPageModeDrawsOnlyTheFirstPageWithTheDescription)
{
    // Declared before the chain and so destroyed after it, because the document start carries a
    // plain pointer to this object.
    WatermarkSession session;
    auto* filter = new GWatermarkFilter("wm", nullptr, nullptr, 7);
    Chain c(filter);
    c.play(documentStart(&session, definition(1)));
    // The mode is settled by the document start alone, before any page has been seen.
    EXPECT_EQ(filter->mode(), GWatermarkFilter::firstPageOnly);
    playPages(c, 3);
    c.play(new GDocumentEnd(0u));
    EXPECT_EQ(commandLog(*c.recorder), job({pageWithWatermark, plainPage, plainPage}));

    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(session.seen);
    const GWatermarkDescription& d = *session.seen;
    EXPECT_EQ(d.text, RWWString(u"DRAFT"));
    EXPECT_EQ(d.textLength, 5);
    EXPECT_EQ(d.faceName, RWWString(u"Serif"));
    // A point is 1/72 inch, so 48 * 600 / 72 = 400, stored with a negative sign.
    EXPECT_EQ(d.height, -400); // 600 dpi, 48 points
    EXPECT_EQ(d.width, 20);
    EXPECT_EQ(d.characterSet, 2);
    // No attribute in definition() has the value 4, so the filter supplies this one itself.
    EXPECT_EQ(d.outputPrecision, 4);
    // Style 5: bold and underline.
    EXPECT_EQ(d.weight, 700);
    EXPECT_EQ(d.italic, 0);
    EXPECT_EQ(d.underline, 1);
    EXPECT_EQ(d.strikeOut, 0);
    EXPECT_EQ(d.pointSize, 48);
    EXPECT_EQ(d.shade, 255);
    EXPECT_EQ(d.value396, 7);
    EXPECT_EQ(d.value397, 8);
    EXPECT_EQ(d.angleMode, 1);
    EXPECT_EQ(d.angle, 450);
    // The red channel of 200 rises to 255 and the two zero channels take 232, the value used in
    // place of a shade of 255.
    const GRGBColor lightRed(255, 232, 232, 255);
    EXPECT_TRUE(d.color.equalTo(&lightRed));
    EXPECT_TRUE(session.seenColor.equalTo(&d.color));
    EXPECT_EQ(session.seenSize[0], 5100);
    EXPECT_EQ(session.seenSize[1], 6600);
    EXPECT_EQ(session.seenText, RWWString(u"DRAFT"));
    EXPECT_EQ(session.seenValue, 9u);
    EXPECT_EQ(filter->graphic(), nullptr); // handed on with the page end
}

TEST(WatermarkFilter, EveryPageModeReusesAHandleTheModuleKeeps)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "handle kept" : "handle ended");
        WatermarkSession session;
        session.keepHandle = keep;
        Chain c(new GWatermarkFilter("wm", nullptr, nullptr, 7));
        c.play(documentStart(&session, definition(0)));
        playPages(c, 3);
        c.play(new GDocumentEnd(0u));
        // The log is the same in both rounds; only the session's counters show whether the handle
        // was reused.
        EXPECT_EQ(commandLog(*c.recorder), job({pageWithWatermark, pageWithWatermark, pageWithWatermark}));
        EXPECT_EQ(session.begins, keep ? 1 : 3);
        EXPECT_EQ(session.renders, 3);
        EXPECT_EQ(session.ends, 3 + 1); // after each page, and at the document end
    }
}

TEST(WatermarkFilter, PageEndPassesWhenNothingIsDrawn)
{
    struct Case {
        const char* name;
        std::uint32_t handle;
        bool drawNothing;
        bool withMedium;
    } cases[] = {
        {"beginWatermark answers 0", 0, false, true},
        {"renderWatermark answers null", 5, true, true},
        {"page without a medium", 5, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WatermarkSession session;
        session.handleToGive = k.handle;
        session.drawNothing = k.drawNothing;
        Chain c(new GWatermarkFilter("wm", nullptr, nullptr, 7));
        c.play(documentStart(&session, definition(0)));
        playPages(c, 2, k.withMedium);
        c.play(new GDocumentEnd(0u));
        EXPECT_EQ(commandLog(*c.recorder), job({plainPage, plainPage}));
        if (k.handle == 0) {
            EXPECT_EQ(session.begins, 2); // every page tries again
        }
    }

    // The core session draws nothing.
    drvtest::TestRenderSession core;
    GWatermarkDescription description;
    std::int16_t size[2] = {1, 2};
    // Nonzero starting values, so that the checks below can tell an untouched variable from one
    // that was set to 0.
    std::uint32_t value = 3, handle = 4;
    EXPECT_EQ(core.beginWatermark(&description, size, &value), 0u);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(core.renderWatermark(u"x", 1, 2, &description.color, nullptr, 0), nullptr);
    core.endWatermark(&handle);
    EXPECT_EQ(handle, 4u);
    Chain c(new GWatermarkFilter("wm", nullptr, nullptr, 7));
    c.play(documentStart(&core, definition(0)));
    playPages(c, 1);
    // Spelled out instead of using job(), because no document end is played here.
    EXPECT_EQ(commandLog(*c.recorder),
              std::vector<std::string>({"visitDocumentStart", "visitPageStart", "visitPageEnd"}));
}

TEST(WatermarkFilter, DefinitionsThatTurnTheFilterOff)
{
    // Shared by the cases, so its begin count must still be 0 after the last of them.
    WatermarkSession session;
    struct Case {
        const char* name;
        GRenderSession* session;
        // A function rather than a pointer, so each case builds its own definition only when it
        // runs.
        std::function<GAttributeComposite*()> make;
    } cases[] = {
        {"no definition", &session, [] { return nullptr; }},
        {"mode 2 means none", &session, [] { return definition(2); }},
        {"key 381 not 0", &session,
         [] {
             GAttributeComposite* d = definition(0);
             // The removed attribute belongs to the caller, hence the delete. If it stayed in the
             // list, a search for key 381 would still find the old 0 first.
             delete d->removeByKey(381);
             d->append(new GValueAttribute(1, 381));
             return d;
         }},
        {"key 381 absent", &session,
         [] {
             GAttributeComposite* d = definition(0);
             delete d->removeByKey(381);
             return d;
         }},
        {"no session", nullptr, [] { return definition(0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto* filter = new GWatermarkFilter("wm", nullptr, nullptr, 7);
        Chain c(filter);
        c.play(documentStart(k.session, k.make()));
        EXPECT_EQ(filter->mode(), GWatermarkFilter::off);
        EXPECT_FALSE(filter->isActive());
        playPages(c, 1);
        EXPECT_EQ(session.begins, 0);
    }
}

// Page composites count as page starts (reached by dispatch only: the chain
// plays their children).
TEST(WatermarkFilter, PageCompositeCountsAsAPageStart)
{
    WatermarkSession session;
    GWatermarkFilter filter("wm", nullptr, nullptr, 7);
    GCommandRef start(documentStart(&session, definition(1)));
    filter.dispatch(start);
    GCommandRef composite(new GPageComposite(filtertest::stateWith(256, {}), 0));
    static_cast<GObject*>(composite->state())
        ->append(filtertest::medium(GPoint(2550, 3300), GPoint(2400, 3150), GPoint(75, 75)));
    filter.dispatch(composite);
    // The composite alone raised the count to 1, which makes it the first page and lets mode 1
    // draw on it.
    EXPECT_EQ(filter.pageCount(), 1);
    GCommandRef end(new GPageEnd(0u));
    GCommandRef out = filter.dispatch(end);
    ASSERT_EQ(out->isA(), GClassId::GCommandComposite);
    // The watermark command and the page end, returned together in place of the single page end.
    EXPECT_EQ(out->entries(), 2);
    // Half the resolution of the other tests halves the height: 48 * 300 / 72 = 200.
    EXPECT_EQ(session.seen->height, -200); // 300 dpi
}

// In the coloured cases a nonzero channel becomes 255 and a zero channel takes the shade. A shade
// of 255 is replaced by 232 there, as red would otherwise turn white. With three equal channels,
// all of them take the shade as given.
TEST(WatermarkFilter, LightenColor)
{
    struct Case {
        const char* name;
        std::int32_t shade, r, g, b, er, eg, eb;
    } cases[] = {
        {"red, shade 255 lightens to 232", 255, 200, 0, 0, 255, 232, 232},
        {"red, shade 128", 128, 200, 0, 0, 255, 128, 128},
        {"red and green", 100, 10, 20, 0, 255, 255, 100},
        {"green", 100, 0, 20, 0, 100, 255, 100},
        {"green and blue", 100, 0, 20, 30, 100, 255, 255},
        {"blue", 100, 0, 0, 30, 100, 100, 255},
        {"red and blue", 100, 10, 0, 30, 255, 100, 255},
        {"black, shade 255 is white", 255, 0, 0, 0, 255, 255, 255},
        {"grey, shade 255 is white", 255, 90, 90, 90, 255, 255, 255},
        {"grey keeps the shade unchanged", 128, 90, 90, 90, 128, 128, 128},
    };
    GWatermarkFilter filter;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // lightenColor overwrites its three arguments, so it works on copies and the table stays
        // as written.
        std::int32_t r = k.r, g = k.g, b = k.b;
        filter.lightenColor(k.shade, r, g, b);
        EXPECT_EQ(r, k.er);
        EXPECT_EQ(g, k.eg);
        EXPECT_EQ(b, k.eb);
    }
}

TEST(WatermarkFilter, DitherPattern)
{
    std::unique_ptr<GBitmap> pattern(GWatermarkFilter::ditherPattern(GRGBColor(255, 232, 232, 255)));
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->bounds(), GRect(0, 0, 16, 16));
    EXPECT_EQ(pattern->bitsPerPixel(), 1);
    // One bit for each of 16 pixels makes 2 bytes a row, and 16 rows make 32 bytes.
    EXPECT_EQ(pattern->bitsSize(), 32u);
    EXPECT_EQ(pattern->isBottomUp(), 0);
    // A clear bit is ink because it selects palette entry 0, the ink colour; a set bit selects
    // entry 1, white.
    int ink = 0;
    for (std::uint32_t i = 0; i < 32; ++i)
        for (int bit = 0; bit < 8; ++bit)
            ink += (pattern->bits()[i] >> bit & 1) == 0;
    // The light channels are 255 - 232 = 23 short of white, and a pixel is inked when its
    // threshold does not exceed that. This holds for 28 of the 256 pixels.
    EXPECT_EQ(ink, 28); // thresholds of at most 23
    // Row 0: thresholds 4 (column 5) and 3 (column 13) are inked.
    EXPECT_EQ(pattern->bits()[0], 0xFB);
    // The leftmost pixel is the highest bit. Column 5 is bit 2 of byte 0 and column 13 is bit 2 of
    // byte 1, and 0xFF without 0x04 is 0xFB.
    EXPECT_EQ(pattern->bits()[1], 0xFB);
    ASSERT_EQ(pattern->palette()->entries(), 2);
    const GRGBColor red(255, 0, 0, 255), white255(255, 255, 255, 255);
    EXPECT_TRUE(pattern->palette()->at(0)->rgb().equalTo(&red));
    EXPECT_TRUE(pattern->palette()->at(1)->rgb().equalTo(&white255));

    // White inks nothing; black inks every pixel.
    std::unique_ptr<GBitmap> white(GWatermarkFilter::ditherPattern(GRGBColor(255, 255, 255, 255)));
    std::unique_ptr<GBitmap> black(GWatermarkFilter::ditherPattern(GRGBColor(0, 0, 0, 255)));
    for (std::uint32_t i = 0; i < 32; ++i) {
        // White is 0 short of 255, so a threshold of 0 would be needed to ink a pixel. The
        // streamed index names the failing byte.
        EXPECT_EQ(white->bits()[i], 0xFF) << i; // no threshold is 0
        EXPECT_EQ(black->bits()[i], 0x00) << i;
    }
}

namespace {

// A filter whose document-end visit fails with code 7.
template <typename Filter> class FailingAtDocumentEnd : public Filter {
public:
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override
    {
        // The filter's own work still runs; only its result is dropped in favour of the failure
        // code.
        Filter::visitDocumentEnd(command);
        return 7;
    }
};

// Takes the filter as a template parameter so that both page filters face the same checks. An
// ASSERT that fails in here leaves only this helper, and the calling test goes on with the next
// filter.
template <typename Filter> void expectJobControlFailureBecomesErrorCommand()
{
    FailingAtDocumentEnd<Filter> filter;
    GCommandRef end(new GDocumentEnd(0u));
    GCommandRef out = filter.dispatch(end);
    auto* error = dynamic_cast<GErrorCommand*>(out.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 7);
    // The error refers to the very command that failed, not to a copy; `end` still holds it, so
    // the pointers can be compared.
    EXPECT_EQ(error->failedCommand(), end.get());

    // A command the job-control path does not take passes as it is.
    GCommandRef other(new GPassThroughCommand);
    EXPECT_EQ(filter.dispatch(other).get(), other.get());
}

} // namespace

TEST(PageFilterDispatch, FailedJobControlVisitBecomesAnErrorCommand)
{
    expectJobControlFailureBecomesErrorCommand<GWatermarkFilter>();
    expectJobControlFailureBecomesErrorCommand<GTintavoFilter>();
}
