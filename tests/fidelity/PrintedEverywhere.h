#pragma once
// A job printed on the three printers at their own settings and rendered by
// the printer's side (gpcl6, gs), for tests that read back what a drawing
// puts on the page.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace drvtest {

/// Job dots (600 dpi, from the printable area's corner 1/4 inch in) as
/// pixels at `dpi`.
inline int px(int dots, int dpi)
{
    return (dots + 150) * dpi / 600;
}

/// A box of job dots as pixels at `dpi`, grown (or with a negative margin
/// shrunk) by `margin` pixels on every side.
inline PixelBox pixels(int left, int top, int right, int bottom, int dpi, int margin = 0)
{
    return {px(left, dpi) - margin, px(top, dpi) - margin, px(right, dpi) + margin, px(bottom, dpi) + margin};
}

/// Mean darkness (0 white .. 1 black) of a box of pixels.
inline double darkness(const GreyPage& page, const PixelBox& b)
{
    double sum = 0;
    int n = 0;
    for (int y = std::max(b.top, 0); y < b.bottom && y < page.height(); ++y)
        for (int x = std::max(b.left, 0); x < b.right && x < page.width(); ++x, ++n)
            sum += 1.0 - page.at(x, y) / 255.0;
    return n ? sum / n : 0;
}

struct Printed {
    Printer printer;
    std::vector<GreyPage> pages;
};

/// The job on each printer whose interpreter runs, rendered at `dpi`;
/// files the job names are looked for in `folder` (the fidelity jobs'
/// folder when empty). A job that does not play, an interpreter's complaint
/// or a page count other than `pages` fails the test and leaves that
/// printer out.
inline std::vector<Printed> printEverywhere(const SuiteJobEnvironment& jobs, const std::string& job, int dpi,
                                            const std::string& stem, const std::string& folder = {},
                                            std::size_t pages = 1)
{
    std::vector<Printed> out;
    if (!jobs.get() || !jobs.get()->error().empty()) {
        ADD_FAILURE() << "no job environment";
        return out;
    }
    TempDir dir("printed-everywhere");
    for (const Printer& p : printers) {
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            continue;
        }
        jobtext::JobOptions options;
        options.outputPath = dir / (stem + "." + p.profile + ".prn");
        options.baseDirectory = folder.empty() ? std::string(DRV_SOURCE_DIR) + "/tests/fidelity/jobs" : folder;
        options.printer = p.profile;
        const jobtext::JobResult result = jobs.get()->run(job, options);
        const std::string who = std::string(p.profile) + ": ";
        if (!result.failure.ok()) {
            ADD_FAILURE() << who << "the job did not play: " << result.failure.text();
            continue;
        }
        PageInterpreter::Rendering r = PageInterpreter::render(p.language, options.outputPath, dpi,
                                                               stem + "." + PageInterpreter::name(p.language));
        if (!r.error.empty() || !r.complaints.empty() || r.pages.size() != pages) {
            ADD_FAILURE() << who << r.error << " " << r.pages.size() << " page(s)\n" << r.output;
            continue;
        }
        out.push_back({p, std::move(r.pages)});
    }
    return out;
}

} // namespace drvtest
