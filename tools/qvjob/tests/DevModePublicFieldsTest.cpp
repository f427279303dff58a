// Another driver's DEVMODE gives a job what its public fields mark: the
// orientation, the copies and two-sided printing. A job printed with such a
// DEVMODE file prints the same bytes as the job whose settings say the same.
#include "SheetToolSupport.h"

#include "GDevModeFileHeader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using uisheet::readFile;
using uisheet::runProgram;
using uisheet::writeFile;

constexpr std::uint32_t dmOrientation = 0x1, dmCopies = 0x100, dmDuplex = 0x1000;

/// A DEVMODE file of another driver: a public part of `size` bytes (the
/// fields past it are not there), the fields marked by `fields`.
std::string foreignDevMode(std::uint16_t size, std::uint32_t fields, std::int16_t orientation, std::int16_t copies,
                           std::int16_t duplex)
{
    std::vector<std::uint8_t> dm(size, 0);
    const auto put = [&dm](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes && at + static_cast<std::size_t>(i) < dm.size(); ++i)
            dm[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    for (std::size_t i = 0; i < 9; ++i)
        dm[2 * i] = static_cast<std::uint8_t>("Elsewhere"[i]);
    put(64, 0x401, 2);
    put(68, size, 2);
    put(72, fields, 4);
    put(76, static_cast<std::uint16_t>(orientation), 2);
    put(86, static_cast<std::uint16_t>(copies), 2);
    put(94, static_cast<std::uint16_t>(duplex), 2);
    const std::vector<std::uint8_t> file = devModeFileBytes(dm.data(), size);
    return std::string(file.begin(), file.end());
}

TEST(DevModePublicFields, PrintAsTheSettingsTheyMark)
{
    struct Case {
        const char* name;
        std::string devMode;
        const char* settings; ///< what the DEVMODE gives, as a job text's lines
    };
    const std::uint32_t all = dmOrientation | dmCopies | dmDuplex;
    const Case cases[] = {
        {"portrait, long edge", foreignDevMode(156, all, 1, 3, 2), "set 362/265 0\nset 364/291 3\nset 362/253 2\n"},
        {"landscape, short edge", foreignDevMode(156, all, 2, 2, 3), "set 362/265 90\nset 364/291 2\nset 362/253 2\n"},
        {"landscape, long edge", foreignDevMode(156, all, 2, 1, 2), "set 362/265 90\nset 364/291 1\nset 362/253 1\n"},
        {"unmarked fields", foreignDevMode(156, 0, 2, 4, 2), ""},
        {"odd values", foreignDevMode(156, all, 7, 0, 9), "set 362/253 0\n"},
        // dmSize ends before dmCopies: only the orientation is there.
        {"short public part", foreignDevMode(80, all, 2, 5, 3), "set 362/265 90\n"},
    };
    drvtest::TempDir folder{"devmode-public"};
    const std::string f = folder.path();
    const std::string job = "document \"d\"\npage\nrect 600 600 2400 1800\nendpage\n"
                            "page\nrect 900 900 3000 2400\nendpage\nenddocument\n";
    for (const char* printer : {"mono-pclxl", "colour-pcl5e", "postscript"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(printer) + ": " + c.name);
            writeFile(f + "/d.dm", c.devMode);
            writeFile(f + "/given.job", std::string("printer ") + printer + "\n" + job);
            writeFile(f + "/set.job", std::string("printer ") + printer + "\n" + c.settings + job);
            std::string said;
            ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state --devmode " + f + "/d.dm -o " + f +
                                                 "/given.prn " + f + "/given.job",
                                 said),
                      0)
                << said;
            ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state -o " + f + "/set.prn " + f + "/set.job", said),
                      0)
                << said;
            const std::string given = readFile(f + "/given.prn");
            EXPECT_FALSE(given.empty());
            EXPECT_TRUE(given == readFile(f + "/set.prn"));
        }
    }
}

} // namespace
