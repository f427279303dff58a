// Job units land on the dots the job names, in every language: blocks
// drawn at known positions are read back at 600 dpi, where a job unit is
// one pixel, and must fill exactly their pixels. A page scaled even a
// little short of the printer's dots moves the far block by several.

#include "GreyPage.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
using drvtest::PixelBox;
using Language = PageInterpreter::Language;

constexpr int dpi = 600;
constexpr int origin = 150; // the printable area's corner on Letter, in dots

struct Block {
    const char* what;
    int left, top, right, bottom; ///< job units
};
// One near the corner, one far down and across the page.
constexpr std::array<Block, 2> blocks = {
    {{"near block", 600, 600, 1200, 1200}, {"far block", 3000, 4800, 3900, 6000}}};

/// Ink in the column or row just inside or just outside each edge: where
/// the block's first and last dots must be, and where nothing may be.
void expectExactly(const GreyPage& page, const Block& b, const std::string& who)
{
    const int l = b.left + origin, t = b.top + origin, r = b.right + origin, btm = b.bottom + origin;
    SCOPED_TRACE(who + " " + b.what);
    // Half way along each edge, so the corners' rounding does not count.
    const int my = (t + btm) / 2, mx = (l + r) / 2;
    EXPECT_TRUE(page.hasInkIn({l, my, l + 1, my + 1})) << "left edge";
    EXPECT_FALSE(page.hasInkIn({l - 1, my, l, my + 1})) << "left of the left edge";
    EXPECT_TRUE(page.hasInkIn({r - 1, my, r, my + 1})) << "right edge";
    EXPECT_FALSE(page.hasInkIn({r, my, r + 1, my + 1})) << "right of the right edge";
    EXPECT_TRUE(page.hasInkIn({mx, t, mx + 1, t + 1})) << "top edge";
    EXPECT_FALSE(page.hasInkIn({mx, t - 1, mx + 1, t})) << "above the top edge";
    EXPECT_TRUE(page.hasInkIn({mx, btm - 1, mx + 1, btm})) << "bottom edge";
    EXPECT_FALSE(page.hasInkIn({mx, btm, mx + 1, btm + 1})) << "below the bottom edge";
}

TEST(Placement, JobUnitsLandOnTheirDotsInEveryLanguage)
{
    drvtest::SuiteJobEnvironment jobs;
    jobs.open("placement-state");
    ASSERT_TRUE(jobs.get() && jobs.get()->error().empty());
    drvtest::TempDir out("placement");
    std::string body = "document \"Placement\"\npage\n  nopen ; brush rgb 0 0 0\n";
    for (const Block& b : blocks)
        body += "  rect " + std::to_string(b.left) + " " + std::to_string(b.top) + " " +
                std::to_string(b.right) + " " + std::to_string(b.bottom) + "\n";
    body += "endpage\nenddocument\n";
    // Each printer at its own resolution: colour-pcl5e prints at 300 dpi.
    for (const auto& [language, profile] :
         {std::pair{Language::pclXl, "mono-pclxl"}, std::pair{Language::pcl5e, "colour-pcl5e"},
          std::pair{Language::postScript, "postscript"}}) {
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(language, mustFail); !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            continue;
        }
        jobtext::JobOptions options;
        options.outputPath = out / (std::string(profile) + ".prn");
        options.printer = profile;
        const jobtext::JobResult result = jobs.get()->run(body, options);
        ASSERT_TRUE(result.failure.ok()) << profile << ": " << result.failure;
        const PageInterpreter::Rendering r = PageInterpreter::render(language, options.outputPath, dpi);
        ASSERT_TRUE(r.error.empty()) << profile << ": " << r.error;
        ASSERT_EQ(r.pages.size(), 1u) << profile;
        for (const Block& b : blocks)
            expectExactly(r.pages[0], b, profile);
    }
    jobs.close();
}

} // namespace
