// Shapes whose points lie further apart than a 16-bit step, played through
// a render session of the driver server on the PCL XL printer and read back
// by the PCL XL interpreter: the far points land where they were drawn.

#include "GreyPage.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(ZephrinWideSteps, FarPointsLandWhereTheyWereDrawn)
{
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    struct Case {
        const char* name;
        const char* shape;
        int left, top, right, bottom; ///< the ink in job dots (600 dpi from the printable corner)
    };
    // The paper's edges lie 150 dots left of and above the job's origin and
    // 4,950 dots right of it.
    const std::vector<Case> cases = {
        {"a triangle reaching far left", "polygon 1000 1000 -32000 1000 1000 2000", -150, 1000, 1000, 2000},
        {"a far jump there and back", "polygon 1000 1000 32000 1000 -32000 1500 1000 1500", -150, 1000, 4950,
         1500},
        {"near steps only", "polygon 1000 1000 2000 1000 2000 2000 1000 2000", 1000, 1000, 2000, 2000},
    };
    constexpr int dpi = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::TempDir folder("xlwide");
        jobtext::JobEnvironment environment(folder / "state");
        jobtext::JobOptions options;
        options.outputPath = folder / "job.prn";
        const jobtext::JobResult result = environment.run(
            std::string("printer mono-pclxl\ndocument \"Wide\"\npage\n nopen ; brush rgb 0 0 0\n ") + c.shape +
                "\nendpage\nenddocument\n",
            options);
        ASSERT_EQ(result.failure, "");
        std::ifstream in(options.outputPath, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(bytes));
        const auto r = drvtest::PageInterpreter::render(drvtest::PageInterpreter::Language::pclXl,
                                                        options.outputPath, dpi);
        ASSERT_EQ(r.error, "");
        EXPECT_TRUE(r.complaints.empty()) << r.output;
        ASSERT_EQ(r.pages.size(), 1u);
        const drvtest::PixelBox ink = r.pages[0].inkBounds();
        const auto px = [](int dots) { return (dots + 150) * dpi / 600; };
        EXPECT_NEAR(ink.left, px(c.left), 2);
        EXPECT_NEAR(ink.top, px(c.top), 2);
        EXPECT_NEAR(ink.right, px(c.right), 2);
        EXPECT_NEAR(ink.bottom, px(c.bottom), 2);
    }
}

} // namespace
