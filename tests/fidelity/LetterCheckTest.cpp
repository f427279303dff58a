// The letter check tells a wrong or missing letter on a page that real
// interpreters printed, and forgives what rasterizers do differently.

#include "JobRunner.h"
#include "LetterCheck.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

constexpr int dpi = 150;
constexpr int letterOrigin = 150; // Letter's printable area, in job units

// Each printer prints at its own resolution.
int printerDpi(Language language)
{
    return language == Language::pcl5e ? 300 : 600;
}

const std::string job = "document \"Letters\"\n"
                        "page\n"
                        "  font ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf 30\n"
                        "  text enc 16 at 300 600 \"Hamburgefonstiv 0123\"\n"
                        "  font bitmap 24\n"
                        "  text enc 1 at 300 1500 \"Quick brown 4567\"\n"
                        "  font ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 36\n"
                        "  text enc 16 at 300 2400 \"Hambu gefonstiv\"\n"
                        "endpage\n"
                        "enddocument\n";

// Prints a one-page job on the language's printer and reads its page back.
void printOnePage(Language language, const std::string& job, drvtest::GreyPage& page)
{
    const std::string state = drvtest::makeUnmanagedTempDir("letters-state");
    drvtest::TempDir out("letters");
    {
        jobtext::JobEnvironment environment(state);
        ASSERT_TRUE(environment.error().empty()) << environment.error();
        jobtext::JobOptions options;
        options.outputPath = out / "job.prn";
        const char* profile = language == Language::pclXl  ? "mono-pclxl"
                              : language == Language::pcl5e ? "colour-pcl5e"
                                                            : "postscript";
        const jobtext::JobResult played = environment.run(
            "printer " + std::string(profile) + "\n" + job, options);
        ASSERT_TRUE(played.failure.ok()) << played.failure;
        PageInterpreter::Rendering r = PageInterpreter::render(language, options.outputPath, dpi);
        ASSERT_EQ(r.pages.size(), 1u) << r.error << r.output;
        page = std::move(r.pages[0]);
    }
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
}

class LetterCheck : public ::testing::TestWithParam<Language> {};

TEST_P(LetterCheck, TellsAWrongOrMissingLetter)
{
    const Language language = GetParam();
    DRV_REQUIRE_INTERPRETER(language);
    drvtest::GreyPage page;
    ASSERT_NO_FATAL_FAILURE(printOnePage(language, job, page));

    drvtest::JobLetters letters = drvtest::lettersOfJob(job, "", dpi, letterOrigin, printerDpi(language));
    ASSERT_EQ(letters.pages.size(), 1u);
    ASSERT_EQ(letters.pages[0].size(), 3u);
    const drvtest::LetterRun serif = letters.pages[0][0], bitmap = letters.pages[0][1], gap = letters.pages[0][2];
    for (const drvtest::LetterRun& run : {serif, bitmap}) {
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, run);
        EXPECT_TRUE(v.error.empty()) << v.error;
        EXPECT_GE(v.glyphs, 12);
        EXPECT_EQ(v.wrong, 0) << v.report;
    }

    // One letter swapped in what the check expects: the glyph at that place fails.
    struct Swap {
        const drvtest::LetterRun* run;
        std::size_t at;
        char letter;
    };
    const std::array<Swap, 8> swaps = {{{&serif, 1, 'o'},   // a
                                        {&serif, 6, 'c'},   // g
                                        {&serif, 7, 'c'},   // e
                                        {&serif, 10, 'h'},  // n
                                        {&serif, 17, '7'},  // 1
                                        {&serif, 4, 'n'},   // u
                                        {&bitmap, 3, 'e'},  // c
                                        {&bitmap, 13, '9'}}}; // 5
    for (const Swap& s : swaps) {
        drvtest::LetterRun wrong = *s.run;
        const char before = static_cast<char>(wrong.codes.at(s.at));
        wrong.codes[s.at] = static_cast<unsigned char>(s.letter);
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, wrong);
        EXPECT_GE(v.wrong, 1) << "'" << before << "' read as '" << s.letter << "' at " << s.at;
        EXPECT_NE(v.report.find("glyph " + std::to_string(s.at + 1) + " "), std::string::npos) << v.report;
    }

    // The page lacks a letter the check expects.
    drvtest::LetterRun missing = gap;
    missing.codes[5] = 'r';
    const drvtest::LetterVerdict v = drvtest::checkLetters(page, missing);
    EXPECT_GE(v.wrong, 1);
    EXPECT_NE(v.report.find("glyph 6 ('r')"), std::string::npos) << v.report;
}

// A printer's rasterizer may draw a stroke of a few pixels two pixels
// wider on one side (seen on a turned page's bitmap 'F'): the letters still
// read right, while a swapped or missing letter still fails.
TEST_P(LetterCheck, ForgivesStrokesDrawnWiderButNotAWrongLetter)
{
    const Language language = GetParam();
    DRV_REQUIRE_INTERPRETER(language);
    drvtest::GreyPage printed;
    ASSERT_NO_FATAL_FAILURE(printOnePage(language, job, printed));
    drvtest::GreyPage page = printed;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x + 2 < page.width(); ++x)
            if (printed.ink(x, y)) {
                page.set(x + 1, y, 0);
                page.set(x + 2, y, 0);
            }

    drvtest::JobLetters letters = drvtest::lettersOfJob(job, "", dpi, letterOrigin, printerDpi(language));
    ASSERT_EQ(letters.pages.size(), 1u);
    ASSERT_EQ(letters.pages[0].size(), 3u);
    const drvtest::LetterRun serif = letters.pages[0][0], bitmap = letters.pages[0][1], gap = letters.pages[0][2];
    for (const drvtest::LetterRun& run : {serif, bitmap}) {
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, run);
        EXPECT_EQ(v.wrong, 0) << v.report;
    }
    struct Swap {
        const drvtest::LetterRun* run;
        std::size_t at;
        char letter;
    };
    for (const Swap& s : {Swap{&serif, 7, 'c'}, Swap{&serif, 10, 'h'}, Swap{&serif, 9, 'a'}, Swap{&bitmap, 3, 'e'},
                          Swap{&bitmap, 7, 'h'}, Swap{&bitmap, 14, '8'}}) {
        drvtest::LetterRun wrong = *s.run;
        const char before = static_cast<char>(wrong.codes.at(s.at));
        wrong.codes[s.at] = static_cast<unsigned char>(s.letter);
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, wrong);
        EXPECT_GE(v.wrong, 1) << "'" << before << "' read as '" << s.letter << "' at " << s.at;
    }
    drvtest::LetterRun missing = gap;
    missing.codes[5] = 'r';
    EXPECT_GE(drvtest::checkLetters(page, missing).wrong, 1);
}

// A printer's Courier 'j' and 'f' are shaped unlike its stand-in's: only
// their ink is held, so a right one reads right and a missing one still fails.
TEST_P(LetterCheck, HoldsAResidentLetterOfAnotherShapeToItsInk)
{
    const Language language = GetParam();
    DRV_REQUIRE_INTERPRETER(language);
    if (drvtest::residentStandIn("Courier").empty())
        GTEST_SKIP() << "no metric-compatible Courier (fonts-liberation) is installed";
    const std::string courierJob = "document \"Courier\"\n"
                                   "page\n"
                                   "  font resident \"Courier\" 24\n"
                                   "  text enc 4 at 300 600 \"jojo jar j\"\n"
                                   "  font resident \"Courier\" 48\n"
                                   "  text enc 4 at 300 1500 \"9f off f\"\n"
                                   "endpage\n"
                                   "enddocument\n";
    drvtest::GreyPage page;
    ASSERT_NO_FATAL_FAILURE(printOnePage(language, courierJob, page));

    drvtest::JobLetters letters = drvtest::lettersOfJob(courierJob, "", dpi, letterOrigin, printerDpi(language));
    ASSERT_EQ(letters.pages.size(), 1u);
    ASSERT_EQ(letters.pages[0].size(), 2u);
    for (const drvtest::LetterRun& run : letters.pages[0]) {
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, run);
        EXPECT_TRUE(v.error.empty()) << v.error;
        EXPECT_GE(v.glyphs, 6);
        EXPECT_EQ(v.wrong, 0) << v.report;
    }

    // A 'j' and an 'f' where the page has a space.
    struct Gap {
        std::size_t run, at;
        char letter;
    };
    for (const Gap& g : {Gap{0, 4, 'j'}, Gap{1, 2, 'f'}}) {
        drvtest::LetterRun missing = letters.pages[0][g.run];
        missing.codes[g.at] = static_cast<unsigned char>(g.letter);
        const drvtest::LetterVerdict gap = drvtest::checkLetters(page, missing);
        EXPECT_GE(gap.wrong, 1);
        EXPECT_NE(gap.report.find("glyph " + std::to_string(g.at + 1) + " ('" + g.letter + "')"), std::string::npos)
            << gap.report;
    }
}

// One line of text held to the places its glyphs' advances give. The
// characters are the line's own; the job carries them in the encoding's
// bytes (code page 1252 for the code pages, Latin-1 for Unicode).
struct AdvanceLine {
    const char* name;
    const char* font; ///< under /usr/share/fonts/truetype/
    int points;
    int encoding;
    std::u16string text;
};

const AdvanceLine advanceLines[] = {
    // Word spaces: Liberation Serif's OS/2 range starts at '!'.
    {"Liberation Serif spaces", "liberation/LiberationSerif-Regular.ttf", 36, 16, u"a b c d e f"},
    {"Liberation Sans spaces", "liberation/LiberationSans-Regular.ttf", 36, 16, u"g h i j k"},
    {"Liberation Mono spaces", "liberation/LiberationMono-Regular.ttf", 36, 16, u"m n o p"},
    // Windows-1252 punctuation through code pages: the glyphs lie beyond
    // the font's 8-bit codes.
    {"DejaVu Sans punctuation, encoding 14", "dejavu/DejaVuSans.ttf", 28, 14,
     u"c\u2014d \u2018x\u2019 \u201Cy\u201D z"},
    {"DejaVu Serif punctuation, encoding 4", "dejavu/DejaVuSerif.ttf", 28, 4,
     u"a\u2013b\u2026c\u2022d\u2122e\u20ACf"},
    {"Liberation Serif punctuation, encoding 5", "liberation/LiberationSerif-Regular.ttf", 28, 5,
     u"\u201Cq\u201D \u2018r\u2019 s\u2014t\u2013u\u2026v\u2022w\u2122x\u20ACy"},
    {"Liberation Sans punctuation, encoding 12", "liberation/LiberationSans-Regular.ttf", 28, 12,
     u"\u2018r\u2019 s\u2014t\u2013u\u2026v\u2022w\u2122x\u20ACy z"},
};

// The line's text as the job writes it: UTF-8, which the job tool converts
// into the encoding's code page.
std::string jobBytes(const AdvanceLine& line)
{
    std::string out;
    for (const char16_t c : line.text)
        drvtest::appendUtf8(out, c);
    return out;
}

std::string advanceJob()
{
    std::string job = "document \"Advances\"\npage\n";
    int y = 400;
    for (const AdvanceLine& line : advanceLines) {
        job += "  font ttf /usr/share/fonts/truetype/" + std::string(line.font) + " " + std::to_string(line.points) +
               "\n  text enc " + std::to_string(line.encoding) + " at 300 " + std::to_string(y) + " \"" +
               jobBytes(line) + "\"\n";
        y += 700;
    }
    return job + "endpage\nenddocument\n";
}

// Each glyph stands where the advances of the glyphs before it, as FreeType
// draws them from the same file, put it; a line whose advances differ from
// the reference's fails at the glyph after the difference.
TEST_P(LetterCheck, PlacesEachGlyphWhereTheAdvancesBeforeItPutIt)
{
    const Language language = GetParam();
    DRV_REQUIRE_INTERPRETER(language);
    for (const AdvanceLine& line : advanceLines)
        if (!std::filesystem::exists("/usr/share/fonts/truetype/" + std::string(line.font)))
            GTEST_SKIP() << line.font << " is not installed (fonts-liberation, fonts-dejavu-core)";
    const std::string job = advanceJob();
    drvtest::GreyPage page;
    ASSERT_NO_FATAL_FAILURE(printOnePage(language, job, page));

    drvtest::JobLetters letters = drvtest::lettersOfJob(job, "", dpi, letterOrigin, printerDpi(language));
    ASSERT_EQ(letters.pages.size(), 1u);
    ASSERT_EQ(letters.pages[0].size(), std::size(advanceLines));
    std::vector<drvtest::LetterRun> runs;
    for (std::size_t i = 0; i < std::size(advanceLines); ++i) {
        const AdvanceLine& line = advanceLines[i];
        SCOPED_TRACE(line.name);
        drvtest::LetterRun run = letters.pages[0][i];
        // The reference draws the line's own characters.
        run.codes.assign(line.text.begin(), line.text.end());
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, run);
        EXPECT_TRUE(v.error.empty()) << v.error;
        EXPECT_GE(v.glyphs, static_cast<int>(std::count_if(line.text.begin(), line.text.end(),
                                                           [](char16_t c) { return c != u' '; })));
        EXPECT_EQ(v.wrong, 0) << v.report;
        runs.push_back(std::move(run));
    }

    // A reference whose advance differs from the page's: a space wider by
    // a space, an em dash measured as an en dash.
    struct Changed {
        std::size_t line, at;
        std::u16string with;
        std::size_t reported; ///< the glyph, counted from 1, that fails
    };
    const Changed changes[] = {{0, 1, u"  ", 4}, {3, 1, u"\u2013", 3}};
    for (const Changed& c : changes) {
        drvtest::LetterRun changed = runs[c.line];
        changed.codes.erase(changed.codes.begin() + static_cast<std::ptrdiff_t>(c.at));
        changed.codes.insert(changed.codes.begin() + static_cast<std::ptrdiff_t>(c.at), c.with.begin(), c.with.end());
        const drvtest::LetterVerdict v = drvtest::checkLetters(page, changed);
        EXPECT_GE(v.wrong, 1) << advanceLines[c.line].name;
        EXPECT_NE(v.report.find("glyph " + std::to_string(c.reported) + " "), std::string::npos) << v.report;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LetterCheck,
                         ::testing::Values(Language::pclXl, Language::pcl5e, Language::postScript),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(PageInterpreter::name(info.param));
                         });

} // namespace
