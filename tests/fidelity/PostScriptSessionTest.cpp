// PostScript jobs played through a render session of the driver server,
// with the job settings and application flags the session hands the
// back-end, and read back by Ghostscript: the error handler (581), the
// application's own PostScript (600), pass-through data isolated by the
// application flag's bit 0, the layout-filter report, a landscape page and
// transparent patterns.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
constexpr auto postScript = PageInterpreter::Language::postScript;

// Letter at 600 dpi: the job's origin lies 150 dots in from the paper's corner.
constexpr int origin = 150;

std::string hexOf(const std::string& text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

struct Printed {
    std::string bytes;
    PageInterpreter::Rendering rendering;
};

class PostScriptSession : public ::testing::Test {
protected:
    void SetUp() override { DRV_REQUIRE_INTERPRETER(postScript); }

    // Plays the job on the PostScript printer and renders it at `dpi`.
    Printed print(const std::string& body, int dpi = 20)
    {
        const std::string output = folder / "job.ps";
        jobtext::JobOptions options;
        options.outputPath = output;
        options.baseDirectory = folder.path();
        const jobtext::JobResult result = environment.run("printer postscript\n" + body, options);
        EXPECT_EQ(result.failure, "");
        Printed printed;
        std::ifstream file(output, std::ios::binary);
        printed.bytes.assign(std::istreambuf_iterator<char>(file), {});
        printed.rendering = PageInterpreter::render(postScript, output, dpi);
        EXPECT_EQ(printed.rendering.error, "");
        EXPECT_TRUE(printed.rendering.complaints.empty()) << printed.rendering.output;
        return printed;
    }

    // The ink of page `page` in job dots (from the job's origin), or none.
    static std::optional<drvtest::PixelBox> inkInDots(const Printed& p, std::size_t page, int dpi = 20)
    {
        if (p.rendering.pages.size() <= page)
            return std::nullopt;
        const drvtest::PixelBox b = p.rendering.pages[page].inkBounds();
        if (b.right <= b.left)
            return std::nullopt;
        const int scale = 600 / dpi;
        return drvtest::PixelBox{b.left * scale - origin, b.top * scale - origin, b.right * scale - origin,
                                 b.bottom * scale - origin};
    }

    drvtest::TempDir folder{"ps-session"};
    jobtext::JobEnvironment environment{folder.path() + "/state"};
};

// Within one pixel (30 dots at 20 dpi) of the box drawn.
void expectNear(const std::optional<drvtest::PixelBox>& ink, int left, int top, int right, int bottom)
{
    ASSERT_TRUE(ink.has_value());
    EXPECT_NEAR(ink->left, left, 30);
    EXPECT_NEAR(ink->top, top, 30);
    EXPECT_NEAR(ink->right, right, 30);
    EXPECT_NEAR(ink->bottom, bottom, 30);
}

constexpr const char* oneBlock = "document \"Block\"\npage\n nopen ; brush rgb 0 0 0\n rect 600 600 1200 1200\n"
                                 "endpage\nenddocument\n";

TEST_F(PostScriptSession, Setting581SendsTheErrorHandler)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "581 = 1" : "no 581");
        const Printed p = print(std::string(on ? "set 364/581 1\n" : "") + oneBlock);
        EXPECT_EQ(p.bytes.find("%%BeginResource: file QV_PS_ErrorHandler 1.0 0") != std::string::npos, on);
        ASSERT_EQ(p.rendering.pages.size(), 1u);
        expectNear(inkInDots(p, 0), 600, 600, 1200, 1200);
    }
}

TEST_F(PostScriptSession, Setting600LeavesTheJobsStructureToTheApplication)
{
    // The application chooses its paper itself.
    const std::string pageSetup = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
    const std::string body = "set 364/600 1\ndocument \"App\"\npage\n"
                             " passthrough 768 hex " + hexOf(pageSetup) + "\n"
                             " nopen ; brush rgb 0 0 0\n rect 600 600 1200 1200\n"
                             " passthrough 768 hex " + hexOf("showpage\n") + "\n"
                             "endpage\nenddocument\n";
    const Printed p = print(body);
    for (const char* dsc : {"%!PS-Adobe", "%%EndComments", "%%Page:", "%%Trailer", "%%EOF"})
        EXPECT_EQ(p.bytes.find(dsc), std::string::npos) << dsc;
    // The drawing opens the procset after the application's data, and the
    // next pass-through closes it.
    const std::size_t opened = p.bytes.find("QV_Standard_Proc begin");
    ASSERT_NE(opened, std::string::npos);
    EXPECT_LT(p.bytes.find(pageSetup), opened);
    EXPECT_LT(opened, p.bytes.find("end\r\nshowpage\n"));
    ASSERT_EQ(p.rendering.pages.size(), 1u) << "the application's showpage prints the page";
    expectNear(inkInDots(p, 0), 600, 600, 1200, 1200);
}

TEST_F(PostScriptSession, FlagBit0IsolatesPassThroughData)
{
    // The application's translate must not move what the driver draws next.
    const std::string data = "300 300 translate\n";
    const auto job = [&](std::uint32_t flags, bool passThrough) {
        return "appflags " + std::to_string(flags) + "\ndocument \"Iso\"\npage\n nopen ; brush rgb 0 0 0\n" +
               " rect 600 600 1200 1200\n" +
               (passThrough ? " passthrough 768 hex " + hexOf(data) + "\n" : std::string()) +
               " rect 1800 600 2400 1200\nendpage\nenddocument\n";
    };
    const Printed plain = print(job(0, false));
    const Printed isolated = print(job(1, true));
    const std::size_t at = isolated.bytes.find(data);
    ASSERT_NE(at, std::string::npos);
    const std::size_t before = isolated.bytes.rfind("gsave\r", at);
    ASSERT_NE(before, std::string::npos);
    EXPECT_EQ(isolated.bytes.find("grestore\r", at), at + data.size()) << "closed right after the data";
    expectNear(inkInDots(isolated, 0), 600, 600, 2400, 1200);
    ASSERT_TRUE(inkInDots(plain, 0).has_value());
    EXPECT_EQ(inkInDots(isolated, 0)->bottom, inkInDots(plain, 0)->bottom);

    const Printed open = print(job(0, true));
    EXPECT_EQ(open.bytes.find("gsave\r", open.bytes.find(data) - 40), std::string::npos);
    ASSERT_TRUE(inkInDots(open, 0).has_value());
    EXPECT_GE(inkInDots(open, 0)->bottom, inkInDots(plain, 0)->bottom + 250)
        << "without the flag the application's translate moves the next drawing";
}

TEST_F(PostScriptSession, LayoutFiltersOffAreReportedToThePrinter)
{
    struct Case {
        const char* name;
        std::string settings;
        const char* duplex;
        std::size_t pages;
    };
    const std::vector<Case> cases = {
        {"layout filters on", "set 362/253 1\n", "/Duplex true /Tumble true", 2},
        {"off: the printer lays out, two pages per sheet left to it",
         "appflags 131072\nset 362/253 1\nset 329/266 2\n", "/Duplex true /Tumble false", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed p = print(c.settings + "document \"Duplex\"\n"
                                             "page\n nopen ; brush rgb 0 0 0\n rect 600 600 1200 1200\nendpage\n"
                                             "page\n nopen ; brush rgb 0 0 0\n rect 600 600 1200 1200\nendpage\n"
                                             "enddocument\n");
        EXPECT_NE(p.bytes.find(c.duplex), std::string::npos);
        EXPECT_EQ(p.rendering.pages.size(), c.pages);
    }
}

TEST_F(PostScriptSession, ALandscapePageAsGhostscriptRendersIt)
{
    const Printed p = print("set 362/265 90\ndocument \"Landscape\"\npage\n nopen ; brush rgb 0 0 0\n"
                            " rect 0 0 1200 600\n rect 5100 3900 6300 4800\nendpage\nenddocument\n");
    ASSERT_EQ(p.rendering.pages.size(), 1u);
    const GreyPage& page = p.rendering.pages[0];
    EXPECT_EQ(page.width(), 220);
    EXPECT_EQ(page.height(), 170);
    EXPECT_NE(p.bytes.find("/PageSize [792 612]"), std::string::npos);
    expectNear(inkInDots(p, 0), 0, 0, 6300, 4800);
}

TEST_F(PostScriptSession, ALandscapePageOnAPrinterThatKeepsItsPaperUpright)
{
    // A printer whose paper stays portrait while it reports the landscape
    // page size: Ghostscript with fixed Letter media, told the page size.
    const Printed p = print("set 362/265 90\ndocument \"Landscape\"\npage\n nopen ; brush rgb 0 0 0\n"
                            " rect 0 0 1200 600\n rect 5100 3900 6300 4800\nendpage\nenddocument\n");
    const std::string job = folder / "upright.ps";
    std::ofstream(job, std::ios::binary) << "/currentpagedevice {<< /PageSize [792 612] >>} bind def\n"
                                         << p.bytes;
    const std::string err = folder / "bbox.txt";
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDMEDIA -sPAPERSIZE=letter -sDEVICE=bbox '" +
                                job + "' 2>'" + err + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(err);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string tag = "%%HiResBoundingBox: ";
    const std::size_t at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << text;
    std::istringstream box(text.substr(at + tag.size()));
    double left = 0, bottom = 0, right = 0, top = 0;
    box >> left >> bottom >> right >> top;
    // The landscape page turned onto the upright paper: its top-left block
    // at the paper's bottom left, its bottom-right block at the top right,
    // a quarter inch in from the edges.
    EXPECT_NEAR(left, 18, 1);
    EXPECT_NEAR(bottom, 18, 1);
    EXPECT_NEAR(right, 594, 1);
    EXPECT_NEAR(top, 774, 1);
}

TEST_F(PostScriptSession, TransparentPatternsLeaveWhatLiesUnderTheirWhiteBits)
{
    // A tile of 32 x 32 with black and white stripes 8 dots wide.
    {
        std::ofstream tile(folder / "stripes.pbm", std::ios::binary);
        tile << "P4\n32 32\n";
        for (int row = 0; row < 32; ++row)
            tile << '\xff' << '\x00' << '\xff' << '\x00';
    }
    constexpr int dpi = 75;
    // A black block under the left half of a patterned block.
    const auto job = [](bool transparent) {
        return std::string("document \"Pattern\"\npage\n nopen ; brush rgb 0 0 0\n rect 600 600 1800 1800\n"
                           " brush pattern \"stripes.pbm\"") +
               (transparent ? " transparent" : "") + "\n rect 1200 600 2400 1800\nendpage\nenddocument\n";
    };
    // Mean grey of a box in job dots.
    const auto grey = [](const Printed& p, int left, int top, int right, int bottom) {
        const GreyPage& page = p.rendering.pages.at(0);
        const auto px = [](int dots) { return (dots + origin) * dpi / 600; };
        long sum = 0, count = 0;
        for (int y = px(top); y < px(bottom); ++y)
            for (int x = px(left); x < px(right); ++x, ++count)
                sum += page.at(x, y);
        return count ? static_cast<int>(sum / count) : -1;
    };
    const Printed opaque = print(job(false), dpi);
    const Printed transparent = print(job(true), dpi);
    ASSERT_EQ(opaque.rendering.pages.size(), 1u);
    ASSERT_EQ(transparent.rendering.pages.size(), 1u);
    EXPECT_NE(transparent.bytes.find("1 m"), std::string::npos) << "the pattern goes out transparent";
    // Over the paper both show their stripes: half ink.
    EXPECT_NEAR(grey(opaque, 1900, 700, 2300, 1700), 128, 40);
    EXPECT_NEAR(grey(transparent, 1900, 700, 2300, 1700), 128, 40);
    // Over the black block the opaque pattern paints its white stripes, the
    // transparent one leaves the block black.
    EXPECT_NEAR(grey(opaque, 1300, 700, 1700, 1700), 128, 40);
    EXPECT_LT(grey(transparent, 1300, 700, 1700, 1700), 20);
    // Left of the pattern the block is black in both.
    EXPECT_LT(grey(opaque, 700, 700, 1100, 1700), 20);
}

} // namespace
