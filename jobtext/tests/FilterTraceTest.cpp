// The page filters of the printer chain, seen through the visit log of the
// trace printer: each job is played by the job tool's player as a job
// text, and the log is shortened to its page structure.
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "JobRunner.h"
#include "PrinterFixture.h"
#include "TempDir.h"
#include "TraceLanguage.h"
#include "TraceShape.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <sstream>
#include <typeinfo>

namespace jobtext {
namespace {

const std::string jobsDirectory = std::string(DRV_SOURCE_DIR) + "/jobtext/tests/jobs";



std::vector<std::string> linesStarting(const std::string& trace, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

class FilterTrace : public ::testing::Test {
protected:
    drvtest::TempDir folder{"filtertrace"};
    JobEnvironment environment{folder.path() + "/state"};

    JobResult play(const std::string& text)
    {
        JobOptions options;
        options.trace = true;
        options.baseDirectory = jobsDirectory;
        // The trace printer's own dots, so the visit log shows the job's numbers.
        JobResult result = environment.run("units 300\n" + text, options);
        EXPECT_EQ(result.failure, "");
        EXPECT_TRUE(result.leftTemporaryFiles.empty());
        return result;
    }
};

TEST_F(FilterTrace, EveryProfileHasThePageFiltersInOneChainOrder)
{
    using drvtest::PrinterFixture;
    const std::vector<std::string> filters = {
        "14GTintavoFilter",   "21GEmulateMarginsFilter", "16GFitToSizeFilter",
        "16GScalePageFilter", "16GWatermarkFilter",      "10GNupFilter",
        "14GBookletFilter",   "19GManualDuplexFilter",   "16GBackCoverFilter",
        "14GReverseFilter",   "15GReducingFilter"};
    for (const drvtest::PrinterDescription& d :
         {PrinterFixture::monochromePclXl(), PrinterFixture::colourPcl5e(), PrinterFixture::postScript(),
          PrinterFixture::trace(), PrinterFixture::traceLog()}) {
        std::unique_ptr<GPrinter> printer(PrinterFixture::buildPrinter(d));
        auto* model = dynamic_cast<GPeripheralComposite*>(printer->languageRoute());
        ASSERT_NE(model, nullptr) << d.name;
        std::vector<std::string> chain;
        for (std::uint32_t i = 0; GPeripheral* child = model->childAt(i); ++i)
            chain.push_back(typeid(*child).name());
        ASSERT_EQ(chain.size(), filters.size() + 1) << d.name;
        EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.end() - 1), filters) << d.name;
        EXPECT_EQ(model->childAt(static_cast<std::uint32_t>(filters.size())), printer->language()) << d.name;
    }
}

TEST_F(FilterTrace, PageOrdersOfEachFilter)
{
    const struct {
        const char* name;
        std::string settings;
        std::string tail;
        const char* expected;
    } cases[] = {
        {"none", "", "", "<[1][2][3][4][5]>"},
        // Two sheets; the inner page starts and ends are nulled.
        {"n-up 4", "set 362/329/266 4\n", "", "<[1234][5]>"},
        {"reverse", "set 362/710 1\n", "", "<[5][4][3][2][1]>"},
        // No duplex unit: the booklet's sides go out as a manual-duplex job,
        // pages padded to 8 (sides 8|1, 6|3 first; then 4|5, 2|7).
        {"booklet", "set 362/279 1 ; set 362/280 1\n", "", "<[1][3]|[45][2]>"},
        // Odd pages first; the second half from the back, padded. The
        // language's job ends and starts again around the panel message.
        {"manual duplex", "set 362/253 1\n", "firsthalf\n", "<[1][3][5]|>!<[][4][2]>"},
        // The booklet's first half comes at the recorded first half, and
        // the panel message with it.
        {"booklet, manual duplex", "set 362/279 1 ; set 362/280 1 ; set 362/253 1\n", "firsthalf\n",
         "<[1][3]|>!<[45][2]>"},
        // N-up makes the sheets, reverse then turns the order of sheets.
        {"reverse 2-up", "set 362/710 1 ; set 362/329/266 2\n", "", "<[5][34][12]>"},
        // Scaled pages go into the booklet (padded to 8) like any others.
        {"scale, booklet", "set 362/269 50 ; set 362/279 1 ; set 362/280 1\n", "", "<[1][3]|[45][2]>"},
    };
    for (const auto& c : cases) {
        const JobResult result = play(c.settings + "document \"f\"\n" + drvtest::tracePages(5) + c.tail + "enddocument\n");
        EXPECT_EQ(drvtest::traceShape(result.trace), c.expected) << c.name;
    }
}

TEST_F(FilterTrace, AnAbortDropsTheSpooledPagesAndTheirFiles)
{
    for (const char* settings : {"set 362/710 1\n", "set 362/253 1\n", "set 362/279 1 ; set 362/280 1\n"}) {
        const JobResult result =
            play(std::string(settings) + "document \"a\"\n" + drvtest::tracePages(3) + "page ; rect 9 9 99 99\nabort\n");
        EXPECT_EQ(drvtest::traceShape(result.trace), "") << settings;
    }
    // A job text that stops inside the document is aborted the same way.
    JobOptions options;
    options.trace = true;
    const JobResult cut = environment.run("set 362/710 1\ndocument \"c\"\n" + drvtest::tracePages(2), options);
    EXPECT_EQ(cut.failure, "the job text ends inside the document: the job was aborted");
    EXPECT_EQ(drvtest::traceShape(cut.trace), "");
    EXPECT_TRUE(cut.leftTemporaryFiles.empty());
}

TEST_F(FilterTrace, ManualDuplexShowsThePanelMessageWhereTheFirstHalfEnds)
{
    const JobResult result = play("set 362/253 1\ndocument \"m\"\n" + drvtest::tracePages(3) + "firsthalf\nenddocument\n");
    const std::size_t firstHalf = result.trace.find("ManualDuplexFirstHalf");
    const std::size_t message = result.trace.find("@PJL OPMSG DISPLAY = \"test\"");
    ASSERT_NE(message, std::string::npos);
    EXPECT_LT(firstHalf, message);
    EXPECT_LT(message, result.trace.find("PageStart", message));
    // The header announces one-sided printing: the user turns the stack.
    EXPECT_NE(result.trace.find("@PJL SET DUPLEX=OFF"), std::string::npos);
}

// What each page-changing filter does to the commands of a two-page job,
// as the trace printer sees them (PJL lines and the document start left out).
TEST_F(FilterTrace, PageChangingFiltersPerCommand)
{
    const std::string job = "document \"x\"\n"
                            "page ; rect 1 1 100 100 ; text enc 1 at 5 5 \"t\" ; endpage\n"
                            "page ; rect 2 1 100 100 ; endpage\nenddocument\n";
    const struct {
        const char* name;
        const char* settings;
        std::vector<std::string> expected;
    } cases[] = {
        // The run is placed relative to the transform's origin, the medium's
        // centre: half its width to the left, its baseline so far down that
        // its cell is centred there. A definition naming no face prints in
        // the module's own, DejaVu Sans, sent with the job: at 48 points and
        // 300 dpi its advances add up to 667, its cell is 186 over 47.
        {"watermark on page 1 only",
         "set 364/379/382 1 ; set 364/379/381 0 ; set 364/379/383 \"W\"\n"
         "set 366/378/380/384 \"W\" ; set 366/378/380/385 \"DRAFT\" ; set 366/378/380/390 48 ; "
         "set 366/378/380/393 4 ; set 366/378/380/394 45\n",
         {"PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=1", "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=-1 colormap=-1",
          "Text at=-333,70 enc=16 \"DRAFT\" font=truetype height=200 glyphs=39,53,36,41,55 "
          "advances=154,139,137,115,122 colour=000000 xform=45@1275,1650x1,1",
          "PageEnd",
          "PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=1",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1", "PageEnd", "DocumentEnd"}},
        {"fit to A4, scaled",
         "set 362/270 1 ; set 362/271 1 ; set 362/272 23\n",
         {"PageStart media=A4/0 2481x3507 xform=0@75,226x0.971,0.971 source=1",
          "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=-1 colormap=-1", "PageEnd",
          "PageStart media=A4/0 2481x3507 xform=0@75,226x0.971,0.971 source=1",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1", "PageEnd", "DocumentEnd"}},
        {"scale 50%",
         "set 362/269 50\n",
         {"PageStart media=Letter/0 2550x3300 xform=0@75,75x0.5,0.5 source=1", "Null xform=0@75,75x0.5,0.5",
          "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=-1 colormap=-1", "PageEnd",
          "PageStart media=Letter/0 2550x3300 xform=0@75,75x0.5,0.5 source=1", "Null xform=0@75,75x0.5,0.5",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1", "PageEnd", "DocumentEnd"}},
        {"back cover from source 2",
         "set 362/920 2 ; set 362/921 2\n",
         {"PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=1", "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=-1 colormap=-1", "PageEnd",
          "PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=1",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1", "PageEnd",
          "PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=2", "PageEnd", "DocumentEnd"}},
        // An 8 x 10 in custom page without margins of its own goes out on the
        // medium the custom-size template gives it (same name and size, 1/4 in
        // margins all round), every page's drawing scaled by 2250/2400 into
        // those margins and centred down the page: (3000 - 2812) / 2 = 94.
        {"emulated margins on a custom size",
         "set 362/260 16385 ; set 362/711 1\n",
         {"PageStart media=Card/0 2400x3000 xform=0@75,94x0.938,0.938 source=1",
          "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=-1 colormap=-1", "PageEnd",
          "PageStart media=Card/0 2400x3000 xform=0@75,94x0.938,0.938 source=1",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1", "PageEnd", "DocumentEnd"}},
        // The same page with the filter off keeps its own margins (none).
        {"custom size alone",
         "set 362/260 16385\n",
         {"PageStart media=Card/0 2400x3000 xform=0@0,0x1,1 source=1", "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=-1 colormap=-1", "PageEnd",
          "PageStart media=Card/0 2400x3000 xform=0@0,0x1,1 source=1",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=-1 colormap=-1", "PageEnd", "DocumentEnd"}},
        // Text takes the text pair (colour map 1, halftone 2), shapes the graphics pair.
        {"colour treatment",
         "set 364/295 treatment 1 2 3 4 5 6\n",
         {"PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=1", "Rect box=1,1,100,100 pen=1/000000 brush=FFFFFF halftone=4 colormap=3",
          "Text at=5,5 enc=1 \"t\" font=bitmap height=50 colour=000000 halftone=2 colormap=1", "PageEnd",
          "PageStart media=Letter/0 2550x3300 xform=0@75,75x1,1 source=1",
          "Rect box=2,1,100,100 pen=1/000000 brush=FFFFFF halftone=4 colormap=3", "PageEnd", "DocumentEnd"}},
    };
    for (const auto& c : cases) {
        const JobResult result = play(std::string(c.settings) + job);
        std::vector<std::string> seen;
        std::istringstream lines(result.trace);
        std::string line;
        while (std::getline(lines, line))
            if (!line.empty() && line[0] != '\x1B' && line[0] != '@' && line.rfind("DocumentStart", 0) != 0)
                seen.push_back(line);
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST_F(FilterTrace, ReversedTrueTypeTextFindsItsFontAfterSpooling)
{
    const JobResult plain = play("document \"t\"\nfont ttf sample.ttf 12\n"
                                 "page ; text enc 1 at 1 10 \"P1\" ; endpage\n"
                                 "page ; text enc 1 at 2 10 \"P2\" ; endpage\nenddocument\n");
    const JobResult reversed = play("set 362/710 1\ndocument \"t\"\nfont ttf sample.ttf 12\n"
                                    "page ; text enc 1 at 1 10 \"P1\" ; endpage\n"
                                    "page ; text enc 1 at 2 10 \"P2\" ; endpage\nenddocument\n");
    std::vector<std::string> runs = linesStarting(plain.trace, "Text");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].find("font=truetype height=50 glyphs=3"), std::string::npos) << runs[0];
    std::swap(runs[0], runs[1]);
    EXPECT_EQ(linesStarting(reversed.trace, "Text"), runs);
}

// A TrueType run goes out with the glyphs that print its characters and
// those glyphs' advances (40 points at the trace printer's 300 dpi: 166.7
// pixels per em, each position rounded once, so an advance may be a pixel
// short where the ones before it rounded up): a code page's punctuation
// beyond the 8-bit codes, and the space of a face whose OS/2 range starts at '!'.
TEST_F(FilterTrace, TrueTypeRunsShowTheGlyphsAndAdvancesThatPrint)
{
    struct Case {
        const char* font;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // c, em dash, d, space, left and right single quotes, x
        {"dejavu/DejaVuSans.ttf", "text enc 14 at 100 100 \"c\xE2\x80\x94" "d \xE2\x80\x98" "x\xE2\x80\x99\"",
         "glyphs=70,2807,71,3,2811,91,2812 advances=92,166,106,53,53,99,53"},
        // a, space ('!' would be 56), b
        {"liberation/LiberationSerif-Regular.ttf", "text enc 16 at 100 100 \"a b\"",
         "glyphs=68,3,69 advances=74,42,83"},
    };
    for (const Case& c : cases)
        if (!std::filesystem::exists(std::string("/usr/share/fonts/truetype/") + c.font))
            GTEST_SKIP() << c.font << " is not installed (fonts-dejavu-core, fonts-liberation)";
    for (const Case& c : cases) {
        const std::string font = std::string("/usr/share/fonts/truetype/") + c.font;
        const JobResult r =
            play("document \"t\"\nfont ttf " + font + " 40\npage ; " + c.text + " ; endpage\nenddocument\n");
        const std::vector<std::string> runs = linesStarting(r.trace, "Text");
        ASSERT_EQ(runs.size(), 1u) << c.font;
        EXPECT_NE(runs[0].find(c.expected), std::string::npos) << runs[0];
    }
}

// A face's advances are looked up once per code and kept for later runs:
// each run still takes those of its own encoding (glyph indices or
// characters) at its own size, as it would alone in a job.
TEST_F(FilterTrace, TrueTypeAdvancesFollowEachRunsEncodingAndSize)
{
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << font << " is not installed (fonts-dejavu-core)";
    const std::string runs[] = {
        "font ttf " + font + " 10 ; text enc 1 at 100 100 \"ABC\"",
        "font ttf " + font + " 10 ; text enc 16 at 100 200 \"ABCA\"",
        "font ttf " + font + " 20 ; text enc 16 at 100 300 \"CAB\"",
    };
    std::string together;
    std::vector<std::string> alone;
    for (const std::string& run : runs) {
        together += run + "\n";
        const std::vector<std::string> lines =
            linesStarting(play("document \"t\"\npage\n" + run + "\nendpage\nenddocument\n").trace, "Text");
        ASSERT_EQ(lines.size(), 1u) << run;
        alone.push_back(lines[0]);
    }
    EXPECT_NE(alone[0], alone[1]); // the two encodings print other glyphs
    EXPECT_EQ(
        linesStarting(play("document \"t\"\npage\n" + together + "endpage\nenddocument\n").trace, "Text"),
        alone);
}

} // namespace
} // namespace jobtext
