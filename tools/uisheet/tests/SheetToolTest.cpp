// The sheet tool in its own process: a fixture printer's sheets opened
// through the printer interface module, what OK and Cancel leave in the
// DEVMODE file, the pictures of the pages, refused acts and inputs, and a
// DEVMODE file's private settings taken by the job tool's `devmode` line.
#include "SheetToolSupport.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GValueAttribute.h"
#include "GoldenBytes.h"
#include "PrintedJobCheck.h"
#include "TempDir.h"
#include "TraceLanguage.h"
#include "TraceShape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace uisheet {
namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(SheetTool, OkGivesTheDriversDevModeAndCancelKeepsTheOneItStartedFrom)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "page 3000\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state --pages " + f + "/pages -o " + f + "/ok.dm " + f +
                                           "/ok.sheet",
                         said),
              0)
        << said;
    const std::string ok = readFile(f + "/ok.dm");
    ASSERT_EQ(ok.size(), 16u + devmode::totalSize);
    EXPECT_EQ(ok.substr(0, 4), "QVDM");
    for (const char* page : {"3000", "6000", "2000", "4000", "1000"})
        EXPECT_TRUE(std::filesystem::exists(f + "/pages/page-" + std::string(page) + ".png")) << page;
    EXPECT_FALSE(std::filesystem::exists(f + "/pages/page-6500.png")) << "not a PostScript printer";
    EXPECT_TRUE(contains(readFile(f + "/pages/sheet.txt"), "dialog 3000 "));

    // Started from that DEVMODE and cancelled: the same bytes come back.
    writeFile(f + "/cancel.sheet", "page 2000\ncancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state --devmode " + f + "/ok.dm -o " + f + "/cancel.dm " +
                                           f + "/cancel.sheet",
                         said),
              0)
        << said;
    EXPECT_EQ(readFile(f + "/cancel.dm"), ok);

    // The same script from standard input ("-"), and a pipe named as the script.
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state -o " + f + "/file.dm " + f + "/ok.sheet", said), 0)
        << said;
    const std::string piped = "--state " + f + "/state -o " + f + "/piped.dm ";
    for (const std::string& command :
         {std::string(UISHEET_PATH) + " " + piped + "- < " + f + "/ok.sheet",
          "cat " + f + "/ok.sheet | " + UISHEET_PATH + " " + piped + "/dev/stdin"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(runProgram("sh -c", "'" + command + "'", said), 0) << said;
        EXPECT_EQ(readFile(f + "/piped.dm"), readFile(f + "/file.dm"));
    }

    ASSERT_EQ(runProgram(UISHEET_PATH, "--printer postscript --pages " + f + "/ps " + f + "/ok.sheet", said), 0)
        << said;
    EXPECT_TRUE(std::filesystem::exists(f + "/ps/page-6500.png"));

    ASSERT_EQ(runProgram(UISHEET_PATH, "--device --pages " + f + "/device -o " + f + "/device.dm " + f + "/ok.sheet",
                         said),
              1)
        << "the device sheet has no page 3000";
    EXPECT_TRUE(contains(said, "ok.sheet:1: the sheet has no page 3000")) << said;
    writeFile(f + "/device.sheet", "page 7000\nok\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, "--device --pages " + f + "/device -o " + f + "/device.dm " + f +
                                           "/device.sheet",
                         said),
              0)
        << said;
    EXPECT_TRUE(std::filesystem::exists(f + "/device/page-12000.png"));
    EXPECT_TRUE(std::filesystem::exists(f + "/device/page-7000.png"));
    EXPECT_EQ(readFile(f + "/device.dm").size(), 16u + devmode::totalSize);
}

TEST(SheetTool, RefusedActsScriptsAndFiles)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    writeFile(f + "/missing.sheet", "page 3000\nclick 9999\nok\n");
    writeFile(f + "/bad.sheet", "page 3000\npress 3011\nok\n");
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/damaged.dm", std::string("QVDM\x01\x00\x10\x00\xFF\xFF\x00\x00\x00\x00\x00\x00", 16));
    const struct {
        const char* name;
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"an item the page lacks", "-o " + f + "/out.dm " + f + "/missing.sheet", 1,
         "missing.sheet:2: click 9999 was refused (refused click 9999: no such item)"},
        {"an unknown act", f + "/bad.sheet", 126, "bad.sheet:2: unknown act \"press\""},
        {"no script", f + "/none.sheet", 124, "cannot read " + f + "/none.sheet: No such file or directory"},
        {"a folder as the script", f, 124, "cannot read " + f + ": not a file"},
        {"a damaged DEVMODE file", "--devmode " + f + "/damaged.dm " + f + "/ok.sheet", 126,
         "the DEVMODE file's header does not match its size"},
        {"an unknown printer", "--printer laser " + f + "/ok.sheet", 127, "unknown printer 'laser'"},
        {"an unknown option", "--colour " + f + "/ok.sheet", 127, "unknown option '--colour'"},
        {"a device sheet from a DEVMODE", "--device --devmode " + f + "/damaged.dm " + f + "/ok.sheet", 127, "usage"},
    };
    for (const auto& c : cases) {
        std::string said;
        EXPECT_EQ(runProgram(UISHEET_PATH, c.arguments, said), c.status) << c.name << "\n" << said;
        EXPECT_TRUE(contains(said, c.said)) << c.name << "\n" << said;
    }
    EXPECT_FALSE(std::filesystem::exists(f + "/out.dm")) << "a refused act writes no DEVMODE";
}

// A script whose dialog blocks or answers do not match what the sheet did is
// refused with the line, and nothing is written: the user's sheet did
// something other than the script says.
TEST(SheetTool, DialogBlocksAndAnswersMustMatchWhatTheSheetDid)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    const struct {
        const char* name;
        const char* script;
        const char* said;
    } cases[] = {
        {"a block never opened", "page 2000\ndialog 8000\ncancel\nend\nok\n",
         ":2: dialog 8000 was never opened after this block"},
        {"a block after the click that opens it", "page 2000\nclick 2016\ndialog 8000\ncancel\nend\nok\n",
         ":2: click 2016 opened dialog 8000, which no `dialog 8000` block before this act plays (it was cancelled)"},
        {"no block at all", "page 2000\nclick 2016\nok\n",
         ":2: click 2016 opened dialog 8000, which no `dialog 8000` block before this act plays (it was cancelled)"},
        {"an item of another page", "page 2000\ncheck 3011\nok\n",
         ":2: check 3011: no such item; page 3000 holds it: give `page 3000` before this act"},
        {"an item of the page behind the dialog", "page 2000\ndialog 8000\nclick 2016\ncancel\nend\nclick 2016\nok\n",
         ":3: click 2016 was refused (refused click 2016: no such item); page 2000 holds it: give `page 2000` before "
         "this act, outside the dialog block"},
        {"a file no chooser took", "page 2000\nfile \"fault.sheet\"\nok\n", ":2: no file chooser took this file"},
        {"an unknown template", "page 2000\ndialog 4242\nend\nok\n", ":2: the driver has no dialog template 4242"},
        {"an answer no message box took", "page 1000\nanswer yes\nok\n", ":2: no message box took this answer"},
    };
    for (const auto& c : cases) {
        writeFile(f + "/fault.sheet", c.script);
        std::string said;
        EXPECT_EQ(runProgram("cd " + f + " &&", std::string(UISHEET_PATH) + " -o fault.dm --pages pages fault.sheet", said), 1)
            << c.name;
        EXPECT_TRUE(contains(said, "fault.sheet" + std::string(c.said))) << c.name << "\n" << said;
        EXPECT_FALSE(std::filesystem::exists(f + "/fault.dm")) << c.name;
        // The sheet as the failed script left it, to find the ids with.
        EXPECT_TRUE(contains(readFile(f + "/pages/sheet.txt"), "dialog 2000 ")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(f + "/pages/page-3000.png")) << c.name;
        std::filesystem::remove_all(f + "/pages");
    }
}

// A held arrow steps once per repeat: spin 1022 5 is five steps up, -2
// two down.
// A quick set the full pool cannot take ends the run as a refused act, with
// the sheet's notice and the act's line; nothing is written.
TEST(SheetTool, AQuickSetTheFullPoolRefusesFailsTheRun)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    std::string script = "page 1000\n";
    for (int i = 1; i <= 11; ++i) // the eleventh set finds the pool full
        script += "spin 1022 1\ntype 1011 \"Set " + std::to_string(i) + "\"\nclick 1012\n";
    writeFile(f + "/full.sheet", script + "ok\n");
    std::string said;
    EXPECT_EQ(runProgram(UISHEET_PATH, "-o " + f + "/full.dm " + f + "/full.sheet", said), 1);
    EXPECT_TRUE(contains(said, "full.sheet:34: click 1012: the sheet said \"No further quick set can be stored. "
                               "Delete one first.\"")) << said;
    EXPECT_FALSE(std::filesystem::exists(f + "/full.dm"));
}

TEST(SheetTool, SpinStepsAsOftenAsItsDeltaSays)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    writeFile(f + "/spin.sheet", "page 1000\nspin 1022 5\nspin 1022 -2\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--pages " + f + "/pages " + f + "/spin.sheet", said), 0) << said;
    EXPECT_TRUE(contains(readFile(f + "/pages/sheet.txt"), "  1021 edit \"4\"\n")) << readFile(f + "/pages/sheet.txt");
}

// The font installer from a script: `file` answers the add-fonts dialog's
// file chooser with a font image, which the printer then keeps on a DIMM,
// as the installer lists it when opened again.
TEST(SheetTool, AFontImageIsInstalledThroughTheFileChooser)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    const std::string image = std::string(DRV_SOURCE_DIR) + "/uilib/tests/golden/one_font_image.qvd";
    writeFile(f + "/install.sheet", "page 7000\n"
                                    "dialog 7500\n"
                                    "  dialog 7100\n"
                                    "    dialog 7200\n"
                                    "      file \"" + image + "\"\n"
                                    "      click 7201\n"
                                    "    end\n"
                                    "    click 7110\n"
                                    "    ok\n"
                                    "  end\n"
                                    "  click 7047\n"
                                    "  ok\n"
                                    "end\n"
                                    "click 7049\n"
                                    "ok\n");
    // DIMM fonts stay on: the installer opens from its button.
    writeFile(f + "/look.sheet", "page 7000\ndialog 7500\n  dialog 7100\n    select 7105 0\n    cancel\n  end\n"
                                 "  click 7048\n  ok\nend\nclick 7049\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state --device " + f + "/install.sheet", said), 0) << said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state --device --pages " + f + "/pages " + f + "/look.sheet",
                         said),
              0)
        << said;
    const std::string sheet = readFile(f + "/pages/sheet.txt");
    EXPECT_TRUE(contains(sheet, "7105 listbox")) << sheet;
    EXPECT_TRUE(contains(sheet, "items=[Golden]")) << sheet;
    EXPECT_TRUE(contains(sheet, "items=[Univers")) << sheet;

    // A path that is no file is the script's fault, with its line.
    writeFile(f + "/missing.sheet", "page 7000\nfile \"" + f + "/none.qvd\"\nok\n");
    EXPECT_EQ(runProgram(UISHEET_PATH, "--device " + f + "/missing.sheet", said), 1);
    EXPECT_TRUE(contains(said, "missing.sheet:2: file: no such file " + f + "/none.qvd")) << said;
}

TEST(SheetTool, TheDevModeGoesToStandardOutputForADash)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "page 1000\ntype 1021 \"3\"\nleave 1021\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state -o " + f + "/file.dm " + f + "/ok.sheet", said), 0)
        << said;
    ASSERT_EQ(runProgram("sh -c", "'" + std::string(UISHEET_PATH) + " --state " + f + "/state -o - " + f +
                                      "/ok.sheet > " + f + "/out.dm'",
                         said),
              0)
        << said;
    EXPECT_EQ(readFile(f + "/out.dm"), readFile(f + "/file.dm"));
    EXPECT_FALSE(std::filesystem::exists(f + "/-"));
}

// What a user needs to write the next script: every modal dialog the script
// acted in is pictured and listed beside the pages, and every message box is
// told with its answer; a clamped copy count shows alike in the edit and
// its arrows.
TEST(SheetTool, PagesShowTheDialogsAndTheMessageBoxesAreTold)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    // Saving a custom size under a name that exists asks before replacing it.
    writeFile(f + "/custom.sheet", "page 2000\n"
                                   "dialog 8000\ntype 2050 \"Mine\"\nclick 2051\ncancel\nend\nclick 2016\n"
                                   "dialog 8000\ntype 2050 \"Mine\"\nanswer no\nclick 2051\ncancel\nend\n"
                                   "click 2016\n"
                                   "page 1000\ntype 1021 \"99999\"\nanswer ok\nleave 1021\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--pages " + f + "/pages " + f + "/custom.sheet", said), 0) << said;
    EXPECT_TRUE(contains(said, "uisheet: message box \"Custom Paper Size\": \"A custom paper size of this name "
                               "exists already. Replace it?\", answered no (" +
                                   f + "/custom.sheet:10)"))
        << said;
    EXPECT_TRUE(contains(said, "uisheet: message box \"Printing Preferences\": \"The number of copies must lie "
                               "between 1 and 999; it is set to 999.\", answered ok (" +
                                   f + "/custom.sheet:17)"))
        << said;
    // The help names what a script writer needs.
    ASSERT_EQ(runProgram(UISHEET_PATH, "--help", said), 0);
    for (const char* told : {"dialog-<template>.png", "sheet.txt", "answer ok|cancel|yes|no", "dialog TEMPLATE",
                             "standard error", "--state DIR"})
        EXPECT_TRUE(contains(said, told)) << told;
    const std::string png = readFile(f + "/pages/dialog-8000.png");
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const std::string sheet = readFile(f + "/pages/sheet.txt");
    EXPECT_TRUE(contains(sheet, "dialog 8000 \"Custom Paper Size\"")) << sheet;
    EXPECT_TRUE(contains(sheet, "  11411 edit")) << sheet;
    EXPECT_TRUE(contains(sheet, "  1021 edit \"999\"\n")) << sheet;
    EXPECT_TRUE(contains(sheet, "  1022 updown \"\" pos=999\n")) << sheet;
}

/// The DEVMODE class over no printer, to put a setting into a DEVMODE's
/// private settings as the pages would.
class BareDevMode : public GDriverDevMode {
public:
    BareDevMode() : GDriverDevMode(nullptr) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

GAttributeComposite* group(GAttributeComposite& parent, std::uint32_t key)
{
    for (int i = 0; i < parent.entries(); ++i)
        if (auto* g = dynamic_cast<GAttributeComposite*>(parent.at(static_cast<std::uint32_t>(i))); g && g->key() == key)
            return g;
    auto* made = new GAttributeComposite(key);
    parent.append(made);
    return made;
}

TEST(SheetTool, TheJobToolTakesTheDevModesPrivateSettingsFromTheJobText)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "-o " + f + "/sheet.dm " + f + "/ok.sheet", said), 0) << said;

    // Four pages a sheet, held only in the private settings.
    const std::string file = readFile(f + "/sheet.dm");
    ASSERT_EQ(file.size(), 16u + devmode::totalSize);
    BareDevMode dm;
    std::memcpy(dm.buffer(), file.data() + 16, devmode::totalSize);
    std::unique_ptr<GAttributeComposite> settings(dm.restoreSettings());
    ASSERT_NE(settings, nullptr);
    GAttributeComposite* layout = group(*group(*settings, 362), 329);
    delete layout->removeByKey(266);
    layout->append(new GValueAttribute(4, 266));
    ASSERT_EQ(dm.storeSettings(settings.get()), 1);
    writeFile(f + "/nup.dm", file.substr(0, 16) + std::string(reinterpret_cast<const char*>(dm.buffer()),
                                                             devmode::totalSize));

    // In the trace printer's dots: the visit log shows the pages' own numbers.
    const std::string pages = "units 300\ndocument \"d\"\n" + drvtest::tracePages(5) + "enddocument\n";
    writeFile(f + "/plain.job", pages);
    writeFile(f + "/nup.job", "devmode \"nup.dm\"  # beside the job text\n" + pages);
    writeFile(f + "/sheet.job", "devmode \"sheet.dm\"\n" + pages);
    const auto shape = [&](const std::string& arguments) {
        std::string trace;
        EXPECT_EQ(runProgram(QVJOB_PATH, "--trace --state " + f + "/jobstate " + arguments, trace), 0) << trace;
        return drvtest::traceShape(trace);
    };
    EXPECT_EQ(shape(f + "/plain.job"), "<[1][2][3][4][5]>");
    EXPECT_EQ(shape(f + "/sheet.job"), "<[1][2][3][4][5]>");
    EXPECT_EQ(shape(f + "/nup.job"), "<[1234][5]>");
    EXPECT_EQ(shape("--devmode " + f + "/nup.dm " + f + "/plain.job"), "<[1234][5]>");

    // The file is only read, and a missing or damaged one refuses the job.
    writeFile(f + "/missing.job", "devmode \"gone.dm\"\n" + pages);
    EXPECT_EQ(runProgram(QVJOB_PATH, "--trace --state " + f + "/jobstate " + f + "/missing.job", said), 126);
    EXPECT_TRUE(contains(said, "missing.job:1: gone.dm: cannot read it: No such file or directory")) << said;
    EXPECT_FALSE(std::filesystem::exists(f + "/gone.dm"));
    writeFile(f + "/short.dm", file.substr(0, file.size() - 1));
    writeFile(f + "/short.job", "\ndevmode \"short.dm\"\n" + pages);
    EXPECT_EQ(runProgram(QVJOB_PATH, "--trace --state " + f + "/jobstate " + f + "/short.job", said), 126);
    EXPECT_TRUE(contains(said, "short.job:2: short.dm: the DEVMODE file's header does not match its size")) << said;
    writeFile(f + "/late.job", "document \"d\"\ndevmode \"nup.dm\"\nenddocument\n");
    EXPECT_EQ(runProgram(QVJOB_PATH, "--trace --state " + f + "/jobstate " + f + "/late.job", said), 126);
    EXPECT_TRUE(contains(said, "late.job:2: devmode comes after the document began (line 1)")) << said;
}

// Sheet runs and job runs on one state folder at once: every run gives what
// it gives alone (rounds: QV_STRESS_ROUNDS, 2 by default; 10 for the long run).
TEST(SheetTool, RunsOnOneStateAtOnceGiveWhatEachGivesAlone)
{
    drvtest::TempDir folder{"uisheet"};
    const std::string f = folder.path();
    const std::string state = f + "/state";
    const std::vector<std::string> scripts = {
        "page 1000\nspin 1022 1\nok\n",
        "page 1000\nspin 1022 2\nok\n",
        "page 2000\nchoose 2015 \"A4\"\nok\n",
        "page 2000\nchoose 2015 \"A4\"\npage 1000\nspin 1022 3\nok\n",
    };
    const std::string pages = "document \"d\"\n" + drvtest::tracePages(3) + "enddocument\n";
    writeFile(f + "/job.job", pages);
    for (std::size_t i = 0; i < scripts.size(); ++i)
        writeFile(f + "/s" + std::to_string(i) + ".sheet", scripts[i]);
    const auto sheet = [&](std::size_t i, const std::string& out, std::string& said) {
        return runProgram(UISHEET_PATH, "--state " + state + " -o " + out + " " + f + "/s" + std::to_string(i) +
                                            ".sheet",
                          said);
    };
    const auto job = [&](std::size_t i, std::string& said) {
        return runProgram(QVJOB_PATH, "--trace --state " + state + " --devmode " + f + "/solo" + std::to_string(i) +
                                          ".dm " + f + "/job.job",
                          said);
    };
    std::vector<std::string> soloTraces(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        std::string said;
        ASSERT_EQ(sheet(i, f + "/solo" + std::to_string(i) + ".dm", said), 0) << said;
        ASSERT_EQ(job(i, soloTraces[i]), 0) << soloTraces[i];
    }
    expectRunsAtOnceAsAlone(f, soloTraces, 2, sheet, job);
}

} // namespace
} // namespace uisheet

namespace uisheet {
namespace {

// What tools/sample-job.sh runs once the tools are built: the sample sheet
// on each printer (the sample printer's pages kept as PNG files, which the
// README says equal the goldens byte for byte), then the sample job with
// the DEVMODE each sheet left, which the printer's output shows: A4 paper
// and two copies.
TEST(SheetTool, TheReadmesSampleSheetPagesAndJob)
{
    drvtest::TempDir folder{"samplesheet"};
    const std::string out = folder.path() + "/out";
    const std::string source = DRV_SOURCE_DIR;
    const struct {
        const char* printer;
        std::vector<const char*> shown;
    } printers[] = {
        {"mono-pclxl", {"MediaSize ubyte_array[2] \"A4\"", "PageCopies uint16 2"}},
        {"colour-pcl5e", {"ESC &l26A", "ESC &l2X"}},
        {"postscript", {"/PageSize [595 842]", "/NumCopies 2"}},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string pages = printer == "mono-pclxl" ? " --pages " + out + "/pages" : "";
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + out + "/sheet-state --printer " + printer + pages + " -o " +
                                               out + "/sample-" + printer + ".dm " + source +
                                               "/tools/uisheet/sample.sheet",
                             said),
                  0)
            << said;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + out + "/state --printer " + printer + " --devmode " + out +
                                             "/sample-" + printer + ".dm -o " + out + "/sample-job-" + printer +
                                             ".prn " + source + "/tools/qvjob/sample.job",
                             said),
                  0)
            << said;
        using Language = drvtest::PageInterpreter::Language;
        const Language language = printer == "mono-pclxl"     ? Language::pclXl
                                  : printer == "colour-pcl5e" ? Language::pcl5e
                                                              : Language::postScript;
        const drvtest::PrintedJobCheck check =
            drvtest::checkPrintedJob(language, readFile(out + "/sample-job-" + printer + ".prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        const std::string& dump = check.dump;
        for (const char* shown : p.shown)
            EXPECT_TRUE(contains(dump, shown)) << shown << "\n" << dump.substr(0, 4000);
    }
    for (const char* page : {"3000", "6000", "2000", "4000", "1000"}) {
        const std::string png = readFile(out + "/pages/page-" + std::string(page) + ".png");
        EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/page-" + std::string(page) + ".png",
                                               std::vector<std::uint8_t>(png.begin(), png.end())))
            << page;
    }
}

} // namespace
} // namespace uisheet
