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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

// The dither matrix is a pattern of printer dots: coarser renderings sample it.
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
    // Three 1-inch squares side by side, 1/2 inch apart, at the printer's 300 dpi.
    std::string job = "printer colour-pcl5e\ndocument \"Greys\"\npage\n  nopen\n";
    for (int i = 0; i < 3; ++i) {
        const int left = 300 + i * 900;
        job += "  brush rgb " + std::to_string(greys[i].level) + " " + std::to_string(greys[i].level) + " " +
               std::to_string(greys[i].level) + "\n  rect " + std::to_string(left) + " 600 " +
               std::to_string(left + 600) + " 1200\n";
    }
    job += "endpage\nenddocument\n";
    PageInterpreter::Rendering r;
    {
        jobtext::JobEnvironment environment(state);
        ASSERT_TRUE(environment.error().empty()) << environment.error();
        jobtext::JobOptions options;
        options.outputPath = out / "greys.prn";
        const jobtext::JobResult result = environment.run(job, options);
        ASSERT_TRUE(result.failure.ok()) << result.failure;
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

// A job played through a render session from the driver server; the
// printer's file and what gpcl6 renders of it.
struct SessionJob {
    std::string bytes;
    PageInterpreter::Rendering rendering;
};

SessionJob playAndRender(const std::string& text, const std::string& stem, int dpi)
{
    SessionJob played;
    const std::string state = drvtest::makeUnmanagedTempDir("pcl5e-session-state");
    {
        drvtest::TempDir out("");
        jobtext::JobEnvironment environment(state);
        EXPECT_TRUE(environment.error().empty()) << environment.error();
        jobtext::JobOptions options;
        options.outputPath = out / (stem + ".prn");
        options.baseDirectory = std::string(DRV_SOURCE_DIR) + "/tests/fidelity/jobs";
        const jobtext::JobResult result = environment.run(text, options);
        EXPECT_TRUE(result.failure.ok()) << result.failure;
        std::ifstream in(options.outputPath, std::ios::binary);
        played.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        played.rendering = PageInterpreter::render(Language::pcl5e, options.outputPath, dpi, stem);
    }
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return played;
}

constexpr int sessionDpi = 50;

// Job units (1/600 inch, from the printable area's corner 1/4 inch in) as
// rendered pixels.
drvtest::PixelBox pixels(int left, int top, int right, int bottom)
{
    const auto px = [](int dots) { return (dots + 150) * sessionDpi / 600; };
    return {px(left) - 2, px(top) - 2, px(right) + 2, px(bottom) + 2};
}

const std::string jobHead = "printer colour-pcl5e\n";

} // namespace

TEST(Pcl5eReadBack, ASessionsSecondPagePrintsAtItsOriginTransformLikeTheFirst)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    // The session gives every page after the first a transform to the
    // printable area's corner: it goes out with the page's first drawing,
    // and the block, text and image print where the first page prints them.
    const std::string page = "page\n  nopen ; brush rgb 0 0 0 ; rect 300 300 900 900\n"
                             "  font bitmap 48\n  text enc 1 at 300 1500 \"Origin\"\n"
                             "  image pbm checks.pbm src 0 0 8 8 dst 1500 300 2100 900\nendpage\n";
    const SessionJob job =
        playAndRender(jobHead + "document \"Two pages\"\n" + page + page + "enddocument\n", "session-origin",
                      sessionDpi);
    const std::size_t pageBreak = job.bytes.find('\f');
    ASSERT_NE(pageBreak, std::string::npos);
    const std::string second = job.bytes.substr(pageBreak + 1);
    const std::size_t frame = second.find("\x1b&a0P");
    ASSERT_NE(frame, std::string::npos) << "page 2's origin transform is sent";
    EXPECT_NE(second.find("SC0,", frame), std::string::npos) << "its scaling, from the printable corner";

    const auto& r = job.rendering;
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.complaints.empty()) << r.output;
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.pages[0].width(), 425);
    EXPECT_EQ(r.pages[0].height(), 550);
    const std::vector<drvtest::PixelBox> boxes = {
        pixels(300, 300, 900, 900), pixels(300, 1000, 2400, 1700), pixels(1500, 300, 2100, 900)};
    for (const auto& p : r.pages) {
        for (const auto& b : boxes)
            EXPECT_TRUE(p.hasInkIn(b));
        EXPECT_EQ(p.inkOutside(boxes), 0u);
    }
    EXPECT_LE(drvtest::GreyPage::inkDifference(r.pages[0], r.pages[1]), 0.0001);
}

TEST(Pcl5eReadBack, ALandscapePageOnAPortraitMediumPrintsLandscape)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    // Two-up sheets are landscape pages on the portrait Letter medium: the
    // back-end has the session turn the medium, and the sheets print
    // landscape (fed portrait, the page's top along the paper's left edge).
    std::string text = jobHead + "set 362/329/266 2\ndocument \"Two-up\"\n";
    for (const char* block :
         {"rect 0 0 4800 6300", "rect 0 0 2400 3150", "rect 0 0 4800 6300", "rect 0 0 4800 6300"})
        text += std::string("page ; nopen ; brush rgb 0 0 0 ; ") + block + " ; endpage\n";
    text += "enddocument\n";
    const SessionJob job = playAndRender(text, "session-landscape", sessionDpi);
    EXPECT_NE(job.bytes.find("\x1b&l1O"), std::string::npos) << "landscape";
    EXPECT_NE(job.bytes.find("\x1b&l2A"), std::string::npos) << "on Letter";
    const auto& r = job.rendering;
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.complaints.empty()) << r.output;
    ASSERT_EQ(r.pages.size(), 2u);
    for (std::size_t n = 0; n < r.pages.size(); ++n) {
        SCOPED_TRACE(n + 1);
        ASSERT_EQ(r.pages[n].width(), 425) << "fed portrait";
        ASSERT_EQ(r.pages[n].height(), 550);
        const drvtest::GreyPage sheet = r.pages[n].turnedClockwise();
        // Landscape: the first page of the sheet fills its left half, the
        // second page its right half (its quarter on sheet 1), reaching
        // past a portrait page's width on sheet 2.
        const drvtest::PixelBox left = pixels(30, 390, 3090, 4390), right = pixels(3186, 390, 6246, 4390);
        EXPECT_TRUE(sheet.hasInkIn(left));
        EXPECT_TRUE(sheet.hasInkIn(pixels(3186, 390, 4794, 2454)));
        EXPECT_EQ(sheet.inkOutside({left, n == 0 ? pixels(3186, 390, 4794, 2454) : right}), 0u);
        EXPECT_EQ(sheet.hasInkIn(pixels(5200, 3000, 6246, 4390)), n == 1) << "the whole second page on sheet 2";
    }
}

TEST(Pcl5eReadBack, AnImageInAShrunkPagesMarginReachesThePagesEdgeLikeAShape)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    // A two-up cell's page keeps its whole paper: an image and a block
    // that both start in the page's left margin (past the paper's edge)
    // are cut at that edge alike, the image no nearer its middle.
    const std::string text = jobHead + "set 362/329/266 2\ndocument \"Margin\"\n"
                                       "page\n  nopen ; brush rgb 0 0 0\n"
                                       "  image pbm blocks.pbm src 0 0 32 32 dst -400 1800 600 2400\n"
                                       "  rect -400 3000 600 3600\nendpage\npage\nendpage\nenddocument\n";
    constexpr int dpi = 300;
    const SessionJob job = playAndRender(text, "cell-margin-image", dpi);
    const auto& r = job.rendering;
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.complaints.empty()) << r.output;
    ASSERT_EQ(r.pages.size(), 1u);
    // Fed portrait: the page's left edge runs along the sheet's bottom,
    // the image above the block's left.
    const drvtest::GreyPage& sheet = r.pages[0];
    const auto lowestInk = [&sheet](int left, int right) {
        for (int y = sheet.height() - 1; y >= 0; --y)
            for (int x = left; x < right; ++x)
                if (sheet.ink(x, y))
                    return y;
        return -1;
    };
    const drvtest::PixelBox all = sheet.inkBounds();
    const int middle = (all.left + all.right) / 2;
    const int image = lowestInk(all.left, middle), block = lowestInk(middle, all.right);
    ASSERT_GT(block, 0);
    EXPECT_NEAR(image, block, 2) << "image " << image << ", block " << block;
}
