// The page filters of the printer chain, seen through the visit log of the
// trace printer: each job is played by the job tool's player as a job
// text, and the log is shortened to its page structure.
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "JobRunner.h"
#include "PrinterFixture.h"
#include "TempDir.h"
#include "TraceLanguage.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <typeinfo>

namespace renderer {
namespace {

const std::string jobsDirectory = std::string(DRV_SOURCE_DIR) + "/renderer/tests/jobs";

// "<" document start, "[" and "]" page start and end, the first number of
// a rectangle's box, "|" the manual-duplex first half, ">" document end.
std::string shape(const std::string& trace)
{
    std::string out;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("DocumentStart", 0) == 0)
            out += '<';
        else if (line.rfind("DocumentEnd", 0) == 0)
            out += '>';
        else if (line.rfind("PageStart", 0) == 0)
            out += '[';
        else if (line.rfind("PageEnd", 0) == 0)
            out += ']';
        else if (line.rfind("ManualDuplexFirstHalf", 0) == 0)
            out += '|';
        else if (line.rfind("Rect box=", 0) == 0)
            out += line.substr(9, line.find(',') - 9);
    }
    return out;
}

std::string pages(int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += "page ; rect " + std::to_string(i) + " 1 100 100 ; endpage\n";
    return out;
}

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
        JobResult result = environment.run(text, options);
        EXPECT_EQ(result.refusal, "");
        EXPECT_EQ(result.firstError, 0);
        EXPECT_TRUE(result.leftTemporaryFiles.empty());
        return result;
    }
};

TEST_F(FilterTrace, EveryProfileHasThePageFiltersInOneChainOrder)
{
    using drvtest::PrinterFixture;
    const std::vector<std::string> filters = {"10GNupFilter", "14GBookletFilter", "19GManualDuplexFilter",
                                              "14GReverseFilter"};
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
        // Odd pages first; the second half from the back, padded.
        {"manual duplex", "set 362/253 1\n", "firsthalf\n", "<[1][3][5]|[][4][2]>"},
        // The booklet's first half comes at the recorded first half.
        {"booklet, manual duplex", "set 362/279 1 ; set 362/280 1 ; set 362/253 1\n", "firsthalf\n",
         "<[1][3]|[45][2]>"},
        // N-up makes the sheets, reverse then turns the order of sheets.
        {"reverse 2-up", "set 362/710 1 ; set 362/329/266 2\n", "", "<[5][34][12]>"},
    };
    for (const auto& c : cases) {
        const JobResult result = play(c.settings + "document \"f\"\n" + pages(5) + c.tail + "enddocument\n");
        EXPECT_EQ(shape(result.trace), c.expected) << c.name;
    }
}

TEST_F(FilterTrace, AnAbortDropsTheSpooledPagesAndTheirFiles)
{
    for (const char* settings : {"set 362/710 1\n", "set 362/253 1\n", "set 362/279 1 ; set 362/280 1\n"}) {
        const JobResult result =
            play(std::string(settings) + "document \"a\"\n" + pages(3) + "page ; rect 9 9 99 99\nabort\n");
        EXPECT_EQ(shape(result.trace), "") << settings;
    }
    // A job text that stops inside the document is aborted the same way.
    JobOptions options;
    options.trace = true;
    const JobResult cut = environment.run("set 362/710 1\ndocument \"c\"\n" + pages(2), options);
    EXPECT_EQ(cut.refusal, "the job text ends inside the document: the job was aborted");
    EXPECT_EQ(shape(cut.trace), "");
    EXPECT_TRUE(cut.leftTemporaryFiles.empty());
}

TEST_F(FilterTrace, ManualDuplexPutsThePanelMessageOnTheDocumentEndAfterThePjlHeader)
{
    const JobResult result = play("set 362/253 1\ndocument \"m\"\n" + pages(3) + "firsthalf\nenddocument\n");
    EXPECT_EQ(linesStarting(result.trace, "DocumentEnd"),
              std::vector<std::string>{"DocumentEnd k800=\"test\" k801=1"});
    // The header went out with the document start, before the filter saw
    // the job: the message is not in it.
    EXPECT_EQ(result.trace.find("OPMSG"), std::string::npos);
    EXPECT_LT(result.trace.find("@PJL ENTER LANGUAGE"), result.trace.find("DocumentStart"));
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
    EXPECT_NE(runs[0].find("font=truetype glyphs=3"), std::string::npos) << runs[0];
    std::swap(runs[0], runs[1]);
    EXPECT_EQ(linesStarting(reversed.trace, "Text"), runs);
}

} // namespace
} // namespace renderer
