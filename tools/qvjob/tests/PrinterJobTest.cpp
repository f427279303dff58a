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
#include "PageInterpreter.h"
#include "PrintedJobCheck.h"
#include "RWByteOrder.h"
#include "TempDir.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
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
        {"colour-pcl5e", Language::pcl5e, 1, {"@PJL SET DUPLEX=ON"}, {"@PJL SET DUPLEX=OFF"}, {"ESC &l1H"},
         {"ESC &l2H"}},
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

    // A DEVMODE whose own sizes overrun its file never reaches the module.
    std::string bytes = readFile(f + "/two-sided-mono-pclxl.dm");
    ASSERT_GT(bytes.size(), 16u + 72u);
    bytes[16 + 70] = '\xFF';
    bytes[16 + 71] = '\x7F';
    writeFile(f + "/overrun.dm", bytes);
    std::string said;
    EXPECT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state-mono-pclxl --printer mono-pclxl --devmode " + f +
                                         "/overrun.dm -o " + f + "/overrun.prn " + f + "/job.job",
                         said),
              126);
    EXPECT_TRUE(contains(said, "overrun.dm: the DEVMODE's sizes do not fit the file")) << said;
}

/// Installs, with the font installer's image file, an image holding the
/// scalable face `face` (Windows Latin 1) on DIMM location 6 of the
/// spooler's printer for `profile` in `state`, as the installer dialog's OK
/// leaves it: the file in the driver's folder, the location's path value,
/// the location enabled and the printer marked as having such fonts.
void installFontImage(const std::string& state, const std::string& profile, const char16_t* face)
{
    winshim::setStateDir(state);
    const winshim::PrinterSetup setup = qvprinter::printerSetup(profile);
    {
        const GPrinterDataLock lock{RWWString(setup.name)};
        ASSERT_TRUE(lock.held());
        std::string driverFolder;
        ASSERT_EQ(qvprinter::installPrinter(profile, setup, driverFolder), "");
        std::u16string name = setup.name;
        HANDLE handle = nullptr;
        PRINTER_DEFAULTSW admin{nullptr, nullptr, GPrinterUI::adminAccess};
        ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &admin));
        GDriverServer* server = GDriverServer::instance();
        ASSERT_NE(server, nullptr);
        std::int32_t bound = 0;
        auto* ui = dynamic_cast<GPrinterUI*>(
            server->acquireInterfaceSession(new GDriverUIPrinterKey(handle, RWWString(name), 0), bound));
        ASSERT_NE(ui, nullptr);
        constexpr std::int32_t location = 6;
        EXPECT_EQ(enableMassStorageDevice(ui, location, 1), 1);
        {
            GFontImageFile image(location, ui);
            image.setTitle(RWWString(u"Job fonts"));
            // A scalable face of weight 400, upright, serif, Windows Latin 1 (code 210).
            std::vector<std::uint8_t> record(28, 0);
            rwbytes::putLe16(record, 16, 400);
            record[20] = 0x10;
            record[21] = 2;
            record[24] = 1;
            record[26] = 210;
            EXPECT_TRUE(image.addFont(RWWString(face), RWWString(u"QV image face"), record.data(), record.size()));
            static_cast<void>(image.saveIfDirty());
            EXPECT_FALSE(image.writeFailed());
        }
        static_cast<void>(updateMassStorageFontsFlag(ui));
        EXPECT_EQ(hasMassStorageFonts(ui), 1);
        server->releaseInterfaceSession(bound);
        ClosePrinter(handle);
    }
    winshim::setStateDir("");
}

// A face of a font image the font installer put on a PCL printer is one of
// the printer's fonts for a job printed on it: `font resident` takes it and
// the output selects it with the image's selection string (PCL XL: its font
// name), sending no font of its own.
TEST(PrinterJob, AFaceOfAnInstalledFontImageIsSelectedNotSent)
{
    drvtest::TempDir folder{"qvjobimage"};
    const std::string f = folder.path();
    writeFile(f + "/job.job", "document \"d\"\npage\nfont resident \"QV Image Serif\" 12\n"
                              "text enc 4 at 600 600 \"Image\"\nendpage\nenddocument\n");
    using Language = drvtest::PageInterpreter::Language;
    const struct {
        const char* printer;
        Language language;
        std::vector<const char*> selected, sent;
    } printers[] = {
        {"mono-pclxl", Language::pclXl, {"FontName ubyte_array[13] \"QV image face\""},
         {"BeginFontHeader", "ReadChar"}},
        {"colour-pcl5e", Language::pcl5e, {"QV image face"}, {"ESC )s", "ESC (s"}},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = f + "/state-" + printer;
        std::string said;
        // Before the image: the printer lacks the face and prints another.
        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + state + " --printer " + printer + " -o " + f +
                                             "/without.prn " + f + "/job.job",
                             said),
                  0)
            << said;
        EXPECT_TRUE(contains(said, "the printer has no resident font QV Image Serif")) << said;

        installFontImage(state, printer, u"QV Image Serif");
        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + state + " --printer " + printer + " -o " + f + "/with.prn " +
                                             f + "/job.job",
                             said),
                  0)
            << said;
        EXPECT_FALSE(contains(said, "no resident font")) << said;
        const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(p.language, readFile(f + "/with.prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        for (const char* part : p.selected)
            EXPECT_TRUE(contains(check.dump, part)) << part << "\n" << check.dump.substr(0, 4000);
        for (const char* part : p.sent)
            EXPECT_FALSE(contains(check.dump, part)) << part << "\n" << check.dump.substr(0, 4000);
    }
}

// A font image installed through the sheet's font installer prints by the
// name the installer lists: `font installed` selects the image's face, not
// the resident Univers, and is refused on a printer without the image.
TEST(PrinterJob, AFontInstalledThroughTheSheetIsNamedByTheJob)
{
    drvtest::TempDir folder{"qvjobinstalled"};
    const std::string f = folder.path();
    const std::string image = std::string(DRV_SOURCE_DIR) + "/uilib/tests/golden/one_font_image.qvd";
    writeFile(f + "/install.sheet", "page 7000\ndialog 7500\n  dialog 7100\n    dialog 7200\n      file \"" + image +
                                        "\"\n      click 7201\n    end\n    click 7110\n    ok\n  end\n"
                                        "  click 7047\n  ok\nend\nclick 7049\nok\n");
    const auto job = [](const char* font) {
        return std::string("document \"d\"\npage\nfont ") + font +
               " 12\ntext enc 4 at 600 600 \"Image\"\nendpage\nenddocument\n";
    };
    writeFile(f + "/installed.job", job("installed \"Univers 12pt\""));
    writeFile(f + "/resident.job", job("resident \"Univers\""));
    const struct {
        const char* printer;
        drvtest::PageInterpreter::Language language;
        const char* installed;
        const char* resident;
    } printers[] = {
        {"mono-pclxl", drvtest::PageInterpreter::Language::pclXl, "FontName ubyte_array[7] \"Univers\"",
         "FontName ubyte_array[16] \"Univers       Md\""},
        {"colour-pcl5e", drvtest::PageInterpreter::Language::pcl5e, "Univers", "4148T"},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string state = " --state " + f + "/state-" + p.printer + " --printer " + p.printer;
        std::string said;
        // Without the image the job is refused with its line, not printed in another face.
        EXPECT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/none.prn " + f + "/installed.job", said), 126);
        EXPECT_TRUE(contains(said, "installed.job:3: the printer has no installed font Univers 12pt")) << said;

        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/install.sheet", said), 0) << said;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/installed.prn " + f + "/installed.job", said),
                  0)
            << said;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/resident.prn " + f + "/resident.job", said), 0)
            << said;
        const drvtest::PrintedJobCheck installed = drvtest::checkPrintedJob(p.language, readFile(f + "/installed.prn"));
        const drvtest::PrintedJobCheck resident = drvtest::checkPrintedJob(p.language, readFile(f + "/resident.prn"));
        EXPECT_TRUE(installed.ok) << installed.complaint;
        EXPECT_TRUE(resident.ok) << resident.complaint;
        EXPECT_TRUE(contains(installed.dump, p.installed)) << installed.dump.substr(0, 3000);
        EXPECT_FALSE(contains(installed.dump, p.resident)) << installed.dump.substr(0, 3000);
        EXPECT_TRUE(contains(resident.dump, p.resident)) << resident.dump.substr(0, 3000);
    }
}

// Eight sheet runs of different scripts and eight jobs on the printer, all
// on one state folder at once: every DEVMODE is the one its script gives
// alone, every job prints what it prints alone, and no run fails (rounds:
// QV_STRESS_ROUNDS, 1 by default; 10 for the long run).
TEST(PrinterJob, SheetsAndJobsOnOnePrinterAtOnceGiveWhatEachGivesAlone)
{
    drvtest::TempDir folder{"qvjobstress"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl ";
    const std::vector<std::string> scripts = {
        "page 1000\nspin 1022 1\nok\n",
        "page 1000\nspin 1022 2\nok\n",
        "page 2000\nchoose 2015 \"A4\"\nok\n",
        "page 2000\nchoose 2015 \"Legal\"\npage 1000\nspin 1022 3\nok\n",
        "page 3000\ncheck 3011\nok\n",
        "page 3000\ncheck 3011\npage 2000\nchoose 2015 \"A4\"\nok\n",
        "page 2000\nchoose 2015 \"A4\"\ncancel\n",
        "page 1000\nspin 1022 4\ntype 1011 \"Four copies\"\nclick 1012\nok\n",
    };
    writeFile(f + "/job.job", "document \"d\"\npage\nrect 600 600 1200 1200\nendpage\npage\n"
                              "ellipse 600 600 1800 1200\nendpage\nenddocument\n");
    for (std::size_t i = 0; i < scripts.size(); ++i)
        writeFile(f + "/s" + std::to_string(i) + ".sheet", scripts[i]);
    const auto sheet = [&](std::size_t i, const std::string& out, std::string& said) {
        return runProgram(UISHEET_PATH, state + "-o " + out + " " + f + "/s" + std::to_string(i) + ".sheet", said);
    };
    const auto job = [&](std::size_t i, std::string& said) {
        return runProgram(QVJOB_PATH, "--trace" + state + "--devmode " + f + "/solo" + std::to_string(i) + ".dm " +
                                          f + "/job.job",
                          said);
    };
    std::vector<std::string> soloTraces(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        std::string said;
        ASSERT_EQ(sheet(i, f + "/solo" + std::to_string(i) + ".dm", said), 0) << said;
        ASSERT_EQ(job(i, soloTraces[i]), 0) << soloTraces[i];
    }
    // The runs differ: A4 and two-sided printing show in the trace.
    EXPECT_NE(soloTraces[0], soloTraces[2]);
    EXPECT_NE(soloTraces[0], soloTraces[4]);
    uisheet::expectRunsAtOnceAsAlone(f, soloTraces, 1, sheet, job);
}

} // namespace

namespace {

struct ColourCount {
    std::size_t red = 0;   ///< pixels of a strong red
    std::size_t grey = 0;  ///< pixels of the sample's mid grey (160), not a dither of black and white
    std::string error;
};

// Renders a printer file in colour at 50 dpi and counts red and mid-grey
// pixels of its first page.
ColourCount colourOf(drvtest::PageInterpreter::Language language, const std::string& file, const std::string& folder)
{
    ColourCount out;
    const std::string command = drvtest::PageInterpreter::program(language) +
                                " -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r50 -sOutputFile=" + folder +
                                "/page-%d.ppm " + file + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        out.error = "the interpreter failed: " + command;
        return out;
    }
    const std::string bytes = readFile(folder + "/page-1.ppm");
    // "P6", width, height and 255, with comment lines between them, one
    // white-space byte, then the pixels.
    std::size_t at = 0;
    std::vector<std::string> fields;
    while (fields.size() < 4 && at < bytes.size()) {
        if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        } else if (bytes[at] == '#') {
            at = bytes.find('\n', at);
        } else {
            const std::size_t end = bytes.find_first_of(" \t\r\n", at);
            fields.push_back(bytes.substr(at, end - at));
            at = end;
        }
    }
    const std::size_t pixels = at + 1;
    if (fields.size() != 4 || fields[0] != "P6" || fields[3] != "255" || pixels > bytes.size()) {
        out.error = "not a colour page";
        return out;
    }
    for (std::size_t i = pixels; i + 2 < bytes.size(); i += 3) {
        const int r = static_cast<unsigned char>(bytes[i]), g = static_cast<unsigned char>(bytes[i + 1]),
                  b = static_cast<unsigned char>(bytes[i + 2]);
        if (r > 200 && g < 60 && b < 60)
            ++out.red;
        if (std::abs(r - 160) <= 8 && std::abs(g - 160) <= 8 && std::abs(b - 160) <= 8)
            ++out.grey;
    }
    return out;
}

} // namespace

// A colour printer prints colour on its own defaults: the README's sample
// settings (a sheet that never touches the Colour choice) leave the sample
// job's grey brush a flat grey and a red brush red, on the installed
// printer and on the bare profile alike.
TEST(PrinterJob, AColourPrinterPrintsColourOnItsDefaults)
{
    using Language = drvtest::PageInterpreter::Language;
    drvtest::TempDir folder{"qvjobcolour"};
    const std::string f = folder.path();
    const std::string source = DRV_SOURCE_DIR;
    const std::string redJob = "document \"red\"\npage\nbrush rgb 255 0 0\nrect 600 600 2400 2400\nendpage\nenddocument\n";
    for (const auto& [printer, language] : {std::pair{"colour-pcl5e", Language::pcl5e},
                                            std::pair{"postscript", Language::postScript}}) {
        SCOPED_TRACE(printer);
        DRV_REQUIRE_INTERPRETER(language);
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        const std::string dm = f + "/" + printer + ".dm";
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + dm + " " + source + "/tools/uisheet/sample.sheet", said), 0)
            << said;
        writeFile(f + "/red.job", redJob);
        writeFile(f + "/bare-red.job", std::string("printer ") + printer + "\n" + redJob);
        // The sample job with the sample settings, a red square with them, and
        // the red square on the bare profile (no spooler printer, no DEVMODE).
        const struct {
            std::string job, output, options;
            bool red;
        } runs[] = {
            {source + "/tools/qvjob/sample.job", f + "/sample.prn", state + " --devmode " + dm, false},
            {f + "/red.job", f + "/red.prn", state + " --devmode " + dm, true},
            {f + "/bare-red.job", f + "/bare-red.prn", " --state " + f + "/bare", true},
        };
        for (const auto& run : runs) {
            ASSERT_EQ(runProgram(QVJOB_PATH, "run" + run.options + " -o " + run.output + " " + run.job, said), 0) << said;
            const ColourCount counted = colourOf(language, run.output, f);
            ASSERT_EQ(counted.error, "") << run.output;
            if (run.red)
                EXPECT_GT(counted.red, 1000u) << run.output;
            else
                EXPECT_GT(counted.grey, 1000u) << run.output;
        }
    }
}
