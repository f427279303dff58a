// The README's sample job, played by the job tool's runner on its PCL XL
// printer: the file it writes is a whole PCL XL job the checker accepts,
// its text in a downloaded font (bitmap or TrueType).

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ZephrinSampleJob : public ::testing::Test {
protected:
    drvtest::pclxl::Report play(const std::string& text)
    {
        jobtext::JobEnvironment environment(folder / "state");
        EXPECT_EQ(environment.error(), "");
        jobtext::JobOptions options;
        options.outputPath = folder / "sample-job.prn";
        options.baseDirectory = std::string(DRV_SOURCE_DIR) + "/tools/qvjob";
        const jobtext::JobResult result = environment.run(text, options);
        EXPECT_EQ(result.failure, "");
        const std::string bytes = readFile(options.outputPath);
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(data));
        return drvtest::pclxl::checkPclXl(data);
    }
    /// The job played, then read by the PCL XL interpreter at renderDpi;
    /// the interpreter must not complain.
    std::vector<drvtest::GreyPage> rendered(const std::string& text, const std::string& stem)
    {
        (void)play(text);
        auto r = drvtest::PageInterpreter::render(drvtest::PageInterpreter::Language::pclXl,
                                                  folder / "sample-job.prn", renderDpi, "pclxl-job." + stem);
        EXPECT_EQ(r.error, "");
        EXPECT_TRUE(r.complaints.empty()) << r.output;
        return std::move(r.pages);
    }
    /// Job coordinates (600 dpi from the Letter printable corner, 1/4 inch
    /// in) as rendered pixels.
    static drvtest::PixelBox pixels(int left, int top, int right, int bottom)
    {
        const auto px = [](int dots) { return (dots + 150) * renderDpi / 600; };
        return {px(left), px(top), px(right), px(bottom)};
    }
    static constexpr int renderDpi = 50;
    static std::string sampleJob()
    {
        return readFile(std::string(DRV_SOURCE_DIR) + "/tools/qvjob/sample.job");
    }

    drvtest::TempDir folder{"xlsample"};
};

TEST_F(ZephrinSampleJob, TheReadmeSampleJobIsAWholePclXlJob)
{
    const std::string text = sampleJob();
    ASSERT_FALSE(text.empty());
    const drvtest::pclxl::Report report = play(text);
    EXPECT_EQ(report.pages, 2);
    EXPECT_EQ(report.protocolClass, 2);
    // "font bitmap 12": a bitmap font in DejaVu Sans with a character for
    // each distinct code of "Sample job" (the space a blank one), then the
    // text itself.
    ASSERT_FALSE(report.fonts.empty()) << report.dump;
    for (const auto& font : report.fonts) {
        EXPECT_EQ(font.name, report.fonts[0].name);
        EXPECT_EQ(font.scaling, 254);
    }
    // Width and height of each character's bitmap: 12 points at the
    // profile's 600 dpi, 100 pixels per em.
    const std::map<char, std::pair<int, int>> glyphSizes = {
        {'S', {51, 76}}, {'a', {46, 58}}, {'m', {79, 57}}, {'p', {49, 78}}, {'l', {9, 76}},
        {'e', {51, 58}}, {'j', {20, 97}}, {'o', {50, 58}}, {'b', {49, 77}},
    };
    std::string codes;
    for (const auto& glyph : report.fonts.back().chars) {
        codes.push_back(static_cast<char>(glyph.code));
        const drvtest::pclxl::CharInfo c = drvtest::pclxl::parseChar(glyph);
        ASSERT_TRUE(c.valid && c.bitmap) << "code " << glyph.code;
        const bool blank = std::all_of(c.data.begin(), c.data.end(), [](std::uint8_t b) { return b == 0; });
        EXPECT_EQ(blank, glyph.code == ' ');
        if (blank)
            continue;
        const auto size = glyphSizes.find(static_cast<char>(glyph.code));
        ASSERT_NE(size, glyphSizes.end()) << "code " << glyph.code;
        EXPECT_EQ(c.width, size->second.first) << static_cast<char>(glyph.code);
        EXPECT_EQ(c.height, size->second.second) << static_cast<char>(glyph.code);
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, " Sabejlmop");
    EXPECT_NE(report.dump.find("TextData ubyte_array[10] \"Sample job\""), std::string::npos) << report.dump;
    EXPECT_NE(report.dump.find("\nText\n"), std::string::npos);
}

// A watermark on the first page prints in the printer's font its
// definition names, which the printer turns: nothing is downloaded for it.
TEST_F(ZephrinSampleJob, AWatermarkPrintsInThePrintersFontItNames)
{
    std::string text = sampleJob();
    const std::size_t at = text.find("printer mono-pclxl\n");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 19, "set 364/379/382 1 ; set 364/379/381 0 ; set 364/379/383 \"W\"\n"
                         "set 366/378/380/384 \"W\" ; set 366/378/380/385 \"DRAFT\" ; "
                         "set 366/378/380/386 \"Arial\" ; set 366/378/380/388 1 ; "
                         "set 366/378/380/390 48 ; set 366/378/380/393 4 ; set 366/378/380/394 45\n");
    const drvtest::pclxl::Report report = play(text);
    EXPECT_EQ(report.pages, 2);
    const std::size_t draft = report.dump.find("TextData ubyte_array[5] \"DRAFT\"");
    ASSERT_NE(draft, std::string::npos) << report.dump;
    const std::size_t font = report.dump.rfind("FontName ubyte_array[16] \"Arial         Bd\"", draft);
    const std::size_t turn = report.dump.rfind("PageAngle sint16 45", draft);
    EXPECT_NE(font, std::string::npos) << report.dump;
    EXPECT_NE(turn, std::string::npos) << report.dump;
    EXPECT_EQ(report.dump.find("TextData ubyte_array[5] \"DRAFT\"", draft + 1), std::string::npos)
        << "the first page only";
    std::set<std::uint16_t> codes;
    for (const auto& f : report.fonts) {
        EXPECT_EQ(f.scaling, 254);
        for (const auto& glyph : f.chars)
            codes.insert(glyph.code);
    }
    EXPECT_FALSE(codes.count('D')) << "nothing of the watermark downloaded";
}

// The same job with its text in DejaVu Sans: a TrueType download.
TEST_F(ZephrinSampleJob, TheSampleJobInATrueTypeFont)
{
    const char* dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(dejaVu).good())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    std::string text = sampleJob();
    const std::size_t at = text.find("font bitmap 12");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, std::string("font ttf ") + dejaVu + " 12");
    const drvtest::pclxl::Report report = play(text);
    EXPECT_EQ(report.pages, 2);
    // The profile keeps the default printer-memory budget, smaller than one
    // download's estimate: the characters still do not evict the font they go to.
    ASSERT_EQ(report.fonts.size(), 1u) << report.dump;
    for (const auto& font : report.fonts) {
        EXPECT_EQ(font.name, report.fonts[0].name);
        EXPECT_EQ(font.scaling, 1);
        EXPECT_EQ(font.numChars, 0xFF - 0x20 + 1) << "the 8-bit codes the font maps, from the space on";
    }
    EXPECT_EQ(report.fonts.back().chars.size(), 11u) << "glyph 0 and the 10 characters of \"Sample job\"";
    EXPECT_NE(report.dump.find("\nText\n"), std::string::npos);
}

// A TrueType download goes out once and stays while the job runs: a page
// of 100 lines in one font has one font header and removes it at the end.
TEST_F(ZephrinSampleJob, OneFontHeaderForAHundredLinesOfTrueTypeText)
{
    const char* dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(dejaVu).good())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    std::string text = "printer mono-pclxl\ndocument \"Lines\"\npage\n";
    text += std::string("font ttf ") + dejaVu + " 6\n";
    for (int i = 0; i < 100; ++i)
        text += "text enc 1 at 300 " + std::to_string(100 + i * 60) + " \"Line " + std::to_string(i) + " of text\"\n";
    text += "endpage\nenddocument\n";
    const drvtest::pclxl::Report report = play(text);
    const auto count = [&](const std::string& op) {
        std::size_t n = 0;
        for (std::size_t at = report.dump.find(op); at != std::string::npos; at = report.dump.find(op, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("\nBeginFontHeader\n"), 1u);
    EXPECT_EQ(count("\nRemoveFont\n"), 1u);
    EXPECT_EQ(count("\nText\n"), 100u);
}

// Pages read back by the interpreter.

// The printer resets its graphic state at each page: a page whose first
// shape is an unfilled frame must not be painted with its default brush,
// and each page keeps its printable origin.
TEST_F(ZephrinSampleJob, EveryPageOfUnfilledFramesPrintsItsFrame)
{
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    std::string text = "printer mono-pclxl\ndocument \"Frames\"\n";
    for (int i = 0; i < 4; ++i)
        text += "page ; pen 24 rgb 0 0 0 ; nobrush ; rect 600 600 3000 3000 ; endpage\n";
    text += "enddocument\n";
    const auto pages = rendered(text, "frames");
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_TRUE(pages[i].hasInkIn(pixels(580, 1700, 620, 1900))) << "left edge";
        EXPECT_TRUE(pages[i].hasInkIn(pixels(1700, 2980, 1900, 3020))) << "bottom edge";
        EXPECT_FALSE(pages[i].hasInkIn(pixels(700, 700, 2900, 2900))) << "inside";
        EXPECT_EQ(pages[i].inkOutside({pixels(560, 560, 3040, 3040)}), 0u);
    }
}

// Glyphs are filled: text prints with a brush and without one.
TEST_F(ZephrinSampleJob, TextPrintsWithAndWithoutABrush)
{
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    const auto pages = rendered("printer mono-pclxl\ndocument \"Text\"\npage\n"
                                "font resident \"Courier\" 24\n"
                                "brush rgb 0 0 0 ; text enc 1 at 300 600 \"With a brush\"\n"
                                "nobrush ; text enc 1 at 300 1500 \"Without a brush\"\n"
                                "endpage\nenddocument\n",
                                "text-brush");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].hasInkIn(pixels(300, 400, 2400, 650)));
    EXPECT_TRUE(pages[0].hasInkIn(pixels(300, 1300, 2400, 1550)));
}

// The README sample: page 1's polyline is a line, not a filled triangle;
// page 2's closed path is closed.
TEST_F(ZephrinSampleJob, TheSampleJobsLinesAndClosedPathPrint)
{
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    const auto pages = rendered(sampleJob(), "sample");
    ASSERT_EQ(pages.size(), 2u);
    // polyline 300 1200 1200 1500 2100 1200: its middle above the vertex.
    EXPECT_TRUE(pages[0].hasInkIn(pixels(1150, 1450, 1250, 1550)));
    EXPECT_FALSE(pages[0].hasInkIn(pixels(1100, 1250, 1300, 1400))) << "the open figure was filled";
    // The same polyline closed: its closing side from 300 2400 to 2100 2400.
    EXPECT_TRUE(pages[1].hasInkIn(pixels(1100, 2360, 1300, 2440))) << "the closed path printed open";
}

} // namespace
