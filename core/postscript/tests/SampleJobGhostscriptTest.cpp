// The README's sample job played on the PostScript printer profile: the
// output keeps the document structure and Ghostscript runs it cleanly. Its
// "font bitmap" text goes as a Type 3 font; a second run draws the text in
// DejaVu Sans.

#include "DscChecker.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "PsTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// The sample job text, each line passed through `edit`.
std::string sampleJob(const std::function<std::string(const std::string&)>& edit)
{
    std::ifstream in(std::string(DRV_SOURCE_DIR) + "/tools/qvjob/sample.job");
    std::ostringstream text;
    std::string line;
    while (std::getline(in, line))
        text << edit(line) << "\n";
    return text.str();
}

// The PostScript the job text prints, or empty with a failure.
std::string play(const std::string& text)
{
    drvtest::TempDir dir("samplejob");
    jobtext::JobEnvironment environment(dir / "state");
    EXPECT_TRUE(environment.error().empty()) << environment.error();
    jobtext::JobOptions options;
    options.outputPath = dir / "sample.prn";
    options.baseDirectory = std::string(DRV_SOURCE_DIR) + "/tools/qvjob";
    const jobtext::JobResult result = environment.run(text, options);
    EXPECT_TRUE(result.failure.ok()) << result.failure;
    return pstest::postScriptOf(drvtest::decodeTbcp(pstest::readFile(options.outputPath)));
}

void expectSoundJob(const std::string& ps)
{
    ASSERT_NE(ps.find("%!PS-Adobe-3.0"), std::string::npos);
    const drvtest::DscReport report = drvtest::checkDsc(ps);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_EQ(report.pages, 2);
    const pstest::GsRun run = pstest::runGs(ps, "-sDEVICE=nullpage");
    EXPECT_TRUE(pstest::runsClean(run));
    EXPECT_EQ((run.out + run.err).find("Substituting font"), std::string::npos);
}

TEST(PostScriptSampleJob, PassesTheDscCheckerAndGhostscript)
{
    PS_REQUIRE_GS();
    const std::string ps = play(sampleJob([](const std::string& line) {
        return line.rfind("printer ", 0) == 0 ? std::string("printer postscript") : line;
    }));
    expectSoundJob(ps);
    // One Type 3 font with a character image per distinct code of the text,
    // selected before the text is shown.
    const std::size_t font = ps.find("DefineNewFont /F000000");
    ASSERT_NE(font, std::string::npos) << ps;
    std::size_t images = 0;
    for (std::size_t at = ps.find("] AddImg", font); at != std::string::npos;
         at = ps.find("] AddImg", at + 1))
        ++images;
    EXPECT_EQ(images, 10u);
    const std::size_t selected = ps.find("/F000000 DF", font);
    ASSERT_NE(selected, std::string::npos);
    EXPECT_NE(ps.find("<53616D706C65206A6F62>", selected), std::string::npos) << "the text is shown";
}

// Page 1's polyline is a line, not a grey triangle; page 2's path, ended
// with "close", has its closing side.
TEST(PostScriptSampleJob, OpenFiguresAreLinesAndClosedPathsClose)
{
    PS_REQUIRE_GS();
    const std::string ps = play(sampleJob([](const std::string& line) {
        return line.rfind("printer ", 0) == 0 ? std::string("printer postscript") : line;
    }));
    drvtest::TempDir dir("samplepages");
    const std::string file = dir / "sample.ps";
    std::ofstream(file, std::ios::binary) << ps;
    constexpr int dpi = 50;
    const auto rendered = drvtest::PageInterpreter::render(drvtest::PageInterpreter::Language::postScript, file, dpi);
    ASSERT_TRUE(rendered.error.empty()) << rendered.error;
    ASSERT_EQ(rendered.pages.size(), 2u);
    // Job dots from the printable area's corner, 1/4 inch into Letter.
    const auto px = [](int dots) { return (dots + 150) * dpi / 600; };
    const auto inkNear = [&](const drvtest::GreyPage& page, int x, int y) {
        return page.hasInkIn({px(x) - 1, px(y) - 1, px(x) + 2, px(y) + 2});
    };
    const drvtest::GreyPage& first = rendered.pages[0];
    EXPECT_TRUE(inkNear(first, 750, 1350)) << "the polyline's first side";
    EXPECT_GT(first.at(px(1200), px(1300)), 200) << "inside the polyline's bend: nothing filled";
    const drvtest::GreyPage& second = rendered.pages[1];
    EXPECT_TRUE(inkNear(second, 1200, 1500 + 1200)) << "the path's own bend";
    EXPECT_TRUE(inkNear(second, 1200, 2400)) << "the side closing the path";
}

TEST(PostScriptSampleJob, WithATrueTypeFontItsTextIsSentAsType42)
{
    PS_REQUIRE_GS();
    const char* dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(dejaVu))
        GTEST_SKIP() << dejaVu << " is missing";
    const std::string ps = play(sampleJob([dejaVu](const std::string& line) {
        if (line.rfind("printer ", 0) == 0)
            return std::string("printer postscript\nset 364/570 0");
        if (line.find("font bitmap") != std::string::npos)
            return "  font ttf \"" + std::string(dejaVu) + "\" 12";
        if (line.find("text enc 1 ") != std::string::npos)
            return std::string("  text enc 16 at 300 2000 \"Sample job\"");
        return line;
    }));
    expectSoundJob(ps);
    EXPECT_NE(ps.find("t42newfontname t42mF"), std::string::npos);
    EXPECT_NE(ps.find("exch putinterval"), std::string::npos);
    EXPECT_NE(ps.find("<53616D706C65206A6F62>"), std::string::npos) << "the text is shown";
}

// Accented DejaVu Sans text printed by PostScript in its outline modes
// (Type 42, Type 1) lands in the same glyph cells as on the PCL XL printer.
TEST(PostScriptSampleJob, DejaVuTextMatchesThePclXlPage)
{
    PS_REQUIRE_GS();
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    const char* dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(dejaVu))
        GTEST_SKIP() << dejaVu << " is missing";
    const std::string body = std::string("document \"DejaVu\"\npage\n  font ttf ") + dejaVu +
                             " 24\n  text enc 3 at 300 600 \"Caf\\xE9 \\xE0 \\xFC \\xC9t\\xE9 na\\xEFve\"\n  font ttf " +
                             dejaVu + " 48\n  text enc 3 at 300 1500 \"\\xC5ngstr\\xF6m \\xE7a\"\nendpage\nenddocument\n";
    drvtest::TempDir dir("dejavupages");
    const auto render = [&](const std::string& printer, const std::string& settings,
                            drvtest::PageInterpreter::Language language) {
        jobtext::JobEnvironment environment(dir / ("state-" + printer + settings.substr(0, 1)));
        jobtext::JobOptions options;
        options.outputPath = dir / "out.prn";
        const jobtext::JobResult result = environment.run("printer " + printer + "\n" + settings + body, options);
        EXPECT_TRUE(result.failure.ok()) << result.failure;
        return drvtest::PageInterpreter::render(language, options.outputPath, 50);
    };
    const auto xl = render("mono-pclxl", "", drvtest::PageInterpreter::Language::pclXl);
    ASSERT_TRUE(xl.error.empty()) << xl.error;
    ASSERT_EQ(xl.pages.size(), 1u);
    EXPECT_TRUE(xl.complaints.empty()) << xl.output;
    for (const char* mode : {"set 364/570 0\n", "set 364/570 1\n"}) {
        SCOPED_TRACE(mode);
        const auto ps = render("postscript", mode, drvtest::PageInterpreter::Language::postScript);
        ASSERT_TRUE(ps.error.empty()) << ps.error;
        ASSERT_EQ(ps.pages.size(), 1u);
        EXPECT_TRUE(ps.complaints.empty()) << ps.output;
        EXPECT_GT(ps.pages[0].inkFraction(), 0.004) << "the text prints";
        EXPECT_LT(drvtest::GreyPage::inkDifference(ps.pages[0], xl.pages[0]), 0.01);
    }
}

} // namespace
