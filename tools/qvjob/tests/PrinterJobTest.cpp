// The job tool on the spooler's printer in a state folder the sheet tool
// configured: what the device sheet sets reaches the printout.
#include "SheetToolSupport.h"
#include "SpoolerPrinter.h"

#include "GDriverServer.h"
#include "GDriverUIPrinterKey.h"
#include "GFontImageFile.h"
#include "GMassStorage.h"
#include "GPrinterUI.h"
#include "GSemaphoreLock.h"
#include "PrintedJobCheck.h"
#include "TempDir.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using uisheet::readFile;
using uisheet::runProgram;
using uisheet::writeFile;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const char* const onePageJob = "document \"d\"\npage\nrect 600 600 1200 1200\nendpage\nenddocument\n";

// A document sheet asks for two-sided printing on A4; the device sheet then
// removes the duplex unit and loads A4 into a tray. The job printed with the
// sheet's DEVMODE on the same state is one-sided and fed from that tray.
TEST(PrinterJob, TheDeviceSheetsDuplexUnitAndTrayReachTheJob)
{
    drvtest::TempDir folder{"qvjobprinter"};
    const std::string f = folder.path();
    writeFile(f + "/job.job", onePageJob);
    writeFile(f + "/two-sided.sheet", "page 3000\ncheck 3011\npage 2000\nchoose 2015 \"A4\"\nok\n");
    using Language = drvtest::PageInterpreter::Language;
    // PCL XL and PCL 5 print two-sided by the job's PJL alone.
    const struct {
        const char* printer;
        Language language;
        int tray; // index in the device sheet's tray list
        std::vector<const char*> twoSided, oneSided, firstTray, assignedTray;
    } printers[] = {
        {"mono-pclxl", Language::pclXl, 1, {"@PJL SET DUPLEX=ON"}, {"@PJL SET DUPLEX=OFF"},
         {"MediaSource ubyte 4"}, {"MediaSource ubyte 5"}},
        {"colour-pcl5e", Language::pcl5e, 0, {"@PJL SET DUPLEX=ON"}, {"@PJL SET DUPLEX=OFF"}, {"ESC &l1H"},
         {"ESC &l1H"}},
        {"postscript", Language::postScript, 1, {"@PJL SET DUPLEX=ON", "/Duplex true"},
         {"@PJL SET DUPLEX=OFF", "/Duplex false"}, {"/MediaPosition 0"}, {"/MediaPosition 1"}},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        const std::string dm = f + "/two-sided-" + printer + ".dm";
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + dm + " " + f + "/two-sided.sheet", said), 0) << said;
        const auto print = [&](const std::string& out) {
            std::string said;
            EXPECT_EQ(runProgram(QVJOB_PATH, "run" + state + " --devmode " + dm + " -o " + out + " " + f + "/job.job",
                                 said),
                      0)
                << said;
            const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(p.language, readFile(out));
            EXPECT_TRUE(check.ok) << check.complaint;
            return check.dump;
        };
        const std::string before = print(f + "/before-" + printer + ".prn");
        for (const auto& shown : {p.twoSided, p.firstTray})
            for (const char* part : shown)
                EXPECT_TRUE(contains(before, part)) << part << "\n" << before.substr(0, 3000);

        writeFile(f + "/device.sheet", "page 7000\nuncheck 7023\npage 12000\nselect 12003 " + std::to_string(p.tray) +
                                           "\nchoose 12006 \"A4\"\nok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/device.sheet", said), 0) << said;
        const std::string after = print(f + "/after-" + printer + ".prn");
        for (const auto& shown : {p.oneSided, p.assignedTray})
            for (const char* part : shown)
                EXPECT_TRUE(contains(after, part)) << part << "\n" << after.substr(0, 3000);
        for (const char* gone : p.twoSided)
            EXPECT_FALSE(contains(after, gone)) << gone;
    }
}

} // namespace
