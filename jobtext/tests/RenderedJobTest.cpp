// Jobs played by the job tool's player and read back by outside
// interpreters: what reaches the paper, not only what reaches the printer.
#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace jobtext {
namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;

// The grey at (x, y); white outside the page.
std::uint8_t greyAt(const GreyPage& page, int x, int y)
{
    return x >= 0 && y >= 0 && x < page.width() && y < page.height() ? page.at(x, y) : 255;
}

struct Language {
    const char* profile;
    int dpi; // job units per inch: the same on every printer, whatever its resolution
    PageInterpreter::Language interpreter;
};

constexpr Language languages[] = {
    {"postscript", 600, PageInterpreter::Language::postScript},
    {"mono-pclxl", 600, PageInterpreter::Language::pclXl},
    {"colour-pcl5e", 600, PageInterpreter::Language::pcl5e},
};

constexpr int renderDpi = 50;

class RenderedJob : public ::testing::Test {
protected:
    drvtest::TempDir folder{"renderedjob"};
    JobEnvironment environment{folder.path() + "/state"};

    // Plays `text` on the language's printer and renders its first page;
    // empty (with the reason noted) when the interpreter is missing.
    GreyPage play(const Language& language, const std::string& text)
    {
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(language.interpreter, mustFail); !why.empty()) {
            if (mustFail)
                ADD_FAILURE() << why;
            std::cout << "[ skipped  ] " << language.profile << ": " << why << "\n";
            return {};
        }
        JobOptions options;
        options.baseDirectory = folder.path();
        options.outputPath = folder / (std::string(language.profile) + ".prn");
        const JobResult result =
            environment.run("printer " + std::string(language.profile) + "\n" + text, options);
        EXPECT_EQ(result.failure, "") << language.profile;
        PageInterpreter::Rendering r = PageInterpreter::render(language.interpreter, options.outputPath, renderDpi);
        EXPECT_FALSE(r.pages.empty()) << language.profile << " did not render: " << r.output;
        return r.pages.empty() ? GreyPage() : std::move(r.pages.front());
    }

    // The mean grey of a box given in the job's dots, shrunk by a quarter
    // inch on each side so the printers' page offsets do not matter.
    static double meanGrey(const GreyPage& page, const Language& language, int l, int t, int r, int b)
    {
        const auto px = [&](int dots) { return dots * renderDpi / language.dpi; };
        const int inset = renderDpi / 4;
        double sum = 0;
        int count = 0;
        for (int y = px(t) + inset; y < px(b) - inset; ++y)
            for (int x = px(l) + inset; x < px(r) - inset; ++x, ++count)
                sum += greyAt(page, x, y);
        return count ? sum / count : -1;
    }
};

// Coordinates in inches for each language's dots.
std::string box(const Language& language, double l, double t, double r, double b)
{
    const auto d = [&](double inches) { return std::to_string(static_cast<int>(inches * language.dpi)); };
    return d(l) + " " + d(t) + " " + d(r) + " " + d(b);
}

TEST_F(RenderedJob, AClipPathBoundsTheLaterShapesUntilItIsRestored)
{
    // PCL 5e clips to rectangles only; its back-end ignores path clips.
    for (const Language& language : {languages[0], languages[1]}) {
        const GreyPage page = play(language, "document \"clip\"\npage\nnopen ; brush rgb 0 0 0\n"
                                             "clip path 0\n"
                                             "path begin ; rect " + box(language, 2, 2, 4, 4) +
                                                 " ; clip path 2 ; path end\n"
                                                 "rect " + box(language, 1, 1, 6, 6) + "\n"
                                                 "clip path 1\n"
                                                 "rect " + box(language, 1, 7, 6, 9) + "\n"
                                                 "endpage\nenddocument\n");
        if (page.empty())
            continue;
        const auto mean = [&](double l, double t, double r, double b) {
            return meanGrey(page, language, static_cast<int>(l * language.dpi), static_cast<int>(t * language.dpi),
                            static_cast<int>(r * language.dpi), static_cast<int>(b * language.dpi));
        };
        EXPECT_LT(mean(2, 2, 4, 4), 32) << language.profile << ": inside the clip";
        EXPECT_GT(mean(4.2, 1, 6, 6), 224) << language.profile << ": right of the clip";
        EXPECT_GT(mean(1, 4.2, 6, 6), 224) << language.profile << ": below the clip";
        EXPECT_LT(mean(1, 7, 6, 9), 32) << language.profile << ": after the restore";
    }
}

TEST_F(RenderedJob, PbmOnePixelsPrintBlackInEveryLanguage)
{
    // Left half 1 (black), right half 0 (white), as plain and as raw PBM.
    std::ofstream(folder / "plain.pbm") << "P1\n# halves\n8 2\n1 1 1 1 0 0 0 0\n11110000\n";
    std::ofstream(folder / "raw.pbm", std::ios::binary) << "P4\n8 2\n\xF0\xF0";
    for (const Language& language : languages)
        for (const char* file : {"plain.pbm", "raw.pbm"}) {
            const GreyPage page = play(language, std::string("document \"pbm\"\npage\nimage pbm ") + file +
                                                     " src 0 0 8 2 dst " + box(language, 1, 1, 5, 3) +
                                                     "\nendpage\nenddocument\n");
            if (page.empty())
                continue;
            const int d = language.dpi;
            EXPECT_LT(meanGrey(page, language, d, d, 3 * d, 3 * d), 32) << language.profile << ' ' << file;
            EXPECT_GT(meanGrey(page, language, 3 * d, d, 5 * d, 3 * d), 224) << language.profile << ' ' << file;
        }
}

// The darkest and the lightest grey of a box in job units (1/600 inch from
// the printable area's corner, a quarter inch in on every printer).
std::pair<int, int> greyRange(const GreyPage& page, int l, int t, int r, int b)
{
    const auto px = [](int units) { return (units + 150) * renderDpi / 600; };
    int darkest = 255, lightest = 0;
    for (int y = px(t); y <= px(b); ++y)
        for (int x = px(l); x <= px(r); ++x) {
            darkest = std::min<int>(darkest, greyAt(page, x, y));
            lightest = std::max<int>(lightest, greyAt(page, x, y));
        }
    return {darkest, lightest};
}

// Before any pen or brush line a shape has a black pen and a white solid
// brush: over a black image, a rectangle is white inside and outlined.
// A pen's width is in job units on every printer.
TEST_F(RenderedJob, DefaultPenAndBrushAndPenWidthsAlike)
{
    std::ofstream(folder / "black.pbm") << "P1\n1 1\n1\n";
    for (const Language& language : languages) {
        const GreyPage page = play(language, "document \"d\"\npage\n"
                                             "image pbm black.pbm src 0 0 1 1 dst 600 600 1800 1800\n"
                                             "rect 1200 1200 2400 2400\n"
                                             "pen 150 rgb 0 0 0\npolyline 600 3000 3000 3000\n"
                                             "endpage\nenddocument\n");
        if (page.empty())
            continue;
        SCOPED_TRACE(language.profile);
        EXPECT_LT(meanGrey(page, language, 600, 600, 1200, 1200), 32) << "the image";
        EXPECT_GT(meanGrey(page, language, 1200, 1200, 2400, 2400), 224) << "the white brush over it";
        EXPECT_LT(greyRange(page, 2390, 1500, 2410, 2100).first, 160) << "the one-unit pen";
        // 150 units are 12.5 pixels: the band is dark, a few pixels beside it light.
        EXPECT_LT(greyRange(page, 1200, 2960, 2400, 3040).second, 64) << "the wide pen's middle";
        EXPECT_GT(greyRange(page, 1200, 3110, 2400, 3130).first, 192) << "below the wide pen";
        EXPECT_GT(greyRange(page, 1200, 2870, 2400, 2890).first, 192) << "above the wide pen";
    }
}

// Text prints in the text colour, not the brush's.
TEST_F(RenderedJob, TextPrintsInTheTextColour)
{
    for (const Language& language : languages) {
        const GreyPage page = play(language, "document \"t\"\npage\n"
                                             "brush rgb 255 255 255\nfont bitmap 48\n"
                                             "text enc 1 at 600 1200 \"HHHH\"\n"
                                             "nopen ; brush rgb 0 0 0\nrect 600 1800 3600 2700\n"
                                             "textcolor 255 255 255\ntext enc 1 at 900 2500 \"HHHH\"\n"
                                             "endpage\nenddocument\n");
        if (page.empty())
            continue;
        SCOPED_TRACE(language.profile);
        EXPECT_LT(greyRange(page, 600, 900, 1800, 1200).first, 64) << "black text under a white brush";
        // PCL 5e prints text with white transparent: white text leaves the box black.
        if (language.interpreter != PageInterpreter::Language::pcl5e) {
            EXPECT_GT(greyRange(page, 900, 2200, 2100, 2500).second, 192) << "white text on black";
        }
        EXPECT_LT(meanGrey(page, language, 600, 1800, 3600, 2200), 32) << "the black box above it";
    }
}

// A 1-bit image prints its own colours whatever the brush: 1 black and 0
// white, or 0 leaving what lies under it when the job asks, on every printer.
TEST_F(RenderedJob, OneBitImagesKeepTheirColoursUnderEveryBrush)
{
    std::ofstream(folder / "halves.pbm", std::ios::binary) << "P4\n8 2\n\xF0\xF0";
    const struct {
        const char* brush;
        const char* image;
        bool transparent;
    } cases[] = {
        {"", "", false},
        {"nobrush", "", false},
        {"brush rgb 255 255 255", "", false},
        {"brush rgb 128 128 128", "", false},
        {"brush rgb 0 0 0", "", false},
        {"nobrush", " transparent", true},
    };
    for (const Language& language : languages)
        for (const auto& c : cases) {
            // Over a black box, the left half of the image 1, the right half 0.
            const GreyPage page = play(language, std::string("document \"i\"\npage\n") +
                                                     "nopen ; brush rgb 0 0 0\nrect 600 600 5400 2400\n" + c.brush +
                                                     "\nimage pbm halves.pbm src 0 0 8 2 dst 1200 1200 4800 3000" +
                                                     c.image + "\nendpage\nenddocument\n");
            if (page.empty())
                continue;
            SCOPED_TRACE(std::string(language.profile) + ", " + c.brush + c.image);
            EXPECT_LT(meanGrey(page, language, 1200, 1200, 3000, 2400), 32) << "1 bits";
            const double zeros = meanGrey(page, language, 3000, 1200, 4800, 2400);
            if (c.transparent) {
                EXPECT_LT(zeros, 32) << "0 bits over the box";
            } else {
                EXPECT_GT(zeros, 224) << "0 bits";
            }
            EXPECT_LT(meanGrey(page, language, 600, 600, 5400, 1200), 64) << "the box above the image";
        }
}

// The watermark's dark pixels: their box and how x and y go together.
struct Spread {
    int count = 0;
    double centreX = 0, centreY = 0, width = 0, height = 0, covariance = 0;
};

Spread spreadOf(const GreyPage& page)
{
    Spread s;
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    double sx = 0, sy = 0, sxy = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (greyAt(page, x, y) < 128) {
                ++s.count;
                sx += x;
                sy += y;
                sxy += double(x) * y;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (s.count == 0)
        return s;
    s.centreX = (left + right) / 2.0;
    s.centreY = (top + bottom) / 2.0;
    s.width = right - left + 1;
    s.height = bottom - top + 1;
    s.covariance = sxy / s.count - (sx / s.count) * (sy / s.count);
    return s;
}

TEST_F(RenderedJob, TheWatermarkIsCentredOnTheMediumAndTurnedByItsAngle)
{
    const auto job = [](int angle) {
        return "set 364/379/382 0 ; set 364/379/381 0 ; set 364/379/383 \"W\"\n"
               "set 366/378/380/384 \"W\" ; set 366/378/380/385 \"DRAFT\" ; set 366/378/380/386 \"Bitmap\"\n"
               "set 366/378/380/387 0 ; set 366/378/380/388 0 ; set 366/378/380/390 72\n"
               "set 366/378/380/392 0 ; set 366/378/380/393 4 ; set 366/378/380/394 " +
               std::to_string(angle) +
               "\nset 366/378/380/396 0 ; set 366/378/380/397 0 ; set 366/378/380/398 0\n"
               "set 366/378/380/399 0 ; set 366/378/380/400 0 ; set 366/378/380/403 0\n"
               "document \"w\"\npage\nendpage\nenddocument\n";
    };
    const GreyPage level = play(languages[0], job(0));
    const GreyPage turned = play(languages[0], job(45));
    if (level.empty() || turned.empty())
        return;
    for (const GreyPage* page : {&level, &turned}) {
        const Spread s = spreadOf(*page);
        ASSERT_GT(s.count, 20) << "no watermark on the page";
        SCOPED_TRACE(page == &level ? "level" : "turned");
        // Within a quarter inch of the centre of the Letter page.
        EXPECT_NEAR(s.centreX, page->width() / 2.0, renderDpi / 4.0);
        EXPECT_NEAR(s.centreY, page->height() / 2.0, renderDpi / 4.0);
    }
    // Level: a wide band. At 45 degrees counter-clockwise: as wide as high,
    // rising to the right (y falls as x grows).
    const Spread a = spreadOf(level);
    EXPECT_GT(a.width, 3 * a.height);
    const Spread b = spreadOf(turned);
    EXPECT_NEAR(b.width / b.height, 1.0, 0.3);
    EXPECT_LT(b.covariance, 0);
}

} // namespace
} // namespace jobtext
