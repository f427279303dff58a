// PCL 5e read back by the interpreter: a grey prints at its tone through
// the profile's dither matrix, not as black or white; TrueType text prints
// the same glyphs from a format-15 and a format-16 download.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

// The dither matrix is a 600 dpi pattern: coarser renderings sample it.
constexpr int renderDpi = 600;

// Mean darkness (0 white .. 1 black) of a box of pixels.
double darkness(const drvtest::GreyPage& page, int left, int top, int right, int bottom)
{
    double sum = 0;
    int n = 0;
    for (int y = top; y < bottom && y < page.height(); ++y)
        for (int x = left; x < right && x < page.width(); ++x, ++n)
            sum += 1.0 - page.at(x, y) / 255.0;
    return n ? sum / n : 0;
}

TEST(Pcl5eTone, GreyRectanglesPrintAtTheirTone)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    const std::string state = drvtest::makeUnmanagedTempDir("pcl5e-tone-state");
    drvtest::TempDir out("");
    struct Grey {
        int level;       // brush grey, 0 black .. 255 white
        double darkness; // what it must print as
    };
    const Grey greys[] = {{191, 0.25}, {128, 0.5}, {64, 0.75}};
    // Three 1-inch squares side by side, 1/2 inch apart, at 600 dpi.
    std::string job = "printer colour-pcl5e\nset 362/249/323 600 ; set 362/249/324 600\n"
                      "document \"Greys\"\npage\n  nopen\n";
    for (int i = 0; i < 3; ++i) {
        const int left = 300 + i * 900;
        job += "  brush rgb " + std::to_string(greys[i].level) + " " + std::to_string(greys[i].level) + " " +
               std::to_string(greys[i].level) + "\n  rect " + std::to_string(left) + " 600 " +
               std::to_string(left + 600) + " 1200\n";
    }
    job += "endpage\nenddocument\n";
    PageInterpreter::Rendering r;
    {
        renderer::JobEnvironment environment(state);
        ASSERT_TRUE(environment.error().empty()) << environment.error();
        renderer::JobOptions options;
        options.outputPath = out / "greys.prn";
        const renderer::JobResult result = environment.run(job, options);
        ASSERT_TRUE(result.refusal.empty() && result.firstError == 0) << result.refusal;
        r = PageInterpreter::render(Language::pcl5e, options.outputPath, renderDpi, "");
    }
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.complaints.empty()) << r.output;
    ASSERT_EQ(r.pages.size(), 1u);
    // The printable area starts 1/4 inch in; measure inside each square,
    // a few pixels clear of its edges.
    const auto px = [](int dots) { return (dots + 150) * renderDpi / 600; };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(greys[i].level);
        const int left = 300 + i * 900;
        const double d = darkness(r.pages[0], px(left) + 20, px(600) + 20, px(left + 600) - 20, px(1200) - 20);
        // Closer than half the gap between the tones: each is told apart.
        EXPECT_NEAR(d, greys[i].darkness, 0.125);
    }
}

TEST(Pcl5eReadBack, TrueTypeTextPrintsAlikeInFormats15And16)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    // The same page of DejaVu Sans text (and a bitmap line), downloaded as a
    // format-15 and as a format-16 font; the format-15 text is held against
    // the PostScript rendering by the fidelity table.
    const std::string golden = std::string(DRV_SOURCE_DIR) + "/core/pcl5e/tests/golden/";
    std::array<PageInterpreter::Rendering, 2> r;
    const char* names[] = {"text.plain", "text.font-format"};
    for (int i = 0; i < 2; ++i) {
        r[i] = PageInterpreter::render(Language::pcl5e, golden + names[i] + ".prn", 100, std::string("pcl5e-") + names[i]);
        ASSERT_TRUE(r[i].error.empty()) << names[i] << ": " << r[i].error;
        EXPECT_TRUE(r[i].complaints.empty()) << names[i] << ": " << r[i].output;
        ASSERT_EQ(r[i].pages.size(), 1u) << names[i];
    }
    EXPECT_GT(r[0].pages[0].inkFraction(), 0.0001) << "the text prints";
    EXPECT_LE(drvtest::GreyPage::inkDifference(r[0].pages[0], r[1].pages[0]), 0.00005);
}

} // namespace
