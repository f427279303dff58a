// The README's sample job, played by the job tool's runner on its PCL XL
// printer: the file it writes is a whole PCL XL job the checker accepts,
// its text in a downloaded font (bitmap or TrueType).

#include "JobRunner.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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
        renderer::JobEnvironment environment(folder / "state");
        EXPECT_EQ(environment.error(), "");
        renderer::JobOptions options;
        options.outputPath = folder / "sample-job.prn";
        options.baseDirectory = std::string(DRV_SOURCE_DIR) + "/tools/qvjob";
        const renderer::JobResult result = environment.run(text, options);
        EXPECT_EQ(result.refusal, "");
        EXPECT_EQ(result.firstError, 0) << "line " << result.errorLine;
        const std::string bytes = readFile(options.outputPath);
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(data));
        return drvtest::pclxl::checkPclXl(data);
    }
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
    // text itself. As with TrueType, the default memory budget makes the
    // header go twice.
    ASSERT_FALSE(report.fonts.empty()) << report.dump;
    for (const auto& font : report.fonts) {
        EXPECT_EQ(font.name, report.fonts[0].name);
        EXPECT_EQ(font.scaling, 254);
    }
    std::string codes;
    for (const auto& glyph : report.fonts.back().chars) {
        codes.push_back(static_cast<char>(glyph.code));
        const drvtest::pclxl::CharInfo c = drvtest::pclxl::parseChar(glyph);
        ASSERT_TRUE(c.valid && c.bitmap) << "code " << glyph.code;
        const bool blank = std::all_of(c.data.begin(), c.data.end(), [](std::uint8_t b) { return b == 0; });
        EXPECT_EQ(blank, glyph.code == ' ');
        if (blank)
            continue;
        EXPECT_GT(c.width, 0);
        // 12 points at the profile's 600 dpi: 100 pixels per em.
        EXPECT_GT(c.height, 100 / 3);
        EXPECT_LT(c.height, 100);
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, " Sabejlmop");
    EXPECT_NE(report.dump.find("TextData ubyte_array[10] \"Sample job\""), std::string::npos) << report.dump;
    EXPECT_NE(report.dump.find("\nText\n"), std::string::npos);
}

// A watermark on the first page is drawn in the same kind of bitmap font.
TEST_F(ZephrinSampleJob, AWatermarkPrintsInABitmapFont)
{
    std::string text = sampleJob();
    const std::size_t at = text.find("printer mono-pclxl\n");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 19, "set 364/379/382 1 ; set 364/379/381 0 ; set 364/379/383 \"W\"\n"
                         "set 366/378/380/384 \"W\" ; set 366/378/380/385 \"DRAFT\" ; "
                         "set 366/378/380/390 48 ; set 366/378/380/394 45\n");
    const drvtest::pclxl::Report report = play(text);
    EXPECT_EQ(report.pages, 2);
    const std::size_t draft = report.dump.find("TextData ubyte_array[5] \"DRAFT\"");
    ASSERT_NE(draft, std::string::npos) << report.dump;
    std::set<std::uint16_t> codes;
    for (const auto& font : report.fonts) {
        EXPECT_EQ(font.scaling, 254);
        for (const auto& glyph : font.chars)
            codes.insert(glyph.code);
    }
    for (const char c : std::string("DRAFT Sample job"))
        EXPECT_TRUE(codes.count(static_cast<std::uint8_t>(c))) << "character " << c;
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
    // download's estimate: the characters evict the header they follow, which
    // then goes again.
    ASSERT_FALSE(report.fonts.empty()) << report.dump;
    for (const auto& font : report.fonts) {
        EXPECT_EQ(font.name, report.fonts[0].name);
        EXPECT_EQ(font.scaling, 1);
        EXPECT_EQ(font.numChars, 0xFF - 0x20 + 1) << "the 8-bit codes the font maps, from the space on";
    }
    EXPECT_EQ(report.fonts.back().chars.size(), 11u) << "glyph 0 and the 10 characters of \"Sample job\"";
    EXPECT_NE(report.dump.find("\nText\n"), std::string::npos);
}

} // namespace
