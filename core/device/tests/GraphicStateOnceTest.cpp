// A job's graphic attributes reach each printer once: a shape whose pen,
// cap or join are those already sent does not send them again, even when
// its brush or fill mode changed, and every page starts by sending them
// afresh (the printer forgets them at a page's start). Played by the job
// tool's runner on the three printers and counted in the bytes.

#include "JobRunner.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Two shapes alike, then one with another brush and one with another fill
// mode; a second page with one shape drawn as the last.
constexpr const char* body = "document \"once\"\n"
                             "page\n"
                             "  pen 4 rgb 0 0 0 ; cap 1 ; join 1 ; brush rgb 160 160 160\n"
                             "  rect 300 300 900 900\n"
                             "  rect 1200 300 1800 900\n"
                             "  brush rgb 100 100 100\n"
                             "  rect 300 1200 900 1800\n"
                             "  fill 0\n"
                             "  rect 1200 1200 1800 1800\n"
                             "endpage\n"
                             "page\n"
                             "  rect 300 300 900 900\n"
                             "endpage\n"
                             "enddocument\n";

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class GraphicStateOnce : public ::testing::Test {
protected:
    std::string print(const std::string& profile, const std::string& settings = {})
    {
        jobtext::JobEnvironment environment(folder / "state");
        EXPECT_EQ(environment.error(), "");
        jobtext::JobOptions options;
        options.outputPath = folder / "job.prn";
        const jobtext::JobResult result = environment.run("printer " + profile + "\n" + settings + body, options);
        EXPECT_EQ(result.failure, "");
        std::ifstream in(options.outputPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    drvtest::TempDir folder{"stateonce"};
};

TEST_F(GraphicStateOnce, PclXlSendsEachPenCapAndJoinOncePerPage)
{
    const std::string bytes = print("mono-pclxl");
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const drvtest::pclxl::Report report = drvtest::pclxl::checkPclXl(data);
    ASSERT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.pages, 2);
    const std::string& dump = report.dump;
    EXPECT_EQ(count(dump, "SetPenWidth"), 2u) << dump;
    EXPECT_EQ(count(dump, "SetLineCap"), 2u);
    EXPECT_EQ(count(dump, "SetLineJoin"), 2u);
    // Two greys on the first page, the last one again on the second.
    EXPECT_EQ(count(dump, "SetBrushSource"), 3u);
    EXPECT_EQ(count(dump, "SetFillMode"), 2u);
    EXPECT_EQ(count(dump, "PaintPath"), 5u);
}

TEST_F(GraphicStateOnce, Pcl5eSendsEachCapAndJoinOncePerPage)
{
    const std::string bytes = print("colour-pcl5e");
    // The line attributes of the vector language: "LA1," the cap, "LA2," the join.
    EXPECT_EQ(count(bytes, "LA1,"), 2u) << bytes;
    EXPECT_EQ(count(bytes, "LA2,"), 2u);
    EXPECT_EQ(count(bytes, "FP"), 5u);
}

TEST_F(GraphicStateOnce, PostScriptSendsEachPenCapAndJoinOncePerPage)
{
    // In greys, whose fills go out through the grey fill operator.
    const std::string bytes = print("postscript", "set 362/296 1\n");
    const std::size_t first = bytes.find("%%Page: 1 1");
    ASSERT_NE(first, std::string::npos);
    const std::string pages = bytes.substr(first);
    // The procset's solid line, line width, cap, join and fill-mode operators.
    EXPECT_EQ(count(pages, "[]W\r\n"), 2u) << pages;
    EXPECT_EQ(count(pages, " V\r\n"), 2u);
    EXPECT_EQ(count(pages, " AH\r\n"), 2u);
    EXPECT_EQ(count(pages, " AI\r\n"), 2u);
    EXPECT_EQ(count(pages, " T\r\n"), 2u);
    EXPECT_EQ(count(pages, "160 F\r\n"), 1u);
    EXPECT_EQ(count(pages, "100 F\r\n"), 2u);
}

} // namespace
