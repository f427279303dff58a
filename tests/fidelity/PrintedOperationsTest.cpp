// Clips, raster operations, thin images and degenerate lines, printed on the
// three printers at their own settings and read back from the printer's
// side (gpcl6, gs): each page must show what the operation gives.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "PrintedEverywhere.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
using drvtest::PixelBox;
using Language = PageInterpreter::Language;

using drvtest::Printer;
using drvtest::printers;

using drvtest::darkness;
using drvtest::pixels;
using drvtest::Printed;
using drvtest::px;

class PrintedOperations : public ::testing::Test {
protected:
    static void SetUpTestSuite() { jobs_.open("printed-operations-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    static std::vector<Printed> printEverywhere(const std::string& job, int dpi, const std::string& stem,
                                                const std::string& folder = {})
    {
        return drvtest::printEverywhere(jobs_, job, dpi, stem, folder);
    }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment PrintedOperations::jobs_;

// ---- Clips ---------------------------------------------------------------------------

TEST_F(PrintedOperations, AClipEndedByThePageStaysEndedAcrossASaveAndRestore)
{
    // An ellipse clip, ended by a clip to the page; then a save and a
    // restore (which must bring back the page, not the ellipse) and a block
    // whose corners lie outside the ellipse.
    const std::string job = "document \"Ended clip\"\npage\n"
                            "  nopen ; brush rgb 0 0 0\n"
                            "  path begin ; ellipse 600 600 2400 2400 ; clip path 2 ; path end\n"
                            "  rect 900 900 2100 2100\n"
                            "  clip page\n"
                            "  clip path 0 ; clip path 1\n"
                            "  rect 600 3000 2400 4800\n"
                            "endpage\nenddocument\n";
    constexpr int dpi = 100;
    for (const Printed& p : printEverywhere(job, dpi, "ended-clip")) {
        SCOPED_TRACE(p.printer.profile);
        const GreyPage& page = p.pages[0];
        EXPECT_GT(darkness(page, pixels(600, 3000, 2400, 4800, dpi, -2)), 0.95) << "the whole block prints";
    }
}

TEST_F(PrintedOperations, EveryKindOfDrawingIsCutToACurvedClipExactly)
{
    // Under an ellipse: a filled rectangle, a thick line, an image and
    // text in a TrueType and a printer font, each running past the
    // ellipse (the TrueType letters inside it before the one it cuts); then a rectangle under a triangle keeping its outside.
    // Nothing prints outside the ellipse or inside the triangle, and what
    // lies inside prints.
    const std::string job = "document \"Curved clip\"\npage\n"
                            "  nopen ; brush rgb 0 0 0\n"
                            "  path begin ; ellipse 600 600 2400 2400 ; clip path 2 ; path end\n"
                            "  rect 300 300 2700 1200\n"
                            "  pen 60 rgb 0 0 0 ; nobrush ; polyline 300 1800 2700 1800 ; nopen\n"
                            "  image pbm blocks.pbm src 0 0 64 64 dst 300 2000 2700 2700\n"
                            "  font ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf 72\n"
                            "  text enc 16 at 1250 1550 \"HHH\"\n"
                            "  font resident \"Arial Bold\" 72\n"
                            "  text enc 1 at 300 1550 \"HH\"\n"
                            "  clip page\n"
                            "  path begin ; polygon 3000 600 4200 600 3600 1800 ; clip path 3 ; path end\n"
                            "  brush rgb 0 0 0 ; rect 2900 500 4300 2000\n"
                            "  clip page\n"
                            "endpage\nenddocument\n";
    constexpr int dpi = 100;
    // How far a pixel's centre lies outside the ellipse, in pixels (below
    // 0 inside). The printer's windows, which cut the glyphs, reach a dot or
    // two past the edge they are given.
    const double r = (px(2400, dpi) - px(600, dpi)) / 2.0, centre = px(600, dpi) + r;
    const auto beyond = [&](int x, int y) {
        return (std::hypot(x + 0.5 - centre, y + 0.5 - centre) / r - 1) * r;
    };
    constexpr double slack = 2.5;
    for (const Printed& p : printEverywhere(job, dpi, "curved-clip")) {
        SCOPED_TRACE(p.printer.profile);
        const GreyPage& page = p.pages[0];
        int outside = 0;
        for (int y = px(200, dpi); y < px(2800, dpi); ++y)
            for (int x = px(200, dpi); x < px(2800, dpi); ++x)
                if (page.ink(x, y) && beyond(x, y) > slack)
                    ++outside;
        EXPECT_EQ(outside, 0) << "inked pixels outside the ellipse";
        EXPECT_GT(darkness(page, pixels(1200, 700, 1800, 1100, dpi)), 0.95) << "the rectangle's part";
        EXPECT_GT(darkness(page, pixels(800, 1780, 2200, 1820, dpi)), 0.9) << "the line's part";
        EXPECT_TRUE(page.hasInkIn(pixels(1200, 2100, 1800, 2300, dpi))) << "the image's part";
        // Two letters inside, then one the ellipse cuts.
        EXPECT_GT(darkness(page, pixels(1250, 1200, 2150, 1550, dpi)), 0.3) << "the TrueType letters inside";
        EXPECT_TRUE(page.hasInkIn(pixels(2150, 1200, 2400, 1550, dpi))) << "the TrueType letter's part";
        EXPECT_TRUE(page.hasInkIn(pixels(600, 1200, 900, 1550, dpi))) << "the printer font's part";
        EXPECT_FALSE(page.hasInkIn(pixels(3450, 750, 3750, 1150, dpi))) << "the triangle's hole";
        EXPECT_GT(darkness(page, pixels(2950, 1300, 3300, 1900, dpi)), 0.95) << "beside the triangle";
    }
}

// ---- Raster operations ----------------------------------------------------------------

/// Writes a plain PBM (1 black, 0 white) of `rows`, each a string of 0 and 1.
void writePbm(const std::string& path, const std::vector<std::string>& rows)
{
    std::ofstream out(path);
    out << "P1\n" << rows.front().size() << " " << rows.size() << "\n";
    for (const std::string& row : rows) {
        for (const char bit : row)
            out << bit << ' ';
        out << "\n";
    }
}

/// The bit a raster operation gives for pattern bit p, source bit s and
/// page bit d (1 white).
int ropBit(int rop, int p, int s, int d)
{
    return (rop >> (p * 4 + s * 2 + d)) & 1;
}

TEST_F(PrintedOperations, RasterOperationsPrintWhatTheyGive)
{
    // Each operation draws an image whose top half is black and bottom half
    // white, in the black brush images are drawn with, over a black band
    // down the cell's left half, and again over white paper. Each quarter
    // of a cell prints the operation's bit for its source and page. Below
    // each cell on paper, rectangles in a black and a white brush (the
    // shape the source, black) print the operation's bit for their brush.
    // PCL XL and PCL 5e carry the operations; PostScript draws their
    // results, which it cannot do where a result inverts a page it did not
    // draw itself (those quarters over the band are left unchecked there).
    const int rops[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x5A, 0x66, 0x77, 0x88,
                        0x99, 0xAA, 0xBB, 0xC0, 0xCC, 0xDD, 0xEE, 0xF0, 0xFF};
    drvtest::TempDir folder("raster-operations");
    writePbm(folder / "halves.pbm", {"11", "00"});
    struct Cell {
        int rop, left, top;
        bool band;
    };
    std::vector<Cell> cells;
    std::string job = "document \"Raster operations\"\npage\n  nopen ; brush rgb 0 0 0\n";
    for (const bool band : {true, false})
        for (std::size_t i = 0; i < std::size(rops); ++i) {
            const Cell c{rops[i], 100 + static_cast<int>(i % 6) * 750,
                         (band ? 100 : 3100) + static_cast<int>(i / 6) * 750, band};
            cells.push_back(c);
            const std::string l = std::to_string(c.left), t = std::to_string(c.top);
            const std::string r = std::to_string(c.left + 600), b = std::to_string(c.top + 600);
            if (band)
                job +=
                    "  rop 240 ; rect " + l + " " + t + " " + std::to_string(c.left + 300) + " " + b + "\n";
            job += "  rop " + std::to_string(c.rop) + "\n  image pbm halves.pbm src 0 0 2 2 dst " + l + " " +
                   t + " " + r + " " + b + "\n";
            if (!band)
                job += "  brush rgb 0 0 0 ; rect " + l + " " + std::to_string(c.top + 620) + " " +
                       std::to_string(c.left + 290) + " " + std::to_string(c.top + 720) +
                       "\n  brush rgb 255 255 255 ; rect " + std::to_string(c.left + 310) + " " +
                       std::to_string(c.top + 620) + " " + r + " " + std::to_string(c.top + 720) +
                       "\n  brush rgb 0 0 0\n";
        }
    job += "endpage\nenddocument\n";
    constexpr int dpi = 50;
    for (const Printed& p : printEverywhere(job, dpi, "raster-operations", folder)) {
        SCOPED_TRACE(p.printer.profile);
        for (const Cell& c : cells)
            for (const int s : {0, 1})
                for (const int side : {0, 1}) {
                    const int d = c.band && side == 0 ? 0 : 1;
                    const bool inverts = ropBit(c.rop, 0, s, 0) == 1 && ropBit(c.rop, 0, s, 1) == 0;
                    if (p.printer.language == Language::postScript && d == 0 && inverts)
                        continue;
                    const int x = c.left + side * 300, y = c.top + (s == 0 ? 0 : 300);
                    const double ink = darkness(p.pages[0], pixels(x, y, x + 300, y + 300, dpi, -3));
                    const bool black = ropBit(c.rop, 0, s, d) == 0;
                    EXPECT_TRUE(black ? ink > 0.9 : ink < 0.1)
                        << "operation 0x" << std::hex << c.rop << std::dec
                        << (c.band ? " over the band" : " on paper") << ", source " << (s ? "white" : "black")
                        << ", page " << (d ? "white" : "black") << ": ink " << ink;
                }
        for (const Cell& c : cells)
            for (const int brush : {0, 1}) {
                if (c.band)
                    continue;
                const int x = c.left + brush * 310;
                const double ink =
                    darkness(p.pages[0], pixels(x, c.top + 620, x + 290, c.top + 720, dpi, -2));
                const bool black = ropBit(c.rop, brush, 0, 1) == 0;
                EXPECT_TRUE(black ? ink > 0.9 : ink < 0.1)
                    << "rectangle under 0x" << std::hex << c.rop << std::dec << " in a "
                    << (brush ? "white" : "black") << " brush: ink " << ink;
            }
    }
}

TEST_F(PrintedOperations, AnIconsMaskThenItsPicturePrintsTheIcon)
{
    // As applications draw icons: the mask ANDed (black where the icon is
    // opaque, white where the page shows through), then the picture ORed,
    // XORed or copied over it, on paper and over a black band. The icon's
    // pixels print where the mask is black, the page elsewhere.
    drvtest::TempDir folder("icon");
    writePbm(folder / "mask.pbm", {"10", "10"});
    writePbm(folder / "picture.pbm", {"01", "11"});
    struct Case {
        const char* name;
        int rop;
    };
    const Case cases[] = {{"OR", 0xEE}, {"XOR", 0x66}, {"copy", 0xCC}};
    std::string job = "document \"Icons\"\npage\n  nopen ; brush rgb 0 0 0\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (const bool band : {false, true}) {
            const int left = 300 + static_cast<int>(i) * 900, top = band ? 1800 : 300;
            const std::string l = std::to_string(left), t = std::to_string(top);
            const std::string r = std::to_string(left + 600), b = std::to_string(top + 600);
            if (band)
                job += "  rop 240 ; rect " + std::to_string(left + 300) + " " + t + " " + r + " " + b + "\n";
            job += "  rop 136 ; image pbm mask.pbm src 0 0 2 2 dst " + l + " " + t + " " + r + " " + b + "\n";
            job += "  rop " + std::to_string(cases[i].rop) + " ; image pbm picture.pbm src 0 0 2 2 dst " + l +
                   " " + t + " " + r + " " + b + "\n";
        }
    job += "endpage\nenddocument\n";
    constexpr int dpi = 50;
    for (const Printed& p : printEverywhere(job, dpi, "icons", folder)) {
        SCOPED_TRACE(p.printer.profile);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            for (const bool band : {false, true})
                for (int q = 0; q < 4; ++q) {
                    const int column = q % 2, row = q / 2;
                    // Mask: left column opaque (black, 0); the picture's bits.
                    const int mask = column == 0 ? 0 : 1, picture = (row == 0 && column == 0) ? 1 : 0;
                    const int page = band && column == 1 ? 0 : 1;
                    const int under = ropBit(0x88, 0, mask, page);
                    const bool black = ropBit(cases[i].rop, 0, picture, under) == 0;
                    const int x = 300 + static_cast<int>(i) * 900 + column * 300,
                              y = (band ? 1800 : 300) + row * 300;
                    const double ink = darkness(p.pages[0], pixels(x, y, x + 300, y + 300, dpi, -3));
                    EXPECT_TRUE(black ? ink > 0.9 : ink < 0.1)
                        << cases[i].name << (band ? " over the band" : " on paper") << ", quarter " << q
                        << ": ink " << ink;
                }
    }
}

// ---- Images ----------------------------------------------------------------------------

TEST_F(PrintedOperations, AnImageOneColumnWidePrintsEveryRowDownItsColumn)
{
    // A column of eight pixels stretched to a bar: each pixel prints as a
    // block of its own, black or white, the whole way down.
    const std::vector<std::string> column = {"1", "0", "1", "1", "0", "1", "0", "1"};
    drvtest::TempDir folder("one-column");
    writePbm(folder / "column.pbm", column);
    const std::string job = "document \"Column\"\npage\n"
                            "  image pbm column.pbm src 0 0 1 8 dst 600 600 900 3000\n"
                            "endpage\nenddocument\n";
    constexpr int dpi = 100;
    for (const Printed& p : printEverywhere(job, dpi, "one-column", folder)) {
        SCOPED_TRACE(p.printer.profile);
        for (std::size_t i = 0; i < column.size(); ++i) {
            const int top = 600 + static_cast<int>(i) * 300;
            const double ink = darkness(p.pages[0], pixels(600, top, 900, top + 300, dpi, -2));
            if (column[i] == "1")
                EXPECT_GT(ink, 0.95) << "pixel " << i;
            else
                EXPECT_LT(ink, 0.05) << "pixel " << i;
        }
    }
}

// ---- Lines ------------------------------------------------------------------------------

TEST_F(PrintedOperations, LinesOfNoLengthAndMalformedScanLinesPrintAlike)
{
    // Lines of no length in a pen 60 dots wide, one per cap: a flat cap
    // prints nothing, a square cap a square and a round cap a dot, the pen's
    // width across. Then bands of scan lines whose runs overlap, come
    // reversed or out of order: each row prints the pixels its runs cover,
    // and a reversed run covers none.
    std::string job = "document \"No length\"\npage\n"
                      "  pen 60 rgb 0 0 0\n"
                      "  cap 2 ; polyline 600 600 600 600\n"
                      "  cap 1 ; polyline 1200 600 1200 600\n"
                      "  cap 0 ; polyline 1800 600 1800 600\n"
                      "  nopen ; brush rgb 0 0 0\n"
                      "  scan start\n";
    const struct {
        int top;
        const char* runs;
    } bands[] = {{1200, "600 1500 900 2400"}, {1240, "2400 600"}, {1280, "1800 2400 600 1200"}};
    for (const auto& band : bands)
        for (int row = band.top; row < band.top + 20; ++row)
            job += "  scan " + std::to_string(row) + " " + band.runs + "\n";
    job += "  scan end\nendpage\nenddocument\n";
    constexpr int dpi = 300;
    struct Mark {
        const char* name;
        int left, top, right, bottom; ///< job dots
        bool inked;
    };
    const Mark marks[] = {
        {"flat cap", 560, 560, 640, 640, false},
        {"square cap", 1175, 575, 1225, 625, true},
        {"square cap's corner", 1172, 572, 1180, 580, true},
        {"round cap's middle", 1785, 585, 1815, 615, true},
        {"round cap's corner", 1770, 570, 1776, 576, false},
        {"overlapping runs", 604, 1204, 2396, 1216, true},
        {"reversed run", 300, 1230, 2700, 1270, false},
        {"runs out of order", 604, 1284, 1196, 1296, true},
        {"between them", 1210, 1284, 1790, 1296, false},
        {"runs out of order, right", 1804, 1284, 2396, 1296, true},
        {"right of every run", 2410, 1190, 3000, 1310, false},
    };
    for (const Printed& p : printEverywhere(job, dpi, "no-length")) {
        SCOPED_TRACE(p.printer.profile);
        for (const Mark& m : marks) {
            const double ink = darkness(p.pages[0], pixels(m.left, m.top, m.right, m.bottom, dpi));
            if (m.inked)
                EXPECT_GT(ink, 0.9) << m.name;
            else
                EXPECT_EQ(ink, 0.0) << m.name;
        }
    }
}

} // namespace
