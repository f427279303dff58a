// Job texts written in UTF-8 print the letters typed, on every printer:
// each job is played to the PCL XL, PCL 5e and PostScript printers, the
// output rendered by the printer's side (gpcl6, gs), and every text line
// read back letter by letter against FreeType's drawing of it.

#include "JobRunner.h"
#include "LetterCheck.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

constexpr int letterDpi = 150;
constexpr int letterOrigin = 150; // Letter paper's printable area, at 600 dpi

using drvtest::Printer;
using drvtest::printers;

struct Utf8Job {
    const char* name;
    const char* text;
};

void PrintTo(const Utf8Job& job, std::ostream* os)
{
    *os << job.name;
}

const Utf8Job utf8Jobs[] = {
    // Latin, Greek and Cyrillic letters and the euro in one Unicode face.
    {"unicode",
     "document \"letters\"\npage\n"
     "font ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 24\n"
     "text enc 16 at 300 600 \"Grüße été œ € Ελληνικά Русский\"\n"
     "font ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 10.5\n"
     "text enc 16 at 300 1200 \"Grüße Ελληνικά Русский\"\n"
     "endpage\nenddocument\n"},
    // Each line converted into its code page on its way to the TrueType
    // face; a byte escape gives the code page's own letter (0xC4 is 'Д'
    // in 1251, 0xD3 'Σ' in 1253, 0x9C 'ś' in 1250).
    {"code-pages",
     "document \"letters\"\npage\n"
     "font ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 24\n"
     "text enc 14 at 300 600 \"Русский \\xC4\"\n"
     "text enc 7 at 300 1200 \"Ελληνικά \\xD3\"\n"
     "text enc 5 at 300 1800 \"Łódź \\x9C\"\n"
     "endpage\nenddocument\n"},
    // The bitmap font's Windows ANSI characters between 0x80 and 0x9F.
    {"bitmap-ansi",
     "document \"letters\"\npage\n"
     "font bitmap 24\n"
     "text enc 1 at 300 600 \"€ œ Œ Š š Ž ž Ÿ ‘’ “” – —\"\n"
     "endpage\nenddocument\n"},
};

class Utf8Text : public ::testing::TestWithParam<Utf8Job> {
protected:
    static void SetUpTestSuite() { jobs_.open("utf8-text-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment Utf8Text::jobs_;

TEST_P(Utf8Text, PrintsTheLettersTyped)
{
    const Utf8Job& job = GetParam();
    ASSERT_TRUE(jobs_.get() && jobs_.get()->error().empty());
    const drvtest::JobLetters letters = drvtest::lettersOfJob(job.text, ".", letterDpi, letterOrigin);
    ASSERT_TRUE(letters.skipped.empty()) << letters.skipped.front();
    ASSERT_EQ(letters.pages.size(), 1u);
    drvtest::TempDir out("utf8-text");
    int printed = 0;
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.profile);
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            continue;
        }
        jobtext::JobOptions options;
        options.outputPath = out / (std::string(p.profile) + ".prn");
        options.printer = p.profile;
        const jobtext::JobResult result = jobs_.get()->run(job.text, options);
        ASSERT_TRUE(result.failure.ok()) << result.failure;
        PageInterpreter::Rendering r = PageInterpreter::render(p.language, options.outputPath, letterDpi);
        ASSERT_TRUE(r.error.empty()) << r.error;
        ASSERT_EQ(r.pages.size(), 1u);
        for (const drvtest::LetterRun& run : letters.pages[0]) {
            const drvtest::LetterVerdict v = drvtest::checkLetters(r.pages[0], run);
            EXPECT_TRUE(v.error.empty()) << run.label << ": " << v.error;
            EXPECT_GT(v.glyphs, 0) << run.label;
            EXPECT_EQ(v.wrong, 0) << run.label << "\n" << v.report;
        }
        ++printed;
    }
    if (printed == 0)
        GTEST_SKIP() << "no interpreter";
}

INSTANTIATE_TEST_SUITE_P(Jobs, Utf8Text, ::testing::ValuesIn(utf8Jobs),
                         [](const ::testing::TestParamInfo<Utf8Job>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
