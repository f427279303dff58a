// The README's sample job on the colour PCL 5e profile, played through the
// stand-in rendering module and the driver server: the printer's file is a
// PJL-framed PCL 5e job the checker accepts, with its two pages and its
// text in a downloaded bitmap font.

#include "JobRunner.h"
#include "Pcl5eChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string ESC = "\x1b";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Pcl5eSampleJob, TheReadmeSampleJobOnThePcl5eProfilePassesTheChecker)
{
    const std::string directory = std::string(DRV_SOURCE_DIR) + "/tools/qvjob";
    std::string text = readFile(directory + "/sample.job");
    const std::string printer = "printer mono-pclxl";
    const std::size_t at = text.find(printer);
    ASSERT_NE(at, std::string::npos) << "the sample job names its printer";
    text.replace(at, printer.size(), "printer colour-pcl5e");

    drvtest::TempDir folder{"pcl5e-sample"};
    renderer::JobEnvironment environment(folder.path() + "/state");
    ASSERT_EQ(environment.error(), "");
    renderer::JobOptions options;
    options.outputPath = folder.path() + "/sample-job.prn";
    options.baseDirectory = directory;
    const renderer::JobResult result = environment.run(text, options);
    ASSERT_EQ(result.refusal, "");
    EXPECT_EQ(result.firstError, 0) << "line " << result.errorLine;

    const std::string bytes = readFile(options.outputPath);
    const auto report = drvtest::pcl5e::checkPcl5e(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.pages, 2);

    // "font bitmap 12": a bitmap soft font holding the ten distinct codes of
    // "Sample job", selected by its id, then the characters in order.
    ASSERT_FALSE(report.fonts.empty()) << report.dump;
    for (const auto& font : report.fonts)
        EXPECT_EQ(font.format, 20) << "a bitmap font header at its resolution";
    const drvtest::pcl5e::SoftFont& font = report.fonts.back();
    EXPECT_EQ(font.characters, 10);
    const std::string selection = ESC + "(" + std::to_string(font.id) + "X";
    std::size_t next = bytes.find(selection);
    ASSERT_NE(next, std::string::npos) << report.dump;
    // Each character follows the cursor move that places it.
    for (const char c : std::string("Sample job")) {
        next = std::min(bytes.find(std::string("X") + c, next), bytes.find(std::string("Y") + c, next));
        ASSERT_NE(next, std::string::npos) << "character " << c << ": " << report.dump;
    }
}
