// The watermark as the printers print it: in the face and style its
// definition names, turned to its angle and centred on the page, on each
// printer; and sent once a job, each later page only placing it.
//
// A printed watermark is read back against references drawn by FreeType:
// the definition's text in each candidate face (the metric-compatible
// faces of the printers' Arial, Times New Roman and Courier, in each style)
// turned the same way. The printed ink must lie closest to the face the
// definition names.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

using drvtest::Printer;
using drvtest::printers;

constexpr int dpi = 100;
constexpr const char* text = "Hamburgefonts";
constexpr int points = 60;
constexpr int angle = 30;

const std::string liberation = "/usr/share/fonts/truetype/liberation/Liberation";

/// A watermark definition selected for every page: `face` in `style`
/// (1 bold, 2 italic), black, at the custom angle.
std::string watermarkJob(const std::string& face, int style, const std::string& words, int pages)
{
    const std::string d = "set 366/378/380/";
    std::string job = "set 364/379/382 0 ; set 364/379/381 0 ; set 364/379/383 \"W\"\n" + d + "384 \"W\" ; " +
                      d + "385 \"" + words + "\" ; " + d + "386 \"" + face + "\" ; " + d + "387 0 ; " + d +
                      "388 " + std::to_string(style) + "\n" + d + "390 " + std::to_string(points) + " ; " +
                      d + "392 0 ; " + d + "393 4 ; " + d + "394 " + std::to_string(angle) + " ; " + d +
                      "396 0 ; " + d + "397 0\n" + d + "398 0 ; " + d + "399 0 ; " + d + "400 0 ; " + d +
                      "403 0\ndocument \"Watermark\"\n";
    for (int p = 0; p < pages; ++p)
        job += "page\nendpage\n";
    return job + "enddocument\n";
}

// ---- Reading the ink back --------------------------------------------------------------

struct Ink {
    std::vector<std::pair<int, int>> dots;
    double centreX = 0, centreY = 0;
    /// The direction the ink runs along, degrees counter-clockwise from the
    /// page's x axis (its principal axis).
    double direction = 0;
};

Ink inkOf(std::vector<std::pair<int, int>> dots)
{
    Ink ink;
    ink.dots = std::move(dots);
    if (ink.dots.empty())
        return ink;
    double sx = 0, sy = 0;
    for (const auto& [x, y] : ink.dots) {
        sx += x;
        sy += y;
    }
    const double n = static_cast<double>(ink.dots.size());
    ink.centreX = sx / n;
    ink.centreY = sy / n;
    double xx = 0, yy = 0, xy = 0;
    for (const auto& [x, y] : ink.dots) {
        const double dx = x - ink.centreX, dy = y - ink.centreY;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    // y grows downward on the page: a line rising to the right has x and y
    // going opposite ways.
    ink.direction = -0.5 * std::atan2(2 * xy, xx - yy) * 180.0 / 3.14159265358979323846;
    return ink;
}

Ink pageInk(const GreyPage& page)
{
    std::vector<std::pair<int, int>> dots;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y))
                dots.emplace_back(x, y);
    return inkOf(std::move(dots));
}

/// The text drawn by FreeType from `fontFile` at the page's size, turned
/// counter-clockwise by the angle; its ink (any origin). Empty when the file
/// cannot be read.
Ink referenceInk(const std::string& fontFile, const std::string& words)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    std::vector<std::pair<int, int>> dots;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0) {
        FT_Set_Char_Size(face, 0, points * 64, dpi, dpi);
        const double r = angle * 3.14159265358979323846 / 180.0;
        FT_Matrix turn{
            static_cast<FT_Fixed>(std::cos(r) * 65536), static_cast<FT_Fixed>(-std::sin(r) * 65536),
            static_cast<FT_Fixed>(std::sin(r) * 65536), static_cast<FT_Fixed>(std::cos(r) * 65536)};
        FT_Vector pen{0, 0};
        for (const unsigned char c : words) {
            FT_Set_Transform(face, &turn, &pen);
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
                continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x)
                    if (b.buffer[y * static_cast<unsigned>(b.pitch) + x] >= 128)
                        dots.emplace_back(face->glyph->bitmap_left + static_cast<int>(x),
                                          -face->glyph->bitmap_top + static_cast<int>(y));
            pen.x += face->glyph->advance.x;
            pen.y += face->glyph->advance.y;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return inkOf(std::move(dots));
}

/// How well a page's ink and a reference cover each other, 0..1 (shared
/// dots over the dots of either), the reference moved onto the ink's centre
/// and then to the best place within a few dots.
double overlap(const GreyPage& page, const Ink& printed, const Ink& reference)
{
    if (printed.dots.empty() || reference.dots.empty())
        return 0;
    const int w = page.width(), h = page.height();
    std::vector<std::uint8_t> on(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (const auto& [x, y] : printed.dots)
        on[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 1;
    const int baseX = static_cast<int>(std::lround(printed.centreX - reference.centreX));
    const int baseY = static_cast<int>(std::lround(printed.centreY - reference.centreY));
    double best = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            std::size_t shared = 0;
            for (const auto& [rx, ry] : reference.dots) {
                const int x = rx + baseX + dx, y = ry + baseY + dy;
                if (x >= 0 && y >= 0 && x < w && y < h)
                    shared += on[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)];
            }
            const double both = static_cast<double>(printed.dots.size() + reference.dots.size() - shared);
            best = std::max(best, static_cast<double>(shared) / both);
        }
    return best;
}

class Watermark : public ::testing::Test {
protected:
    static void SetUpTestSuite() { jobs_.open("watermark-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    /// The job on `printer` rendered at the test's resolution; no pages
    /// when the interpreter is missing (a failure where it must be there)
    /// or the job did not play (a failure).
    static std::vector<GreyPage> print(const Printer& printer, const std::string& job,
                                       const std::string& stem, long long* bytes = nullptr)
    {
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(printer.language, mustFail); !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            return {};
        }
        drvtest::TempDir dir("watermark");
        jobtext::JobOptions options;
        options.outputPath = dir / (stem + ".prn");
        options.printer = printer.profile;
        const jobtext::JobResult result = jobs_.get()->run(job, options);
        if (!result.failure.ok()) {
            ADD_FAILURE() << "the job did not play: " << result.failure;
            return {};
        }
        if (bytes) {
            std::error_code ec;
            *bytes = static_cast<long long>(std::filesystem::file_size(options.outputPath, ec));
        }
        PageInterpreter::Rendering r = PageInterpreter::render(
            printer.language, options.outputPath, dpi, stem + "." + PageInterpreter::name(printer.language));
        EXPECT_TRUE(r.error.empty() && r.complaints.empty()) << r.error << "\n" << r.output;
        return std::move(r.pages);
    }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment Watermark::jobs_;

TEST_F(Watermark, TheFaceAndStyleChosenPrintTurnedToTheAngle)
{
    // Each definition against every face it could be mistaken for: the
    // other faces in its style and its face in the other styles.
    const struct Row {
        const char* label;
        const char* face;
        int style;
        const char* reference; ///< the face it must lie closest to
    } rows[] = {
        {"Arial", "Arial", 0, "Sans-Regular"},
        {"Arial Bold", "Arial", 1, "Sans-Bold"},
        {"Times New Roman", "Times New Roman", 0, "Serif-Regular"},
        {"Times New Roman Italic", "Times New Roman", 2, "Serif-Italic"},
        {"Courier New Bold", "Courier New", 1, "Mono-Bold"},
    };
    std::map<std::string, Ink> references;
    for (const char* kind : {"Sans", "Serif", "Mono"})
        for (const char* style : {"-Regular", "-Bold", "-Italic", "-BoldItalic"}) {
            const std::string name = std::string(kind) + style;
            references[name] = referenceInk(liberation + name + ".ttf", text);
            ASSERT_FALSE(references[name].dots.empty()) << name;
        }
    for (const Printer& printer : printers) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(printer.profile) + ", " + row.label);
            const std::vector<GreyPage> pages = print(printer, watermarkJob(row.face, row.style, text, 1),
                                                      std::string("face-") + row.reference);
            if (pages.size() != 1)
                continue;
            const Ink ink = pageInk(pages[0]);
            ASSERT_GT(ink.dots.size(), 500u) << "no watermark on the page";
            // Turned to its angle, about the page's centre.
            EXPECT_NEAR(ink.direction, angle, 2.0);
            EXPECT_NEAR(ink.centreX, pages[0].width() / 2.0, dpi / 5.0);
            EXPECT_NEAR(ink.centreY, pages[0].height() / 2.0, dpi / 5.0);
            std::string scores;
            std::string closest;
            double best = 0;
            for (const auto& [name, reference] : references) {
                const double o = overlap(pages[0], ink, reference);
                scores += " " + name + "=" + std::to_string(o).substr(0, 5);
                if (o > best) {
                    best = o;
                    closest = name;
                }
            }
            EXPECT_EQ(closest, row.reference) << scores;
        }
    }
}

TEST_F(Watermark, IsSentOnceAJobAndOnlyPlacedOnEveryLaterPage)
{
    // Watermarks the printers cannot all take as they stand: a printer
    // font along the diagonal (on PCL 5e glyphs the driver turns) and Greek
    // text in a face sent with the job. What a page adds to the job is the
    // watermark placed, never the watermark's glyphs again, and every page
    // prints the same watermark.
    const struct {
        const char* label;
        const char* face;
        int style;
        const char* words;
    } marks[] = {
        {"Arial Bold", "Arial", 1, "CONFIDENTIAL"},
        {"Greek in Times New Roman Italic", "Times New Roman", 2,
         "\xce\xa0\xce\xa1\xce\x9f\xce\xa3\xce\xa7\xce\x95\xce\x94\xce\x99\xce\x9f"},
    };
    for (const Printer& printer : printers)
        for (const auto& mark : marks) {
            SCOPED_TRACE(std::string(printer.profile) + ", " + mark.label);
            long long one = 0, four = 0;
            const std::vector<GreyPage> first =
                print(printer, watermarkJob(mark.face, mark.style, mark.words, 1), "once-1", &one);
            const std::vector<GreyPage> pages =
                print(printer, watermarkJob(mark.face, mark.style, mark.words, 4), "once-4", &four);
            if (first.size() != 1 || pages.size() != 4)
                continue;
            ASSERT_GT(pageInk(pages[0]).dots.size(), 500u) << "no watermark on the page";
            EXPECT_LT((four - one) / 3, 600) << "bytes a page adds, of " << one << " for the first";
            for (const GreyPage& page : pages)
                EXPECT_EQ(GreyPage::inkDifference(page, first[0]), 0.0);
        }
}

TEST_F(Watermark, EveryPagePrintsAsTheFirstWhereTheWatermarkIsPlacedAgain)
{
    // From the fourth page on the watermark's drawing is sent again as it
    // stands: each page, and what the next page draws after it in the
    // printer's state, must print as the first does. Text in other faces
    // and a grey box on every page show a state the watermark left behind.
    const std::string mark = "set 364/379/381 0 ; set 364/379/383 \"W\"\n"
                             "set 366/378/380/384 \"W\" ; set 366/378/380/385 \"CONFIDENTIAL\" ; "
                             "set 366/378/380/386 \"Arial\" ; set 366/378/380/388 1 ; "
                             "set 366/378/380/390 72 ; set 366/378/380/393 1\n";
    const std::string page = "page\n pen 4 rgb 0 0 0 ; brush rgb 160 160 160\n rect 600 600 2400 1200\n"
                             " font resident \"Courier New\" 12\n text enc 4 at 700 1500 \"Dear Ann,\"\n"
                             " font resident \"Times New Roman\" 14\n text enc 4 at 700 1700 \"Yours,\"\n"
                             "endpage\n";
    const struct {
        const char* label;
        const char* settings;
        int pages;
        std::size_t sheets;
        bool firstOnly; ///< the watermark on the first page only
    } cases[] = {
        {"every page", "", 7, 7, false},
        {"two pages a sheet", "set 362/329/266 2\n", 12, 6, false},
        {"reversed", "set 362/710 1\n", 6, 6, false},
        {"both sides", "set 362/253 2\n", 6, 6, false},
        {"first page only, reversed", "set 362/710 1\n", 5, 5, true},
    };
    for (const Printer& printer : printers)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(printer.profile) + ", " + c.label);
            std::string job = std::string(c.settings) + "set 364/379/382 " + (c.firstOnly ? "1" : "0") +
                              " ; " + mark + "document \"Placed\"\n";
            for (int p = 0; p < c.pages; ++p)
                job += page;
            job += "enddocument\n";
            const std::vector<GreyPage> sheets = print(printer, job, "placed");
            ASSERT_EQ(sheets.size(), c.sheets);
            // The sheet that carries the watermark: the first, or the last
            // one printed of a reversed job.
            const std::size_t marked = c.firstOnly ? c.sheets - 1 : 0;
            const std::size_t plain = c.firstOnly ? 0 : c.sheets;
            const std::size_t inkMarked = pageInk(sheets[marked]).dots.size();
            if (c.firstOnly) {
                EXPECT_GT(inkMarked, pageInk(sheets[plain]).dots.size() + 500) << "no watermark on the first page";
            }
            for (std::size_t i = 0; i < sheets.size(); ++i) {
                if (i == marked)
                    continue;
                const GreyPage& like = c.firstOnly ? sheets[plain] : sheets[marked];
                EXPECT_EQ(GreyPage::inkDifference(sheets[i], like), 0.0) << "sheet " << i + 1;
            }
        }
}

} // namespace
