// The README's sample job on the colour PCL 5e profile, played through the
// stand-in rendering module and the driver server: the printer's file is a
// PJL-framed PCL 5e job the checker accepts, with its two pages and its
// text in a downloaded bitmap font.

#include "JobRunner.h"
#include "Pcl5eChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string ESC = "\x1b";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays `text` in a state folder of `folder` and gives the printer's file
// and the checker's report of it, which must accept it with `pages` pages.
void playChecked(const std::string& text, const drvtest::TempDir& folder, const std::string& baseDirectory,
                 int pages, std::string& bytes, drvtest::pcl5e::Report& report)
{
    jobtext::JobEnvironment environment(folder.path() + "/state");
    ASSERT_EQ(environment.error(), "");
    jobtext::JobOptions options;
    options.outputPath = folder.path() + "/job.prn";
    options.baseDirectory = baseDirectory;
    const jobtext::JobResult result = environment.run(text, options);
    ASSERT_EQ(result.failure, "");

    bytes = readFile(options.outputPath);
    report = drvtest::pcl5e::checkPcl5e(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.pages, pages);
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
    std::string bytes;
    drvtest::pcl5e::Report report;
    playChecked(text, folder, directory, 2, bytes, report);
    if (HasFatalFailure())
        return;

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

TEST(Pcl5eSampleJob, EachFontOfAJobIsDownloadedOnceWhileThePrintersMemoryHoldsThem)
{
    const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/";
    const std::vector<std::string> faces = {"DejaVuSans-ExtraLight.ttf", "DejaVuSerif-Bold.ttf",
                                            "DejaVuSansMono-Bold.ttf"};
    for (const std::string& face : faces)
        if (!std::ifstream(dejaVu + face))
            GTEST_SKIP() << "fonts-dejavu is not installed";
    // Four pages of three TrueType faces and a bitmap font, sizes changing.
    std::string text = "printer colour-pcl5e\ndocument \"Fonts\"\n";
    for (int page = 0; page < 4; ++page) {
        text += "page\n";
        for (std::size_t i = 0; i < faces.size(); ++i)
            text += "font ttf " + dejaVu + faces[i] + " " + std::to_string(24 + 12 * (page % 2)) +
                    "\ntext enc 16 at 300 " + std::to_string(600 + 600 * i) + " \"Hamburg " +
                    std::to_string(page) + "\"\n";
        text += "font bitmap 24\ntext enc 1 at 300 2600 \"Bitmap\"\nendpage\n";
    }
    text += "enddocument\n";

    drvtest::TempDir folder{"pcl5e-fonts"};
    std::string bytes;
    drvtest::pcl5e::Report report;
    playChecked(text, folder, {}, 4, bytes, report);
    if (HasFatalFailure())
        return;
    std::size_t headers = 0;
    for (std::size_t at = bytes.find(ESC + ")s"); at != std::string::npos; at = bytes.find(ESC + ")s", at + 1))
        ++headers;
    EXPECT_EQ(headers, 4u) << "three faces and a bitmap font, each once";
    // Deletions (ESC *c <id> d 2F) come only at the end of the document.
    std::size_t firstDeletion = std::string::npos;
    for (std::size_t at = bytes.find(ESC + "*c"); at != std::string::npos && firstDeletion == std::string::npos;
         at = bytes.find(ESC + "*c", at + 1)) {
        std::size_t end = at + 3;
        while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])))
            ++end;
        if (end > at + 3 && bytes.compare(end, 3, "d2F") == 0)
            firstDeletion = at;
    }
    ASSERT_NE(firstDeletion, std::string::npos);
    EXPECT_GT(firstDeletion, bytes.rfind(ESC + "*c", bytes.rfind(ESC + ")s"))) << "no font is deleted before the last header";
    EXPECT_EQ(bytes.find("\f", firstDeletion), std::string::npos) << "nor before the last page";
}
