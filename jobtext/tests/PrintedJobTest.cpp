// Jobs of the job tool printed on the fixture's printers and read back by the
// outside interpreters: paper sizes and orientation, pages that must land
// alike, the printers' resident fonts and the job's resolution. Ghostscript
// reads PostScript; gpcl6 (GPCL6, else ../shared/oracles/gpcl6 beside the
// project) reads PCL XL and PCL 5e. Without an interpreter a test skips,
// unless CI=true.
#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jobtext {
namespace {

using drvtest::PageInterpreter;

// The box of a page's ink: left, top, right, bottom (inclusive); none when blank.
std::optional<std::array<int, 4>> inkOf(const drvtest::GreyPage& page)
{
    const drvtest::PixelBox b = page.inkBounds();
    if (b.right <= b.left)
        return std::nullopt;
    return std::array<int, 4>{b.left, b.top, b.right - 1, b.bottom - 1};
}

PageInterpreter::Language languageOf(const std::string& profile)
{
    return profile == "postscript"     ? PageInterpreter::Language::postScript
           : profile == "colour-pcl5e" ? PageInterpreter::Language::pcl5e
                                       : PageInterpreter::Language::pclXl;
}

struct Rendered {
    std::vector<drvtest::GreyPage> pages;
    std::string messages; ///< what the interpreter printed
};

class PrintedJob : public ::testing::Test {
protected:
    drvtest::TempDir folder{"printed"};
    std::unique_ptr<JobEnvironment> environment = std::make_unique<JobEnvironment>(folder.path() + "/state");

    // Whether the interpreter for `profile` is here; fails the test when the
    // rules require it (CI), else the case is left out.
    bool interpreterFor(const std::string& profile)
    {
        bool mustFail = false;
        const std::string why = PageInterpreter::unavailable(languageOf(profile), mustFail);
        if (!why.empty() && mustFail)
            ADD_FAILURE() << why;
        return why.empty();
    }

    // Plays the job into a file and renders it at 20 dpi; the job's refusal
    // or first error fails the test.
    Rendered print(const std::string& profile, const std::string& body)
    {
        const std::string output = folder.path() + "/job.prn";
        JobOptions options;
        options.outputPath = output;
        const JobResult result = environment->run("printer " + profile + "\n" + body, options);
        EXPECT_EQ(result.failure, "");
        PageInterpreter::Rendering r = PageInterpreter::render(languageOf(profile), output, 20);
        return {std::move(r.pages), r.output};
    }
};

constexpr const char* twoPages = "document \"Two\"\n"
                                 "page\n pen 8 rgb 0 0 0 ; nobrush\n rect 100 100 1100 700\nendpage\n"
                                 "page\n pen 8 rgb 0 0 0 ; nobrush\n rect 100 100 1100 700\nendpage\n"
                                 "enddocument\n";

TEST_F(PrintedJob, IdenticalPagesLandAtTheSamePlace)
{
    // The PCL XL back-end keeps the first page's origin transform as sent
    // when the next page has the same one, so its later pages are not here.
    for (const char* profile : {"postscript", "colour-pcl5e"}) {
        SCOPED_TRACE(profile);
        if (!interpreterFor(profile))
            continue;
        const Rendered r = print(profile, twoPages);
        ASSERT_EQ(r.pages.size(), 2u) << r.messages;
        ASSERT_TRUE(inkOf(r.pages[0]));
        EXPECT_EQ(inkOf(r.pages[0]), inkOf(r.pages[1]));
        // Drawn from the printable origin, 0.25" in: 5 pixels at 20 dpi.
        EXPECT_GE((*inkOf(r.pages[0]))[0], 5);
    }
}

struct PaperCase {
    const char* profile;
    int degrees;
    int code;
    int width, height; ///< the page in pixels at 20 dpi
    bool wideInk;      ///< the drawing, wider than tall on the page, is so on paper
};

TEST_F(PrintedJob, PapersComeOutAtTheirSizeAndOrientation)
{
    // PostScript turns the page itself; PCL XL prints a landscape page turned
    // on upright paper. 16385 is the user's 3 x 5 in custom size on every
    // profile.
    for (const PaperCase& c : {PaperCase{"postscript", 0, 1, 170, 220, true},
                               PaperCase{"postscript", 0, 6, 170, 280, true},
                               PaperCase{"postscript", 0, 23, 165, 234, true},
                               PaperCase{"postscript", 0, 16385, 60, 100, true},
                               PaperCase{"postscript", 90, 6, 280, 170, true},
                               PaperCase{"postscript", 90, 16385, 100, 60, true},
                               PaperCase{"mono-pclxl", 0, 6, 170, 280, true},
                               PaperCase{"mono-pclxl", 0, 23, 165, 234, true},
                               PaperCase{"mono-pclxl", 0, 16385, 60, 100, true},
                               PaperCase{"mono-pclxl", 90, 1, 170, 220, false},
                               PaperCase{"mono-pclxl", 90, 16385, 60, 100, false},
                               PaperCase{"colour-pcl5e", 0, 6, 170, 280, true},
                               PaperCase{"colour-pcl5e", 0, 23, 165, 234, true}}) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.degrees << " " << c.code);
        if (!interpreterFor(c.profile))
            continue;
        const Rendered r = print(c.profile, "set 362/265 " + std::to_string(c.degrees) + "\nset 362/260 " +
                                                std::to_string(c.code) +
                                                "\ndocument \"Paper\"\npage\n pen 8 rgb 0 0 0 ; nobrush\n"
                                                " rect 100 100 700 400\nendpage\nenddocument\n");
        ASSERT_EQ(r.pages.size(), 1u) << r.messages;
        EXPECT_NEAR(r.pages[0].width(), c.width, 1);
        EXPECT_NEAR(r.pages[0].height(), c.height, 1);
        const auto ink = inkOf(r.pages[0]);
        ASSERT_TRUE(ink);
        EXPECT_EQ((*ink)[2] - (*ink)[0] > (*ink)[3] - (*ink)[1], c.wideInk);
        // The page-size command is sent, not printed as text.
        EXPECT_EQ(r.messages.find("rror"), std::string::npos) << r.messages;
    }
}

TEST_F(PrintedJob, ResidentFontsPrintUnderTheirOwnNames)
{
    std::string body = "set 362/249/323 600\nset 362/249/324 600\ndocument \"Fonts\"\npage\n";
    int y = 200;
    for (const char* face : {"Courier", "CG Times", "Univers", "Arial", "Times New Roman", "Letter Gothic",
                             "Courier Bold", "Times New Roman Bold"}) {
        body += " font resident \"" + std::string(face) + "\" 12\n text enc 4 at 100 " + std::to_string(y) +
                " \"Hxq\"\n";
        y += 120;
    }
    body += "endpage\nenddocument\n";
    for (const char* profile : {"postscript", "mono-pclxl", "colour-pcl5e"}) {
        SCOPED_TRACE(profile);
        if (!interpreterFor(profile))
            continue;
        const Rendered r = print(profile, body);
        ASSERT_EQ(r.pages.size(), 1u) << r.messages;
        // Every name is one the printer knows: nothing substituted.
        EXPECT_EQ(r.messages.find("ubstitut"), std::string::npos) << r.messages;
        EXPECT_EQ(r.messages.find("rror"), std::string::npos) << r.messages;
        const auto ink = inkOf(r.pages[0]);
        ASSERT_TRUE(ink);
        // Eight lines of text down the page, 1/5" apart.
        EXPECT_GT((*ink)[3] - (*ink)[1], 7 * 4);
    }
}

TEST_F(PrintedJob, TheJobRunsAtTheResolutionOfItsSettings)
{
    // 72-point Courier at the job's 600 dpi: a capital about half an inch
    // high (10 pixels at 20 dpi); at another resolution than the job's it
    // would come out half or twice that.
    for (const char* profile : {"postscript", "mono-pclxl", "colour-pcl5e"}) {
        SCOPED_TRACE(profile);
        if (!interpreterFor(profile))
            continue;
        const Rendered r = print(profile, "set 362/249/323 600\nset 362/249/324 600\ndocument \"R\"\npage\n"
                                          " font resident \"Courier\" 72\n text enc 4 at 600 1200 \"H\"\n"
                                          "endpage\nenddocument\n");
        ASSERT_EQ(r.pages.size(), 1u) << r.messages;
        const auto ink = inkOf(r.pages[0]);
        ASSERT_TRUE(ink);
        EXPECT_NEAR((*ink)[3] - (*ink)[1] + 1, 11, 3);
    }
}

// The job text the README opens with prints its page on every printer: the
// grey box, 1 to 7.5 inches across, its ink 130 pixels wide at 20 dpi.
TEST_F(PrintedJob, TheReadmesFirstJobTextPrintsOnEveryPrinter)
{
    std::ifstream readme(std::string(DRV_SOURCE_DIR) + "/README.md");
    const std::string text{std::istreambuf_iterator<char>(readme), std::istreambuf_iterator<char>()};
    const std::size_t from = text.find("```\n");
    const std::size_t to = text.find("```\n", from + 4);
    ASSERT_NE(to, std::string::npos);
    const std::string job = text.substr(from + 4, to - from - 4);
    const std::string output = folder.path() + "/readme.prn";
    for (const char* profile : {"postscript", "colour-pcl5e", "mono-pclxl"}) {
        SCOPED_TRACE(profile);
        if (!interpreterFor(profile))
            continue;
        JobOptions options;
        options.outputPath = output;
        options.printer = profile;
        const JobResult result = environment->run(job, options);
        ASSERT_EQ(result.failure, "");
        const PageInterpreter::Rendering r = PageInterpreter::render(languageOf(profile), output, 20);
        ASSERT_EQ(r.pages.size(), 1u) << r.output;
        const auto ink = inkOf(r.pages[0]);
        ASSERT_TRUE(ink);
        EXPECT_NEAR((*ink)[2] - (*ink)[0], 130, 3);
    }
    std::filesystem::remove(output);
}

// What no printer can print as written is refused with its line before
// anything is written, on every printer alike: a paper it lacks, or none
// named (each language would place the page its own way), a copy count out
// of its range, an image area holding none of the image.
TEST_F(PrintedJob, RefusesWhatThePrinterDoesNotHaveWithTheLine)
{
    std::ofstream(folder.path() + "/four.pbm") << "P1\n4 2\n1 0 1 0\n0 1 0 1\n";
    const std::string image = "page\nimage pbm " + folder.path() + "/four.pbm ";
    const struct {
        const char* profile; // null: every printer
        std::string job;     // after the printer line, before "enddocument"
        const char* refusal;
    } cases[] = {
        {"postscript", "set 362/249/323 300\nset 362/249/324 300\ndocument \"R\"\npage\nendpage\n",
         "line 3: the printer has no resolution of 300 x 300 dpi"},
        {"colour-pcl5e", "set 362/265 0\nset 362/260 9\ndocument \"P\"\npage\nendpage\n",
         "line 3: the printer has no paper size 9"},
        {nullptr, "set 362/260 0\ndocument \"P\"\npage\nendpage\n", "line 2: the printer has no paper size 0"},
        {nullptr, "set 362/260 \"xyz\"\ndocument \"P\"\npage\nendpage\n",
         "line 2: the paper size is a number the printer offers, not \"xyz\""},
        {nullptr, "copies 0\ndocument \"C\"\npage\nendpage\n", "line 2: copies 0: the printer prints 1 to 999 copies"},
        {nullptr, "copies 1000\ndocument \"C\"\npage\nendpage\n",
         "line 2: copies 1000: the printer prints 1 to 999 copies"},
        {nullptr, "set 364/291 9999\ndocument \"C\"\npage\nendpage\n",
         "line 2: set 364/291 9999: the printer prints 1 to 999 copies"},
        {nullptr, "set 364/291 \"2\"\ndocument \"C\"\npage\nendpage\n", "line 2: set 364/291 takes a number, not \"2\""},
        {nullptr, "set 364/291 treatment 1 2 3 4 5 6\ndocument \"C\"\npage\nendpage\n",
         "line 2: set 364/291 takes a number, not treatment"},
        {nullptr, "document \"I\"\n" + image + "src 4 0 1 1 dst 0 0 100 100\nendpage\n",
         "line 4: src 4 0 1 1 holds no pixel of the image (4 x 2 pixels)"},
        {nullptr, "document \"I\"\n" + image + "src 0 0 4 0 dst 0 0 100 100\nendpage\n",
         "line 4: src 0 0 4 0 holds no pixel of the image (4 x 2 pixels)"},
        {nullptr, "document \"I\"\n" + image + "src 3 0 32765 2 dst 0 0 100 100\nendpage\n",
         "line 4: src 3 0 32765 2 reaches past pixel 32767"},
        // A setting no printer has, in any group.
        {nullptr, "set 364/99999 5\ndocument \"S\"\npage\nendpage\n", "line 2: the printer has no setting 364/99999"},
        {nullptr, "set 362/1234 1\ndocument \"S\"\npage\nendpage\n", "line 2: the printer has no setting 362/1234"},
        {nullptr, "set 366/378/380/9999 \"X\"\ndocument \"S\"\npage\nendpage\n",
         "line 2: the printer has no setting 366/378/380/9999"},
    };
    JobOptions options;
    options.outputPath = folder.path() + "/refused.prn";
    for (const auto& c : cases)
        for (const char* profile : {"postscript", "colour-pcl5e", "mono-pclxl"}) {
            if (c.profile && std::string(c.profile) != profile)
                continue;
            SCOPED_TRACE(std::string(profile) + ": " + c.job);
            const JobResult result =
                environment->run(std::string("printer ") + profile + "\n" + c.job + "enddocument\n", options);
            EXPECT_EQ(result.failure, c.refusal);
            EXPECT_FALSE(std::filesystem::exists(options.outputPath));
        }
    // An area reaching past the image's edge is the image's part of it.
    const JobResult past =
        environment->run("printer mono-pclxl\ndocument \"I\"\n" + image + "src 3 1 9 9 dst 0 0 100 100\nendpage\n"
                         "enddocument\n", options);
    EXPECT_EQ(past.failure, "");
    // A setting the printer reads is taken though its settings lack it until then.
    for (const char* line : {"set 362/710 1", "set 364/291 2"}) {
        SCOPED_TRACE(line);
        const JobResult r = environment->run(
            std::string("printer mono-pclxl\n") + line + "\ndocument \"S\"\npage\nendpage\nenddocument\n", options);
        EXPECT_EQ(r.failure, "");
    }
    std::filesystem::remove(options.outputPath);
}

TEST_F(PrintedJob, AResidentFaceThePrinterLacksPrintsInTheNearestOne)
{
    JobOptions options;
    options.outputPath = folder.path() + "/substituted.prn";
    for (const auto& [face, nearest] : {std::pair{"Zapf Chancery", "Courier"}, {"Bookman Serif", "CG Times"},
                                        {"Gill Sans Bold", "Univers"}}) {
        const JobResult font = environment->run(std::string("printer mono-pclxl\ndocument \"F\"\npage\n font "
                                                            "resident \"") +
                                                    face + "\" 12\n text enc 4 at 300 300 \"x\"\nendpage\nenddocument\n",
                                                options);
        EXPECT_TRUE(font.failure.ok()) << font.failure;
        EXPECT_EQ(font.notices, (std::vector<Refusal>{{4, std::string("the printer has no resident font ") + face +
                                                                "; printing it in " + nearest}}));
    }
    std::filesystem::remove(options.outputPath);
}

} // namespace
} // namespace jobtext
