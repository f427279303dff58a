// The document sheet end to end, by control id through the sheet tool: A4
// saved as a quick set and OK gives a DEVMODE whose private settings hold
// A4 and no sheet state; reopened from it the sheet shows A4 and the set;
// Cancel gives the DEVMODE back unchanged and keeps only the new quick set;
// the job tool prints each printer's DEVMODE on A4.
#include "SheetToolSupport.h"

#include "DscChecker.h"
#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GValueAttribute.h"
#include "PageInterpreter.h"
#include "Pcl5eChecker.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace uisheet {
namespace {

class ReadOnlyDevMode : public GDriverDevMode {
public:
    ReadOnlyDevMode() : GDriverDevMode(nullptr) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

/// The private settings of a DEVMODE file's DEVMODE.
std::unique_ptr<GAttributeComposite> privateSettings(const std::string& file)
{
    if (file.size() != 16 + devmode::totalSize)
        return nullptr;
    ReadOnlyDevMode dm;
    std::memcpy(dm.buffer(), file.data() + 16, devmode::totalSize);
    return std::unique_ptr<GAttributeComposite>(dm.restoreSettings());
}

const GObject* child(const GObject* parent, std::uint32_t key)
{
    return parent ? const_cast<GObject*>(parent)->findByKey(key) : nullptr;
}

std::int16_t value(const GObject* parent, std::uint32_t group, std::uint32_t key)
{
    const auto* v = dynamic_cast<const GValueAttribute*>(child(child(parent, group), key));
    return v ? v->value() : -1;
}

/// The line of `dump` (sheet.txt) that starts with the item's id.
std::string itemLine(const std::string& dump, int id)
{
    const std::string start = "\n  " + std::to_string(id) + " ";
    const std::size_t at = dump.find(start);
    if (at == std::string::npos)
        return {};
    return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

TEST(SheetEndToEnd, OkReopenAndCancelThroughTheDocumentSheet)
{
    drvtest::TempDir folder{"sheetend"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    writeFile(f + "/a4.sheet", "page 2000\n"
                               "choose 2015 \"A4\"\n"
                               "page 3000\n"
                               "type 1011 \"Office A4\"\n"
                               "click 1012\n"
                               "ok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/a4 -o " + f + "/a4.dm " + f + "/a4.sheet", said), 0)
        << said;
    const std::string a4 = readFile(f + "/a4.dm");
    const std::unique_ptr<GAttributeComposite> settings = privateSettings(a4);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(value(settings.get(), 362, 260), 23) << "A4";
    EXPECT_EQ(child(settings.get(), 283), nullptr) << "the sheet's own state stays out of the DEVMODE";
    EXPECT_NE(itemLine(readFile(f + "/a4/sheet.txt"), 1011).find("\"Office A4\""), std::string::npos)
        << readFile(f + "/a4/sheet.txt");

    // Reopened from that DEVMODE: A4 and the saved set; Cancel keeps the DEVMODE.
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a4.dm --pages " + f + "/look -o " + f +
                                           "/look.dm " + f + "/look.sheet",
                         said),
              0)
        << said;
    std::string dump = readFile(f + "/look/sheet.txt");
    EXPECT_NE(itemLine(dump, 2015).find("\"A4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Office A4"), std::string::npos) << dump;
    EXPECT_EQ(readFile(f + "/look.dm"), a4);

    // Letter saved as a second set, then Cancel: the DEVMODE comes back as it
    // went in, and only the quick sets were stored.
    writeFile(f + "/letter.sheet", "page 2000\n"
                                   "choose 2015 \"Letter\"\n"
                                   "page 3000\n"
                                   "type 1011 \"Plain letter\"\n"
                                   "click 1012\n"
                                   "cancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a4.dm -o " + f + "/letter.dm " + f +
                                           "/letter.sheet",
                         said),
              0)
        << said;
    EXPECT_EQ(readFile(f + "/letter.dm"), a4);
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a4.dm --pages " + f + "/after " + f +
                                           "/look.sheet",
                         said),
              0)
        << said;
    dump = readFile(f + "/after/sheet.txt");
    EXPECT_NE(itemLine(dump, 2015).find("\"A4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Plain letter"), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Office A4"), std::string::npos) << dump;
}

TEST(SheetEndToEnd, EachPrintersSheetSettingsPrintThroughTheJobTool)
{
    drvtest::TempDir folder{"sheetprint"};
    const std::string f = folder.path();
    writeFile(f + "/a4.sheet", "page 2000\nchoose 2015 \"A4\"\nok\n");
    writeFile(f + "/job.txt", "devmode \"a4.dm\"\n"
                              "document \"Sheet settings\"\n"
                              "page ; rect 300 300 1500 900 ; endpage\n"
                              "page ; ellipse 600 600 1800 1800 ; endpage\n"
                              "enddocument\n");
    using Language = drvtest::PageInterpreter::Language;
    const struct {
        const char* printer;
        const char* shown;
        Language language;
    } printers[] = {
        {"mono-pclxl", "MediaSize ubyte_array[2] \"A4\"", Language::pclXl},
        {"colour-pcl5e", "ESC &l26A", Language::pcl5e},
        {"postscript", "/PageSize [595 842]", Language::postScript},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, "--printer " + printer + " -o " + f + "/a4.dm " + f + "/a4.sheet", said), 0)
            << said;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state --printer " + printer + " -o " + f + "/out.prn " +
                                             f + "/job.txt",
                             said),
                  0)
            << said;
        const std::string printed = readFile(f + "/out.prn");
        const std::vector<std::uint8_t> bytes(printed.begin(), printed.end());
        std::string dump = printed;
        if (printer == "mono-pclxl") {
            const auto report = drvtest::pclxl::checkPclXl(bytes);
            EXPECT_TRUE(report.ok()) << report.summary();
            dump = report.dump;
        } else if (printer == "colour-pcl5e") {
            const auto report = drvtest::pcl5e::checkPcl5e(bytes);
            EXPECT_TRUE(report.ok()) << report.summary();
            dump = report.dump;
        } else {
            const auto report = drvtest::checkDsc(drvtest::decodeTbcp(printed));
            EXPECT_TRUE(report.ok()) << report.text();
        }
        EXPECT_NE(dump.find(p.shown), std::string::npos) << dump.substr(0, 3000);

        // Printed by the interpreter: two pages in A4's proportions.
        bool mustFail = false;
        if (const std::string why = drvtest::PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            if (mustFail) {
                ADD_FAILURE() << why;
            }
            continue;
        }
        const auto rendering = drvtest::PageInterpreter::render(p.language, f + "/out.prn", 30);
        EXPECT_TRUE(rendering.error.empty()) << rendering.error;
        EXPECT_TRUE(rendering.complaints.empty()) << rendering.output;
        ASSERT_EQ(rendering.pages.size(), 2u) << rendering.output;
        for (const drvtest::GreyPage& page : rendering.pages) {
            const double ratio = static_cast<double>(page.height()) / page.width();
            EXPECT_NEAR(ratio, 1169.0 / 827.0, 0.03) << page.width() << " x " << page.height();
        }
    }
}

} // namespace
} // namespace uisheet
