// Jobs of the job tool printed on the fixture's printers and read back by the
// outside interpreters: paper sizes and orientation, pages that must land
// alike, the printers' resident fonts and the job's resolution. Ghostscript
// reads PostScript; gpcl6 (GPCL6, else ../shared/oracles/gpcl6 beside the
// project) reads PCL XL and PCL 5e. Without an interpreter a test skips,
// unless CI=true.
#include "JobRunner.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace renderer {
namespace {

std::string pclInterpreter()
{
    if (const char* path = std::getenv("GPCL6"); path && *path)
        return path;
    return std::string(DRV_SOURCE_DIR) + "/../shared/oracles/gpcl6";
}

bool onCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// One rendered page: a grey map (0 black) and its size in pixels.
struct Page {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    // The box of the dark pixels: left, top, right, bottom; none when blank.
    std::optional<std::array<int, 4>> ink() const
    {
        std::array<int, 4> box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[static_cast<std::size_t>(y) * width + x] < 128)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box[2] < 0 ? std::nullopt : std::optional(box);
    }
};

// A binary grey map ("P5", comment lines allowed in the header), or nullopt.
std::optional<Page> readPgm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const auto field = [&in]() -> std::string {
        std::string word;
        while (in >> word && word[0] == '#')
            in.ignore(1 << 16, '\n');
        return word;
    };
    Page page;
    const std::string magic = field();
    const std::string width = field(), height = field(), depth = field();
    if (magic != "P5" || depth != "255")
        return std::nullopt;
    page.width = std::atoi(width.c_str());
    page.height = std::atoi(height.c_str());
    if (page.width <= 0 || page.height <= 0 || page.width > 4000 || page.height > 4000)
        return std::nullopt;
    in.get();
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
    if (!in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size())))
        return std::nullopt;
    return page;
}

struct Rendered {
    std::vector<Page> pages;
    std::string messages; ///< what the interpreter printed
};

class PrintedJob : public ::testing::Test {
protected:
    drvtest::TempDir folder{"printed"};
    std::unique_ptr<JobEnvironment> environment = std::make_unique<JobEnvironment>(folder.path() + "/state");

    // Whether the interpreter for `profile` is here; skips the test (fails it
    // on CI) when not.
    bool interpreterFor(const std::string& profile)
    {
        const bool postScript = profile == "postscript";
        const bool present = postScript ? std::system("gs --version >/dev/null 2>&1") == 0
                                        : std::filesystem::exists(pclInterpreter());
        if (!present && onCi())
            ADD_FAILURE() << (postScript ? "gs" : "gpcl6") << " is required when CI=true";
        return present;
    }

    // Plays the job into a file and renders it at 20 dpi; the job's refusal
    // or first error fails the test.
    Rendered print(const std::string& profile, const std::string& body)
    {
        Rendered out;
        const std::string output = folder.path() + "/job.prn";
        JobOptions options;
        options.outputPath = output;
        const JobResult result = environment->run("printer " + profile + "\n" + body, options);
        EXPECT_EQ(result.refusal, "");
        EXPECT_EQ(result.firstError, 0);
        const std::string pages = folder.path() + "/page";
        const std::string command =
            (profile == "postscript" ? std::string("gs -dSAFER") : "'" + pclInterpreter() + "'") +
            " -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r20 -sOutputFile='" + pages + "-%d.pgm' '" + output + "' 2>&1";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.messages.append(buffer, n);
            ::pclose(pipe);
        }
        for (int i = 1;; ++i) {
            const std::string path = pages + "-" + std::to_string(i) + ".pgm";
            if (!std::filesystem::exists(path))
                break;
            if (std::optional<Page> page = readPgm(path))
                out.pages.push_back(std::move(*page));
            std::filesystem::remove(path);
        }
        std::filesystem::remove(output);
        return out;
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
        ASSERT_TRUE(r.pages[0].ink());
        EXPECT_EQ(r.pages[0].ink(), r.pages[1].ink());
        // Drawn from the printable origin, 0.25" in: 5 pixels at 20 dpi.
        EXPECT_GE((*r.pages[0].ink())[0], 5);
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
                               PaperCase{"postscript", 0, 5, 170, 280, true},
                               PaperCase{"postscript", 0, 23, 165, 234, true},
                               PaperCase{"postscript", 0, 16385, 60, 100, true},
                               PaperCase{"postscript", 90, 5, 280, 170, true},
                               PaperCase{"postscript", 90, 16385, 100, 60, true},
                               PaperCase{"mono-pclxl", 0, 5, 170, 280, true},
                               PaperCase{"mono-pclxl", 0, 23, 165, 234, true},
                               PaperCase{"mono-pclxl", 0, 16385, 60, 100, true},
                               PaperCase{"mono-pclxl", 90, 1, 170, 220, false},
                               PaperCase{"mono-pclxl", 90, 16385, 60, 100, false},
                               PaperCase{"colour-pcl5e", 0, 5, 170, 280, true},
                               PaperCase{"colour-pcl5e", 0, 23, 165, 234, true}}) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.degrees << " " << c.code);
        if (!interpreterFor(c.profile))
            continue;
        const Rendered r = print(c.profile, "set 362/265 " + std::to_string(c.degrees) + "\nset 362/260 " +
                                                std::to_string(c.code) +
                                                "\ndocument \"Paper\"\npage\n pen 8 rgb 0 0 0 ; nobrush\n"
                                                " rect 100 100 700 400\nendpage\nenddocument\n");
        ASSERT_EQ(r.pages.size(), 1u) << r.messages;
        EXPECT_NEAR(r.pages[0].width, c.width, 1);
        EXPECT_NEAR(r.pages[0].height, c.height, 1);
        const auto ink = r.pages[0].ink();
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
        const auto ink = r.pages[0].ink();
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
        const auto ink = r.pages[0].ink();
        ASSERT_TRUE(ink);
        EXPECT_NEAR((*ink)[3] - (*ink)[1] + 1, 11, 3);
    }
}

TEST_F(PrintedJob, RefusesWhatThePrinterDoesNotHaveWithTheLine)
{
    JobOptions options;
    options.outputPath = folder.path() + "/refused.prn";
    const JobResult resolution = environment->run(
        "printer postscript\nset 362/249/323 300\nset 362/249/324 300\ndocument \"R\"\npage\nendpage\n", options);
    EXPECT_EQ(resolution.refusal, "line 3: the printer has no resolution of 300 x 300 dpi");
    const JobResult font = environment->run(
        "printer mono-pclxl\ndocument \"F\"\npage\n font resident \"Zapf Chancery\" 12\nendpage\nenddocument\n",
        options);
    EXPECT_EQ(font.refusal, "line 4: the printer has no resident font Zapf Chancery");
    std::filesystem::remove(options.outputPath);
}

} // namespace
} // namespace renderer
