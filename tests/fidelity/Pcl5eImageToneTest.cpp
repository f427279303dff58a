// PCL 5e images read back by the interpreter at the printer's own 300 dpi:
// a 600-dpi dithered picture keeps its tone when the printer's resolution
// halves it and a black pattern prints black after a red fill, in each
// colour mode, and an image's transparent form leaves what lies under its
// 0 bits.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

constexpr int printerDpi = 300;

// A PBM of `w` x `h` pixels, 1 (ink) where `ink` says.
void writePbm(const std::string& path, int w, int h, const std::function<bool(int, int)>& ink)
{
    std::string rows(static_cast<std::size_t>((w + 7) / 8) * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y))
                rows[static_cast<std::size_t>(y) * ((w + 7) / 8) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    std::ofstream(path, std::ios::binary) << "P4\n" << w << " " << h << "\n" << rows;
}

// The 8 x 8 ordered-dither rank of a pixel (0 .. 63).
int bayer8(int x, int y)
{
    int rank = 0;
    for (int bit = 2; bit >= 0; --bit) {
        const int xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        rank = rank * 4 + ((xb ^ yb) << 1 | yb);
    }
    return rank;
}

// Plays `job` (a page body, after `settings`) on colour-pcl5e at its own
// resolution, with the PBMs of `dir`, and renders page 1 at 300 dpi.
GreyPage printedPage(const drvtest::TempDir& dir, const std::string& body, const std::string& settings = "")
{
    const std::string state = drvtest::makeUnmanagedTempDir("pcl5e-image-state");
    PageInterpreter::Rendering r;
    {
        jobtext::JobEnvironment environment(state);
        EXPECT_TRUE(environment.error().empty()) << environment.error();
        jobtext::JobOptions options;
        options.printer = "colour-pcl5e";
        options.outputPath = dir / "page.prn";
        options.baseDirectory = dir.path();
        const jobtext::JobResult result =
            environment.run(settings + "document \"Images\"\npage\n" + body + "endpage\nenddocument\n", options);
        EXPECT_TRUE(result.failure.ok()) << result.failure;
        r = PageInterpreter::render(Language::pcl5e, options.outputPath, printerDpi, "");
    }
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.complaints.empty()) << r.output;
    return r.pages.empty() ? GreyPage(1, 1) : r.pages.front();
}

// Job dots (600 dpi from the printable area's corner, 1/4 inch in) as
// printer pixels.
int px(int dots)
{
    return (dots + 150) * printerDpi / 600;
}

// The share of inked pixels in a box given in job dots.
double inkIn(const GreyPage& page, int left, int top, int right, int bottom)
{
    std::size_t inked = 0, all = 0;
    for (int y = px(top); y < px(bottom) && y < page.height(); ++y)
        for (int x = px(left); x < px(right) && x < page.width(); ++x, ++all)
            inked += page.ink(x, y) ? 1 : 0;
    return all ? static_cast<double>(inked) / static_cast<double>(all) : 0.0;
}

TEST(Pcl5eImageTone, SixHundredDpiDithersKeepTheirToneAtThreeHundredInEveryColourMode)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    drvtest::TempDir dir("pcl5e-tone");
    struct Picture {
        const char* name;
        std::function<bool(int, int)> ink;
        double low, high; // ink over the image's box
    };
    // Each pattern meets the pixels a one-in-four pick keeps in its own way:
    // the checkerboard and the 25% dither only on them (solid black), the
    // 36% dither never (white).
    const Picture pictures[] = {
        {"checkerboard", [](int x, int y) { return (x + y) % 2 == 0; }, 0.40, 0.60},
        {"dither25", [](int x, int y) { return x % 2 == 0 && y % 2 == 0; }, 0.19, 0.31},
        {"dither36", [](int x, int y) { return bayer8(x, y) >= 41; }, 0.30, 0.42},
    };
    std::string body;
    for (int i = 0; i < 3; ++i) {
        const std::string file = std::string(pictures[i].name) + ".pbm";
        writePbm(dir / file, 600, 600, pictures[i].ink);
        const int left = 300 + 900 * i;
        body += "  image pbm " + file + " src 0 0 600 600 dst " + std::to_string(left) + " 300 " +
                std::to_string(left + 600) + " 900\n";
    }
    // A black tile of stripes after a red fill: the tile's ink is black, at
    // the tile's size.
    writePbm(dir / "stripes.pbm", 8, 8, [](int x, int) { return x % 4 < 2; });
    body += "  nopen ; brush rgb 255 0 0\n  rect 300 1200 900 1800\n";
    body += "  brush pattern stripes.pbm\n  rect 1200 1200 1800 1800\n";
    // The colour printer's default (colour), colour, grey, black and white.
    for (const char* settings : {"", "set 362/296 0\n", "set 362/296 1\n", "set 362/296 3\n"}) {
        SCOPED_TRACE(settings);
        const GreyPage page = printedPage(dir, body, settings);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(pictures[i].name);
            const int left = 300 + 900 * i;
            const double ink = inkIn(page, left, 300, left + 600, 900);
            EXPECT_GE(ink, pictures[i].low);
            EXPECT_LE(ink, pictures[i].high);
        }
        const double tile = inkIn(page, 1220, 1220, 1780, 1780);
        EXPECT_GE(tile, 0.40);
        EXPECT_LE(tile, 0.60);
        std::size_t inked = 0, black = 0;
        for (int y = px(1220); y < px(1780); ++y)
            for (int x = px(1220); x < px(1780); ++x)
                if (page.ink(x, y)) {
                    ++inked;
                    black += page.at(x, y) < 40 ? 1 : 0;
                }
        EXPECT_GE(static_cast<double>(black), 0.95 * static_cast<double>(inked));
        // Enlarged as on the other printers, a tile pixel is 1/150 inch:
        // stripes of 4 printer pixels, 70 edges across the box's 280.
        int edges = 0;
        for (int x = px(1220) + 1, y = px(1500); x < px(1780); ++x)
            edges += page.ink(x, y) != page.ink(x - 1, y) ? 1 : 0;
        EXPECT_NEAR(edges, 70, 4);
    }
}

TEST(Pcl5eImageTone, TransparentImageLeavesTheBandUnderItsZeroBits)
{
    DRV_REQUIRE_INTERPRETER(Language::pcl5e);
    drvtest::TempDir dir("pcl5e-transparent");
    // A frame 20 pixels wide round an empty middle, enlarged and halved,
    // each over a black band across its middle third.
    for (const int side : {300, 1200})
        writePbm(dir / ("frame" + std::to_string(side) + ".pbm"), side, side, [side](int x, int y) {
            const int edge = side / 15;
            return x < edge || y < edge || x >= side - edge || y >= side - edge;
        });
    std::string body = "  nopen ; brush rgb 0 0 0\n  rect 0 1200 4200 1800\n";
    body += "  image pbm frame300.pbm src 0 0 300 300 dst 600 900 1800 2100 transparent\n";
    body += "  image pbm frame1200.pbm src 0 0 1200 1200 dst 2400 900 3600 2100 transparent\n";
    const GreyPage page = printedPage(dir, body);
    for (const int left : {600, 2400}) {
        SCOPED_TRACE(left);
        // Inside the frame: the band stays black, above and below it white.
        EXPECT_GE(inkIn(page, left + 200, 1220, left + 1000, 1780), 0.99);
        EXPECT_LE(inkIn(page, left + 200, 1000, left + 1000, 1180), 0.01);
        EXPECT_LE(inkIn(page, left + 200, 1820, left + 1000, 2000), 0.01);
        // The frame itself prints.
        EXPECT_GE(inkIn(page, left + 10, 920, left + 70, 2080), 0.99);
    }
    // Beside the images the band is untouched.
    EXPECT_GE(inkIn(page, 1900, 1220, 2300, 1780), 0.99);
}

} // namespace
