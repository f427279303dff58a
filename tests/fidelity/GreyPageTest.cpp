// The page comparisons of the fidelity checks, on synthetic pages.

#include "GreyPage.h"
#include "PageInterpreter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using drvtest::GreyPage;
using drvtest::PixelBox;

GreyPage withBlock(int left, int top, std::uint8_t grey = 0)
{
    GreyPage page(100, 100);
    page.fill({left, top, left + 20, top + 10}, grey);
    return page;
}

TEST(GreyPage, InkDifferenceForgivesAOnePixelShiftOnly)
{
    const GreyPage base = withBlock(40, 40);
    EXPECT_EQ(GreyPage::inkDifference(base, base), 0.0);
    EXPECT_EQ(GreyPage::inkDifference(base, withBlock(41, 39)), 0.0);
    // Three columns to the right: three columns of each page's ink have none
    // near them on the other (10 rows each side).
    EXPECT_DOUBLE_EQ(GreyPage::inkDifference(base, withBlock(43, 40)), 2 * 2 * 10 / 10000.0);
    // Papers one pixel apart are the same paper, compared where both have
    // pixels; two pixels apart they differ entirely.
    GreyPage taller(100, 101);
    taller.fill({40, 40, 60, 50}, 0);
    EXPECT_EQ(GreyPage::inkDifference(base, taller), 0.0);
    EXPECT_EQ(GreyPage::inkDifference(base, GreyPage(100, 102)), 1.0);
    // Light grey is no ink.
    EXPECT_EQ(GreyPage::inkDifference(GreyPage(100, 100), withBlock(10, 10, 200)), 0.0);
}

TEST(GreyPage, ToneDifferenceComparesCellMeans)
{
    GreyPage white(64, 64);
    GreyPage grey(64, 64);
    grey.fill({0, 0, 16, 8}, 128); // two cells, a half-scale step
    EXPECT_DOUBLE_EQ(GreyPage::toneDifference(white, grey), 2 / 64.0);
    GreyPage light(64, 64);
    light.fill({0, 0, 16, 8}, 200); // less than a quarter of the scale
    EXPECT_EQ(GreyPage::toneDifference(white, light), 0.0);
    // A fine checker pattern has the tone of its mean grey.
    GreyPage checks(64, 64), flat(64, 64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checks.set(x, y, (x + y) % 2 ? 0 : 255);
    flat.fill({0, 0, 8, 8}, 128);
    EXPECT_EQ(GreyPage::toneDifference(checks, flat), 0.0);
    EXPECT_GT(GreyPage::inkDifference(checks, GreyPage(64, 64)), 0.0);
    EXPECT_EQ(GreyPage::toneDifference(white, GreyPage(63, 64)), 0.0);
    EXPECT_EQ(GreyPage::toneDifference(white, GreyPage(62, 64)), 1.0);
}

TEST(GreyPage, InkInsideAndOutsideBoxes)
{
    const GreyPage page = withBlock(40, 40);
    EXPECT_TRUE(page.hasInkIn({50, 45, 51, 46}));
    EXPECT_FALSE(page.hasInkIn({0, 0, 40, 100}));
    EXPECT_FALSE(page.hasInkIn({-50, -50, 0, 0}));
    const PixelBox bounds = page.inkBounds();
    EXPECT_EQ(std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
              std::vector<int>({40, 40, 60, 50}));
    EXPECT_EQ(GreyPage(5, 5).inkBounds().right, 0);
    EXPECT_EQ(page.inkOutside({{40, 40, 60, 50}}), 0u);
    EXPECT_EQ(page.inkOutside({{40, 40, 60, 45}}), 100u);
    EXPECT_EQ(page.inkOutside({{40, 40, 50, 50}, {50, 40, 60, 50}}), 0u);

    // Turned clockwise, the page's bottom left corner comes to the top left.
    GreyPage tall(3, 5);
    tall.set(0, 4, 0);
    const GreyPage wide = tall.turnedClockwise();
    ASSERT_EQ(wide.width(), 5);
    ASSERT_EQ(wide.height(), 3);
    EXPECT_TRUE(wide.ink(0, 0));
    EXPECT_EQ(wide.inkOutside({{0, 0, 1, 1}}), 0u);
}

TEST(GreyPage, PgmHeadersAreChecked)
{
    std::string why;
    const std::string pixels(6, '\0');
    const GreyPage page = GreyPage::fromPgm("P5\n# made by hand\n3 2\n255\n" + pixels, why);
    ASSERT_FALSE(page.empty()) << why;
    EXPECT_EQ(page.width(), 3);
    EXPECT_TRUE(page.ink(2, 1));
    for (const std::string& bad : {std::string("P6\n3 2\n255\n") + pixels, std::string("P5\n3 2\n255\n") + "ab",
                                  std::string("P5\n3 2\n65535\n") + pixels, std::string("P5\n99999 99999\n255\n"),
                                  std::string("P5\n-3 2\n255\n") + pixels, std::string("P5")}) {
        EXPECT_TRUE(GreyPage::fromPgm(bad, why).empty()) << bad.substr(0, 12);
        EXPECT_FALSE(why.empty());
    }
}

TEST(PageInterpreter, ComplaintsAreTheLinesThatReportFaults)
{
    using drvtest::PageInterpreter;
    const std::string output = "GPL Ghostscript 10.0\nCopyright ... NO WARRANTY\nPCL XL error\n"
                               "    Error:      IllegalTag\nSubstituting font Courier for Foo.\n"
                               "Warning interpreter exited\nFoo substituted for Bar\n";
    EXPECT_EQ(PageInterpreter::complaintsIn(PageInterpreter::Language::pclXl, output),
              (std::vector<std::string>{"PCL XL error", "    Error:      IllegalTag", "Warning interpreter exited"}));
    EXPECT_EQ(PageInterpreter::complaintsIn(PageInterpreter::Language::postScript, output).size(), 5u);
}

/// An environment variable set (or unset, for null) while it lives.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name)
    {
        if (const char* was = std::getenv(name))
            was_ = was;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~Environment() { was_ ? ::setenv(name_, was_->c_str(), 1) : ::unsetenv(name_); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::optional<std::string> was_;
};

// A PCL interpreter that is not there fails the test under CI=true, as
// Ghostscript's absence does; elsewhere the test skips it, and the skip is
// noted for the run's count.
TEST(PageInterpreter, AMissingInterpreterFailsUnderCiAndIsCountedElsewhere)
{
    using drvtest::PageInterpreter;
    const drvtest::TempDir folder{"missing-interpreter"};
    const std::string log = folder / "skips.txt";
    {
        const Environment gpcl6("GPCL6", (folder / "no-gpcl6").c_str()), skips("DRV_READBACK_SKIPS", log.c_str());
        for (const auto language : {PageInterpreter::Language::pclXl, PageInterpreter::Language::pcl5e}) {
            for (const char* ci : {"true", static_cast<const char*>(nullptr)}) {
                const Environment inCi("CI", ci);
                bool mustFail = false;
                EXPECT_FALSE(PageInterpreter::unavailable(language, mustFail).empty());
                EXPECT_EQ(mustFail, ci != nullptr);
            }
        }
    }
    const std::string skipped = "PageInterpreter.AMissingInterpreterFailsUnderCiAndIsCountedElsewhere: gpcl6 is not "
                                "there (set GPCL6 or provide ../shared/oracles/gpcl6)\n";
    std::ifstream in(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), skipped + skipped);
}

} // namespace
