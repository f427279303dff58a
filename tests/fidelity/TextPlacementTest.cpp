// Every character prints, and where it belongs, on every printer: jobs
// played to the PCL XL, PCL 5e and PostScript printers, rendered by the
// printers' side (gpcl6, gs) and read back: the letters against FreeType's
// drawing of them, the sheets counted, the lines measured.

#include "JobRunner.h"
#include "LetterCheck.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

constexpr int letterOrigin = 150; // Letter paper's printable area, at 600 dpi
constexpr const char* dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Printer {
    Language language;
    const char* profile;
    int dpi; ///< where the job is realized
};
constexpr std::array<Printer, 3> printers = {{
    {Language::pclXl, "mono-pclxl", 600},
    {Language::pcl5e, "colour-pcl5e", 300},
    {Language::postScript, "postscript", 600},
}};

class TextPlacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() { jobs_.open("text-placement-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    // The job printed on `p` and read back at `dpi`; empty pages when the
    // printer's interpreter is missing (`skipped` says so).
    static PageInterpreter::Rendering print(const Printer& p, const std::string& job, int dpi, bool& skipped)
    {
        skipped = false;
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            skipped = true;
            return {};
        }
        if (!jobs_.get() || !jobs_.get()->error().empty()) {
            ADD_FAILURE() << "no job environment";
            return {};
        }
        drvtest::TempDir out("text-placement");
        jobtext::JobOptions options;
        options.outputPath = out / (std::string(p.profile) + ".prn");
        options.printer = p.profile;
        const jobtext::JobResult result = jobs_.get()->run(job, options);
        EXPECT_TRUE(result.failure.ok()) << result.failure;
        PageInterpreter::Rendering r = PageInterpreter::render(p.language, options.outputPath, dpi);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_TRUE(r.complaints.empty()) << r.complaints.front();
        return r;
    }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment TextPlacement::jobs_;

bool installed(std::initializer_list<std::string> files)
{
    return std::all_of(files.begin(), files.end(), [](const std::string& f) { return std::filesystem::exists(f); });
}

// ---- Many characters -------------------------------------------------------------------

// 400 different letters beyond ASCII, each of which DejaVu Sans draws:
// Latin-1, Latin Extended-A and -B, Greek and Cyrillic.
std::vector<char32_t> manyLetters()
{
    std::vector<char32_t> out;
    for (char32_t c = 0xC0; c <= 0x1BF; ++c)
        out.push_back(c);
    for (char32_t c = 0x391; c <= 0x3C9; ++c)
        if (c != 0x3A2)
            out.push_back(c);
    for (char32_t c = 0x400; c <= 0x45F; ++c)
        out.push_back(c);
    out.resize(400);
    return out;
}

// Four pages of 100 of the letters each, in a TrueType face and in the
// bitmap face, the two fonts taking turns line by line.
std::string manyLettersJob()
{
    const std::vector<char32_t> letters = manyLetters();
    std::string job = "document \"many letters\"\n";
    for (int page = 0; page < 4; ++page) {
        job += "page\n";
        for (int line = 0; line < 5; ++line) {
            std::string text;
            for (int i = 0; i < 20; ++i)
                drvtest::appendUtf8(text, letters[static_cast<std::size_t>(page * 100 + line * 20 + i)]);
            const int y = 500 + line * 1000;
            job += std::string("font ttf ") + dejaVuSans + " 20\ntext enc 16 at 300 " + std::to_string(y) + " \"" +
                   text + "\"\n";
            job += "font bitmap 20\ntext enc 16 at 300 " + std::to_string(y + 450) + " \"" + text + "\"\n";
        }
        job += "endpage\n";
    }
    return job + "enddocument\n";
}

// More different characters than one 8-bit font holds, in two faces:
// every one prints, on four sheets.
TEST_F(TextPlacement, FourHundredDifferentLettersPrintOnFourPages)
{
    if (!installed({dejaVuSans}))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    constexpr int dpi = 150;
    const std::string job = manyLettersJob();
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.profile);
        const drvtest::JobLetters letters = drvtest::lettersOfJob(job, ".", dpi, letterOrigin, p.dpi);
        ASSERT_TRUE(letters.skipped.empty()) << letters.skipped.front();
        ASSERT_EQ(letters.pages.size(), 4u);
        bool skipped = false;
        const PageInterpreter::Rendering r = print(p, job, dpi, skipped);
        if (skipped)
            continue;
        ASSERT_EQ(r.pages.size(), 4u) << "sheets";
        for (std::size_t page = 0; page < 4; ++page)
            for (const drvtest::LetterRun& run : letters.pages[page]) {
                const drvtest::LetterVerdict v = drvtest::checkLetters(r.pages[page], run);
                EXPECT_TRUE(v.error.empty()) << run.label << ": " << v.error;
                EXPECT_EQ(v.glyphs, 20) << "page " << page + 1 << ", " << run.label;
                EXPECT_EQ(v.wrong, 0) << "page " << page + 1 << ", " << run.label << "\n" << v.report;
            }
    }
}

// ---- Characters on one point -----------------------------------------------------------

// Positioned characters that share one point print one over the other:
// a letter and its accent, a letter and a slash.
TEST_F(TextPlacement, CharactersPlacedOnOnePointPrintOnIt)
{
    if (!installed({dejaVuSans}))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    constexpr int dpi = 150;
    const std::string job = std::string("document \"on one point\"\npage\nfont ttf ") + dejaVuSans +
                            " 48\n"
                            "text enc 16 pos \"e\u00B4\" 300 600 300 600\n"
                            "text enc 16 pos \"O/\" 1200 600 1200 600\n"
                            "font bitmap 48\n"
                            "text enc 16 pos \"a`\" 300 1500 300 1500\n"
                            "endpage\nenddocument\n";
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.profile);
        const drvtest::JobLetters letters = drvtest::lettersOfJob(job, ".", dpi, letterOrigin, p.dpi);
        ASSERT_EQ(letters.pages.size(), 1u);
        ASSERT_EQ(letters.pages[0].size(), 3u);
        bool skipped = false;
        const PageInterpreter::Rendering r = print(p, job, dpi, skipped);
        if (skipped)
            continue;
        ASSERT_EQ(r.pages.size(), 1u);
        for (const drvtest::LetterRun& run : letters.pages[0]) {
            const drvtest::LetterVerdict v = drvtest::checkLetters(r.pages[0], run);
            EXPECT_EQ(v.glyphs, 2) << run.label;
            EXPECT_EQ(v.wrong, 0) << run.label << "\n" << v.report;
            // Side by side the pair would reach a glyph's width further.
            std::string error;
            const drvtest::PixelBox box = drvtest::letterInkBox(run, error);
            const drvtest::PixelBox beyond{box.right + 3, box.top, box.right + 40, box.bottom};
            EXPECT_FALSE(r.pages[0].hasInkIn(beyond)) << run.label;
        }
    }
}

// ---- Letter Gothic ---------------------------------------------------------------------

// The starts of the runs of ink along row `y`.
std::vector<int> inkRunStarts(const drvtest::GreyPage& page, int y)
{
    std::vector<int> starts;
    for (int x = 0; x < page.width(); ++x)
        if (page.ink(x, y) && (x == 0 || !page.ink(x - 1, y)))
            starts.push_back(x);
    return starts;
}

// The printers' Letter Gothic is 12 pitch at 12 points: each letter takes
// half an em, and a 36-point H is as high on both PCL printers.
TEST_F(TextPlacement, LetterGothicTakesHalfAnEmALetter)
{
    constexpr int dpi = 300;
    constexpr double em = 36.0 * dpi / 72;
    const std::string job = "document \"gothic\"\npage\nfont resident \"Letter Gothic\" 36\n"
                            "text enc 4 at 300 1200 \"HHHHHHHHHHHHHHHHHHHH\"\nendpage\nenddocument\n";
    std::array<int, 3> capHeights{};
    for (std::size_t i = 0; i < printers.size(); ++i) {
        const Printer& p = printers[i];
        SCOPED_TRACE(p.profile);
        bool skipped = false;
        const PageInterpreter::Rendering r = print(p, job, dpi, skipped);
        if (skipped)
            continue;
        ASSERT_EQ(r.pages.size(), 1u);
        const drvtest::PixelBox ink = r.pages[0].inkBounds();
        capHeights[i] = ink.bottom - ink.top;
        // Across the H's crossbar each letter is one run of ink.
        const std::vector<int> starts = inkRunStarts(r.pages[0], (ink.top + ink.bottom) / 2);
        ASSERT_EQ(starts.size(), 20u);
        EXPECT_NEAR(starts.back() - starts.front(), 19 * em / 2, 19 * em / 2 * 0.01);
    }
    if (capHeights[0] > 0 && capHeights[1] > 0) {
        EXPECT_NEAR(capHeights[1], capHeights[0], capHeights[0] * 0.04) << "PCL 5e against PCL XL";
    }
}

// ---- Line lengths ----------------------------------------------------------------------

struct MeasuredLine {
    const char* font; ///< the job's font entry
    const char* file; ///< a file the line needs
    std::size_t characters;
};

const MeasuredLine measuredLines[] = {
    {"font resident \"Times New Roman\" 10.5", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 100},
    {"font resident \"Arial\" 7.5", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 130},
    {"font ttf /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf 7.5",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", 100},
    {"font ttf /usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf 10.5",
     "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 100},
};

std::string measuredText(std::size_t characters)
{
    const std::string sentences = "Pack my box with five dozen liquor jugs; sphinx of black quartz, judge my vow. "
                                  "How vexingly quick daft zebras jump over the lazy dog and fox, twice. ";
    std::string text;
    while (text.size() < characters)
        text += sentences;
    text.resize(characters);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + "l";
}

// A long line ends where the advances of its characters at the font's size
// put its end, within 0.3%, at every resolution: no rounding adds up
// character by character.
TEST_F(TextPlacement, LongLinesEndWhereTheirAdvancesPutThem)
{
    for (const MeasuredLine& line : measuredLines)
        if (!installed({line.file}))
            GTEST_SKIP() << line.file << " is not installed (fonts-liberation)";
    constexpr int dpi = 300;
    std::string job = "document \"lines\"\npage\n";
    int y = 400;
    for (const MeasuredLine& line : measuredLines) {
        job += std::string(line.font) + "\ntext enc 4 at 300 " + std::to_string(y) + " \"" +
               measuredText(line.characters) + "\"\n";
        y += 500;
    }
    job += "endpage\nenddocument\n";
    // Each line's end on each printer (-1: not printed).
    std::array<std::array<int, std::size(measuredLines)>, printers.size()> ends{};
    std::array<int, std::size(measuredLines)> lengths{};
    for (auto& e : ends)
        e.fill(-1);
    for (std::size_t pi = 0; pi < printers.size(); ++pi) {
        const Printer& p = printers[pi];
        SCOPED_TRACE(p.profile);
        const drvtest::JobLetters letters = drvtest::lettersOfJob(job, ".", dpi, letterOrigin, p.dpi);
        ASSERT_EQ(letters.pages.size(), 1u);
        ASSERT_EQ(letters.pages[0].size(), std::size(measuredLines));
        bool skipped = false;
        const PageInterpreter::Rendering r = print(p, job, dpi, skipped);
        if (skipped)
            continue;
        ASSERT_EQ(r.pages.size(), 1u);
        const drvtest::GreyPage& page = r.pages[0];
        for (std::size_t li = 0; li < std::size(measuredLines); ++li) {
            const drvtest::LetterRun& run = letters.pages[0][li];
            std::string error;
            const drvtest::PixelBox expected = drvtest::letterInkBox(run, error);
            ASSERT_TRUE(error.empty()) << error;
            // The line's last ink, in its own band.
            int right = -1;
            for (int yy = std::max(0, expected.top - 3); yy <= std::min(page.height() - 1, expected.bottom + 3); ++yy)
                for (int x = page.width() - 1; x > right; --x)
                    if (page.ink(x, yy)) {
                        right = x;
                        break;
                    }
            const int length = expected.right - expected.left;
            ASSERT_GT(length, 1500) << run.label;
            EXPECT_NEAR(right, expected.right, 0.003 * length + 2) << run.label;
            ends[pi][li] = right;
            lengths[li] = length;
        }
    }
    // And so where the other printers end it.
    for (std::size_t li = 0; li < std::size(measuredLines); ++li)
        for (std::size_t pi = 1; pi < printers.size(); ++pi)
            if (ends[0][li] >= 0 && ends[pi][li] >= 0) {
                EXPECT_NEAR(ends[pi][li], ends[0][li], 0.003 * lengths[li] + 2)
                    << measuredLines[li].font << ": " << printers[pi].profile << " against " << printers[0].profile;
            }
}

} // namespace
