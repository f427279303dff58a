// What `qvjob keys` and `qvjob papers` tell a user writing a job text: the
// number of a paper and the area it prints on, per printer, and the keys a
// `set` line takes with their meanings.
#include "SheetToolSupport.h"

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using uisheet::runProgram;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The section of `listing` that starts with the printer's name.
std::string section(const std::string& listing, const std::string& printer)
{
    const std::size_t start = listing.find("\n" + printer + " (");
    if (start == std::string::npos)
        return {};
    return listing.substr(start + 1, listing.find("\n\n", start + 1) - start - 1);
}

TEST(JobToolListing, PapersGiveEachPrintersNumbersAndPrintableAreas)
{
    std::string said;
    ASSERT_EQ(runProgram(QVJOB_PATH, "papers", said), toolrun::exitDone) << said;
    struct Case {
        const char* printer;
        const char* line; // a paper's number, name, size and printable area
    } const cases[] = {
        {"mono-pclxl", " 23  A4                8.27 x 11.69 in; printable 7.77 x 11.19 in from 0.25 in left, "
                       "0.25 in top (4662 x 6714 job units)"},
        {"mono-pclxl", " 6  Legal             8.50 x 14.00 in; printable 8.00 x 13.50 in"},
        {"colour-pcl5e", " 23  A4                8.27 x 11.69 in; printable 7.77 x 11.19 in"},
        {"postscript", " 23  A4                8.27 x 11.69 in; printable 7.77 x 11.19 in"},
        {"postscript", " 1  Letter            8.50 x 11.00 in; printable 8.00 x 10.50 in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        EXPECT_TRUE(contains(section(said, c.printer), c.line)) << said;
    }

    ASSERT_EQ(runProgram(QVJOB_PATH, "papers --printer colour-pcl5e", said), toolrun::exitDone) << said;
    EXPECT_TRUE(contains(said, "colour-pcl5e (")) << said;
    EXPECT_FALSE(contains(said, "mono-pclxl (")) << said;
}

TEST(JobToolListing, KeysListEachSetKeyWithItsMeaning)
{
    std::string said;
    ASSERT_EQ(runProgram(QVJOB_PATH, "keys", said), toolrun::exitDone) << said;
    EXPECT_TRUE(contains(said, "\n  296  colourMode                  Colour mode: 0 colour, 1 grey on a colour "
                               "printer, 3 monochrome printer.\n"))
        << said;
    EXPECT_TRUE(contains(said, "\n  253  duplex                      Duplex: 0 off, 1 short-edge binding")) << said;
    // The groups a path goes through are no settings of their own.
    EXPECT_FALSE(contains(said, "\n  364  ")) << said;
}

TEST(JobToolListing, AListingRefusesWhatItDoesNotTake)
{
    struct Case {
        const char* arguments;
        const char* message;
    } const cases[] = {
        {"papers --printer nowhere", "unknown printer 'nowhere'"},
        {"papers --printer", "--printer needs a value"},
        {"keys --printer mono-pclxl", "qvjob keys takes nothing, not '--printer'"},
        {"papers extra", "qvjob papers takes only --printer NAME, not 'extra'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string said;
        EXPECT_EQ(runProgram(QVJOB_PATH, c.arguments, said), toolrun::exitBadCommandLine);
        EXPECT_TRUE(contains(said, c.message)) << said;
    }
}

} // namespace
