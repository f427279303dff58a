// Pages that must print what the job drew, in every language: clips that
// follow a curved clip, the printable area's corner on A4, glyphs cut at
// the printable area's edge, accented letters after plain text in the same
// font, coloured and white text, a light watermark turned. Each job is
// played on the three printers at their own settings and rendered by the
// printer's side (gpcl6, gs).

#include "GPcl5eDownloadedFont.h"
#include "GreyPage.h"
#include "JobRunner.h"
#include "LetterCheck.h"
#include "PageInterpreter.h"
#include "PrintedEverywhere.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
using drvtest::PixelBox;
using Language = PageInterpreter::Language;

using drvtest::Printer;
using drvtest::printers;

const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string dejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// The bytes of a quoted job text for these characters, in UTF-8 as the job
/// tool reads it (every job of this file builds its non-ASCII text here).
std::string jobQuoted(std::u32string_view text)
{
    std::string out = "\"";
    for (const char32_t c : text) {
        if (c == U'"' || c == U'\\')
            out += '\\';
        drvtest::appendUtf8(out, c);
    }
    return out + "\"";
}

using drvtest::darkness;
using drvtest::pixels;
using drvtest::Printed;
using drvtest::px;

class PrintedAsDrawn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { jobs_.open("printed-as-drawn-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    static std::vector<Printed> printEverywhere(const std::string& job, int dpi, const std::string& stem,
                                                const std::string& folder = {})
    {
        return drvtest::printEverywhere(jobs_, job, dpi, stem, folder);
    }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment PrintedAsDrawn::jobs_;

// ---- Clips ---------------------------------------------------------------------------

TEST_F(PrintedAsDrawn, EveryClipStartsFromThePageAfterACurvedOne)
{
    // Each row draws under a curved clip first (an ellipse, a polygon, text
    // cut by the clip), goes back to the page, then fills a rectangle under
    // a second clip that lies elsewhere: an ellipse, a rectangle path and a
    // path keeping its outside.
    const std::string job = "document \"Clips after a curve\"\npage\n"
                            "  nopen ; brush rgb 0 0 0\n"
                            "  path begin ; ellipse 300 300 2100 2100 ; clip path 2 ; path end\n"
                            "  ellipse 200 200 2200 2200\n"
                            "  clip page\n"
                            "  path begin ; ellipse 2700 300 4500 2100 ; clip path 2 ; path end\n"
                            "  rect 2600 200 4600 2200\n"
                            "  clip page\n"
                            "  path begin ; ellipse 300 2400 1500 3600 ; clip path 2 ; path end\n"
                            "  polygon 200 2300 1600 2300 1600 3700 200 3700\n"
                            "  clip page\n"
                            "  path begin ; rect 2700 2600 3900 3400 ; clip path 2 ; path end\n"
                            "  rect 2600 2400 4600 3700\n"
                            "  clip page\n"
                            "  path begin ; ellipse 300 4000 1500 5200 ; clip path 2 ; path end\n"
                            "  font ttf " + dejaVu + " 36\n"
                            "  text enc 16 at 1100 4700 \"Clip\"\n"
                            "  clip page\n"
                            "  path begin ; ellipse 3000 4200 3600 4800 ; clip path 3 ; path end\n"
                            "  rect 2700 3900 3900 5100\n"
                            "  clip page\n"
                            "endpage\nenddocument\n";
    constexpr int dpi = 100;
    struct Shape {
        const char* name;
        PixelBox where; ///< all its ink lies here
        PixelBox solid; ///< and this part of it is black (none: some ink)
    };
    const Shape shapes[] = {
        {"ellipse under the first clip", pixels(300, 300, 2100, 2100, dpi, 2), pixels(900, 900, 1500, 1500, dpi)},
        {"rectangle under the second ellipse", pixels(2700, 300, 4500, 2100, dpi, 2),
         pixels(3300, 900, 3900, 1500, dpi)},
        {"polygon under the first clip", pixels(300, 2400, 1500, 3600, dpi, 2), pixels(700, 2800, 1100, 3200, dpi)},
        {"rectangle under a rectangle path", pixels(2700, 2600, 3900, 3400, dpi, 2),
         pixels(2750, 2650, 3850, 3350, dpi)},
        // Cut to the clip (to its bounds, at least).
        {"text cut by the first clip", pixels(300, 4000, 1500, 5200, dpi, 2), {}},
        {"rectangle around a hole", pixels(2700, 3900, 3900, 5100, dpi, 2), pixels(2750, 3950, 3850, 4150, dpi)},
    };
    const PixelBox hole = pixels(3150, 4350, 3450, 4650, dpi);
    for (const Printed& p : printEverywhere(job, dpi, "clip-after-curve")) {
        SCOPED_TRACE(p.printer.profile);
        const GreyPage& page = p.pages[0];
        std::vector<PixelBox> allowed;
        for (const Shape& s : shapes) {
            allowed.push_back(s.where);
            if (s.solid.right > s.solid.left) {
                EXPECT_GT(darkness(page, s.solid), 0.9) << s.name;
            } else {
                EXPECT_TRUE(page.hasInkIn(s.where)) << s.name;
            }
        }
        EXPECT_EQ(page.inkOutside(allowed), 0u);
        EXPECT_FALSE(page.hasInkIn(hole)) << "the hole kept out of the last rectangle";
    }
}

// ---- Where the printable area begins ---------------------------------------------------

TEST_F(PrintedAsDrawn, TheJobsOriginIsThePrintableAreasCornerOnEveryPaper)
{
    // A block at the job's origin: a quarter inch in from the paper's
    // edges on Letter and on A4 alike.
    struct Paper {
        const char* name;
        const char* settings;
    };
    const Paper papers[] = {{"Letter", ""}, {"A4", "set 362/260 23\n"}};
    constexpr int dpi = 300;
    for (const Paper& paper : papers) {
        SCOPED_TRACE(paper.name);
        const std::string job = std::string(paper.settings) +
                                "document \"Origin\"\npage\n  nopen ; brush rgb 0 0 0\n  rect 0 0 300 300\n"
                                "endpage\nenddocument\n";
        for (const Printed& p : printEverywhere(job, dpi, std::string("origin-") + paper.name)) {
            SCOPED_TRACE(p.printer.profile);
            const PixelBox ink = p.pages[0].inkBounds();
            EXPECT_NEAR(ink.left, 75, 1);
            EXPECT_NEAR(ink.top, 75, 1);
            EXPECT_NEAR(ink.right, 225, 1);
        }
    }
}

// ---- Glyphs at the printable area's edge ---------------------------------------------------

TEST_F(PrintedAsDrawn, AGlyphAcrossThePrintableAreasEdgeIsCutThere)
{
    // Two capitals, the second across the right edge of Letter's printable
    // area (4800): its left stem prints up to the edge.
    struct Font {
        const char* name;
        std::string line;
        int encoding;
    };
    const Font fonts[] = {
        {"TrueType", "font ttf " + dejaVu + " 48", 16},
        {"bitmap", "font bitmap 48", 16},
        {"resident", "font resident \"Arial\" 48", 1},
    };
    constexpr int dpi = 100;
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        const std::string job = "document \"Edge\"\npage\n  " + font.line + "\n  text enc " +
                                std::to_string(font.encoding) + " at 4450 600 \"HH\"\nendpage\nenddocument\n";
        for (const Printed& p : printEverywhere(job, dpi, std::string("edge-") + font.name)) {
            SCOPED_TRACE(p.printer.profile);
            const GreyPage& page = p.pages[0];
            // The second H begins some 300 dots on, within 100 of the edge.
            EXPECT_TRUE(page.hasInkIn(pixels(4720, 300, 4800, 600, dpi))) << "the cut glyph's stem";
            EXPECT_TRUE(page.hasInkIn(pixels(4450, 300, 4720, 600, dpi))) << "the whole glyph before it";
            // PCL 5e cuts text at the printable area's edge (the others
            // print on to the paper's).
            if (p.printer.language == Language::pcl5e) {
                EXPECT_FALSE(page.hasInkIn(pixels(4800, 0, 5000, 1000, dpi, -1))) << "nothing past the edge";
            }
        }
    }
}

// ---- Letters -----------------------------------------------------------------------------------

TEST_F(PrintedAsDrawn, AccentedLettersAfterPlainTextInTheSameFontPrintRight)
{
    // A short line of the first two accented codes, then all 32 of
    // U+00A0-U+00BF placed one by one, in the same font: the second line's
    // characters must reach the glyphs downloaded for them.
    constexpr int dpi = 150;
    for (const char* face : {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        SCOPED_TRACE(face);
        std::u32string placed;
        std::string positions;
        for (char32_t c = 0xA0; c <= 0xBF; ++c) {
            placed += c;
            const int i = static_cast<int>(c - 0xA0);
            positions += " " + std::to_string(300 + (i % 16) * 240) + " " + std::to_string(1200 + (i / 16) * 600);
        }
        const std::string job = "document \"Accents\"\npage\n  font ttf " + std::string(face) +
                                " 20\n  text enc 16 at 300 300 " + jobQuoted(U"\u00a0\u00a1") +
                                "\n  text enc 16 pos " + jobQuoted(placed) + positions + "\nendpage\nenddocument\n";
        const drvtest::JobLetters letters = drvtest::lettersOfJob(job, "", dpi, 150);
        ASSERT_TRUE(letters.skipped.empty()) << letters.skipped.front();
        ASSERT_EQ(letters.pages.size(), 1u);
        ASSERT_EQ(letters.pages[0].size(), 2u);
        for (const Printed& p : printEverywhere(job, dpi, "accents")) {
            SCOPED_TRACE(p.printer.profile);
            for (const drvtest::LetterRun& run : letters.pages[0]) {
                const drvtest::LetterVerdict v = drvtest::checkLetters(p.pages[0], run);
                EXPECT_TRUE(v.error.empty()) << v.error;
                EXPECT_EQ(v.wrong, 0) << run.label << "\n" << v.report;
            }
        }
    }
}

// ---- Text colour ---------------------------------------------------------------------------------

// Entries drawing a tall capital I at `x` (its baseline at 2200) in a colour.
std::string capitalI(int x, const std::string& rgb)
{
    return "  textcolor " + rgb + "\n  text enc 16 at " + std::to_string(x) + " 2200 \"I\"\n";
}

constexpr int colourDpi = 300;

// The box, in pixels at colourDpi, the capital at `x` prints in.
PixelBox capitalBox(int x)
{
    return pixels(x - 50, 800, x + 450, 2300, colourDpi);
}

TEST_F(PrintedAsDrawn, TextTakesTheGreyOfItsColourAsFillsDo)
{
    // The same capital in black, then in colours whose greys a fill of the
    // same colour prints: the text's ink over its box is the black one's
    // times the fill's darkness.
    struct Colour {
        const char* name;
        int r, g, b;
    };
    const Colour colours[] = {{"red", 255, 0, 0}, {"light grey", 200, 200, 200}, {"mid grey", 128, 128, 128}};
    std::string job = "document \"Coloured text\"\npage\n  font ttf " + dejaVuBold + " 144\n" + capitalI(300, "0 0 0");
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        const Colour& c = colours[i];
        const std::string rgb = std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
        const int x = 1200 + static_cast<int>(i) * 900;
        job += capitalI(x, rgb) + "  nopen ; brush rgb " + rgb + "\n  rect " + std::to_string(x) + " 2700 " +
               std::to_string(x + 600) + " 3300\n";
    }
    job += "endpage\nenddocument\n";
    for (const Printed& p : printEverywhere(job, colourDpi, "coloured-text")) {
        SCOPED_TRACE(p.printer.profile);
        const GreyPage& page = p.pages[0];
        const double black = darkness(page, capitalBox(300));
        ASSERT_GT(black, 0.1) << "the black capital prints";
        for (std::size_t i = 0; i < std::size(colours); ++i) {
            SCOPED_TRACE(colours[i].name);
            const int x = 1200 + static_cast<int>(i) * 900;
            const double fill = darkness(page, pixels(x + 60, 2760, x + 540, 3240, colourDpi));
            const double text = darkness(page, capitalBox(x)) / black;
            EXPECT_LT(fill, 0.9) << "the fill prints grey";
            EXPECT_NEAR(text, fill, 0.12) << "the text prints the fill's grey";
        }
    }
}

TEST_F(PrintedAsDrawn, WhiteTextPrintsOverADarkShape)
{
    // A black capital on white paper, and the same capital in white over a
    // black block: the white one's paper shows as much as the black one's
    // ink.
    const std::string job = "document \"White text\"\npage\n  font ttf " + dejaVuBold + " 144\n" +
                            capitalI(300, "0 0 0") + "  nopen ; brush rgb 0 0 0\n  rect 1000 600 2100 2500\n" +
                            capitalI(1350, "255 255 255") + "endpage\nenddocument\n";
    for (const Printed& p : printEverywhere(job, colourDpi, "white-text")) {
        SCOPED_TRACE(p.printer.profile);
        const GreyPage& page = p.pages[0];
        const double black = darkness(page, capitalBox(300));
        ASSERT_GT(black, 0.1) << "the black capital prints";
        EXPECT_NEAR(1.0 - darkness(page, capitalBox(1350)), black, 0.05);
    }
}


// ---- Turned text -----------------------------------------------------------------------

TEST_F(PrintedAsDrawn, ATurnedWatermarkPrintsItsShadeInEveryColourMode)
{
    // A light grey watermark at 45 degrees (its glyphs go out turned) prints
    // the tone PostScript prints, in black and white, colour and greys.
    const std::string watermark =
        "set 364/379/382 0 ; set 364/379/381 0 ; set 364/379/383 \"W\"\n"
        "set 366/378/380/384 \"W\" ; set 366/378/380/385 \"DRAFT\" ; set 366/378/380/390 72\n"
        "set 366/378/380/393 4 ; set 366/378/380/394 45 ; set 366/378/380/403 224\n"
        "document \"Light watermark\"\npage ; nopen ; brush rgb 0 0 0 ; rect 300 300 900 900 ; endpage\n"
        "enddocument\n";
    constexpr int dpi = 100;
    const PixelBox around = pixels(600, 1500, 4200, 4800, dpi);
    for (const char* colours : {"", "set 362/296 0\n", "set 362/296 1\n"}) {
        SCOPED_TRACE(*colours ? colours : "no colour setting");
        const std::vector<Printed> printed = printEverywhere(colours + watermark, dpi, "light-watermark");
        const auto postScript = std::find_if(printed.begin(), printed.end(), [](const Printed& p) {
            return p.printer.language == Language::postScript;
        });
        ASSERT_NE(postScript, printed.end());
        const double reference = darkness(postScript->pages[0], around);
        ASSERT_GT(reference, 0.0005) << "PostScript prints the watermark";
        for (const Printed& p : printed) {
            SCOPED_TRACE(p.printer.profile);
            EXPECT_NEAR(darkness(p.pages[0], around) / reference, 1.0, 0.2);
        }
    }
}

// ---- Reverse order -------------------------------------------------------------------

TEST_F(PrintedAsDrawn, TwoEqualPagesReversedGiveTheBytesOfTheJobInOrder)
{
    // Shapes without a pen, each with a brush of its own, and coloured text:
    // on their way back from the page files the rectangles are merged by
    // the reducing filter and the shapes converted by the back-end, each
    // reading what the one before it made of the page.
    std::string page = "page\n";
    const char* colours[] = {"200 20 20", "0 110 40", "0 0 160"};
    for (int i = 0; i < 3; ++i) {
        const std::string x = std::to_string(200 + 700 * i), right = std::to_string(530 + 700 * i);
        page += std::string("  nopen ; brush rgb ") + colours[i] + " ; rect " + x + " 200 " + right + " 500\n" +
                "  nopen ; brush rgb " + colours[i] + " ; ellipse " + x + " 600 " + right + " 900\n";
    }
    page += "  textcolor rgb 0 110 40 ; font ttf " + dejaVu + " 12\n"
            "  text enc 16 at 200 1200 \"Same page twice\"\nendpage\n";
    const std::string job = "document \"Twice\"\n" + page + page + "enddocument\n";
    drvtest::TempDir dir("reversed-twice");
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.profile);
        std::string bytes[2];
        for (int reversed = 0; reversed < 2; ++reversed) {
            jobtext::JobOptions options;
            options.outputPath = dir / (std::string(p.profile) + (reversed ? ".reversed" : ".in-order"));
            options.printer = p.profile;
            // PCL 5e numbers downloaded fonts from a counter of the process.
            GPcl5eDownloadedFont::resetPclFontIds();
            const jobtext::JobResult result = jobs_.get()->run((reversed ? "set 362/710 1\n" : "") + job, options);
            ASSERT_TRUE(result.failure.ok()) << result.failure.text();
            EXPECT_EQ(result.leftTemporaryFiles, std::vector<std::string>{});
            std::ifstream in(options.outputPath, std::ios::binary);
            bytes[reversed].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        EXPECT_GT(bytes[0].size(), 1000u);
        EXPECT_TRUE(bytes[0] == bytes[1]) << "in order " << bytes[0].size() << " bytes, reversed " << bytes[1].size();
    }
}

} // namespace
