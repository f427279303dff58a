// The watermark kept in the printer as a macro: defined once two recordings
// of it agree, called on each later page, deleted at the job's end; and
// drawn on each page as any drawing where the printer has no memory for it.
// The page around it (a box before, a box after, as an N-up sheet's next
// cell) must print as it does without the macro.

#include "GBrush.h"
#include "GColorPaint.h"
#include "GGraphicBundle.h"
#include "GNoPen.h"
#include "GRGBColor.h"
#include "GRangeAttribute.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"
#include "GWatermarkPlacement.h"
#include "GreyPage.h"
#include "PageInterpreter.h"
#include "Pcl5eTestJob.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using pcl5etest::count;
using pcl5etest::ESC;
using pcl5etest::Job;
using pcl5etest::PageSetup;

const std::string define = ESC + "&f32760Y" + ESC + "&f0X";
const std::string endDefinition = ESC + "&f1X";
const std::string call = ESC + "&f32760Y" + ESC + "&f3X";
const std::string remove = ESC + "&f32760Y" + ESC + "&f8X";

/// A grey box with a state of its own, marked as the watermark filter
/// marks its graphic when `marked`.
GCommand* watermark(bool marked)
{
    auto* state = new GGraphicBundle();
    state->setPen(new GNoPen());
    state->setBrush(new GBrush(new GColorPaint(new GRGBColor(150, 150, 150, 255)), SettingKey::brush));
    return new GRectangleGraphic(GRect(600, 900, 3000, 1500), state,
                                 marked ? GWatermarkPlacement::commandKey : 0u);
}

/// The page's own drawing: a box in a grey of its own.
GCommand* box(std::int16_t top, std::uint8_t grey = 60)
{
    auto* state = new GGraphicBundle();
    state->setPen(new GNoPen());
    state->setBrush(new GBrush(new GColorPaint(new GRGBColor(grey, grey, grey, 255)), SettingKey::brush));
    return new GRectangleGraphic(GRect(300, top, 1500, static_cast<std::int16_t>(top + 400)), state, 0);
}

struct Printing {
    int pages = 6;
    bool marked = true;
    /// Printer memory in units of 10,485 bytes; none: the default budget.
    std::optional<std::int16_t> memory;
    bool turnEveryOtherPage = false;
    /// The box drawn just before the watermark on the first two pages, in
    /// the watermark's own grey: their drawing of it need not send it.
    bool firstPagesInItsGrey = false;
};

std::string print(const Printing& p)
{
    pcl5etest::Backend setup;
    if (p.memory)
        setup.more = [units = *p.memory](GConfiguration* config) {
            config->append(new GRangeAttribute(0, 32767, 1, units, SettingKey::printerMemory));
        };
    Job job(setup);
    EXPECT_EQ(job.start(), 0);
    for (int page = 0; page < p.pages; ++page) {
        EXPECT_EQ(job.page(PageSetup().orient(p.turnEveryOtherPage && page % 2 ? 90 : 0)), 0);
        EXPECT_EQ(job.play(box(3000, 200)), 0);
        EXPECT_EQ(job.play(box(300, p.firstPagesInItsGrey && page < 2 ? 150 : 60)), 0);
        EXPECT_EQ(job.play(watermark(p.marked)), 0);
        EXPECT_EQ(job.play(box(2400)), 0);
        EXPECT_EQ(job.endPage(), 0);
    }
    EXPECT_EQ(job.end(), 0);
    return job.bytes();
}

std::vector<drvtest::GreyPage> rendered(const std::string& bytes, const std::string& stem)
{
    using drvtest::PageInterpreter;
    bool mustFail = false;
    if (const std::string why = PageInterpreter::unavailable(PageInterpreter::Language::pcl5e, mustFail);
        !why.empty()) {
        EXPECT_FALSE(mustFail) << why;
        return {};
    }
    drvtest::TempDir dir("pcl5e-watermark");
    const std::string file = dir / (stem + ".pcl");
    std::ofstream(file, std::ios::binary) << bytes;
    PageInterpreter::Rendering r = PageInterpreter::render(PageInterpreter::Language::pcl5e, file, 75);
    EXPECT_TRUE(r.error.empty() && r.complaints.empty()) << r.error << "\n" << r.output;
    return std::move(r.pages);
}

TEST(Pcl5eWatermark, IsDefinedOnceAsAMacroOfWhatAPageDrewAndCalledOnEachLaterPage)
{
    const std::string out = print({});
    // Drawn on the first two pages (alike: no font goes with it), then
    // defined and called on the third to the sixth.
    ASSERT_EQ(count(out, define), 1u) << out;
    EXPECT_EQ(count(out, call), 4u);
    const std::size_t at = out.find(define) + define.size();
    const std::size_t end = out.find(endDefinition, at);
    ASSERT_NE(end, std::string::npos);
    const std::string body = out.substr(at, end - at);
    EXPECT_LT(out.find(body), out.find(define)) << "the macro is the drawing a page made";
    EXPECT_EQ(body.find(ESC + "&f"), std::string::npos);
    EXPECT_EQ(out.find(call), end + endDefinition.size());
    // Deleted once the job is done with it, before the job's fonts go.
    EXPECT_EQ(count(out, remove), 1u);
    EXPECT_GT(out.find(remove), out.rfind(call));
}

TEST(Pcl5eWatermark, PrintsAsTheWatermarkDrawnOnEachPage)
{
    const struct {
        const char* label;
        Printing macro;
    } cases[] = {
        {"every page alike", {}},
        {"pages turned in turn", {8, true, std::nullopt, true}},
        {"the first pages' drawing before it in its grey", {6, true, std::nullopt, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Printing drawn = c.macro;
        drawn.marked = false;
        const std::vector<drvtest::GreyPage> expected = rendered(print(drawn), "drawn");
        const std::vector<drvtest::GreyPage> pages = rendered(print(c.macro), "called");
        ASSERT_EQ(pages.size(), expected.size());
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(drvtest::GreyPage::inkDifference(pages[i], expected[i]), 0.0) << "page " << i + 1;
    }
    // A medium or orientation the drawing was not recorded on draws it again.
    const std::string turned = print({8, true, std::nullopt, true});
    EXPECT_EQ(count(turned, call), 0u);
}

TEST(Pcl5eWatermark, WithoutPrinterMemoryForTheMacroIsDrawnAsAnyDrawing)
{
    // The same bytes as the unmarked drawing on a printer without memory.
    const std::string out = print({6, true, std::int16_t{0}});
    EXPECT_EQ(out.find(ESC + "&f"), std::string::npos);
    EXPECT_EQ(out, print({6, false, std::int16_t{0}}));
}

} // namespace
