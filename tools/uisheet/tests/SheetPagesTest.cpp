// The pictures of the pages the sheet tool writes: every page of both
// sheets of each printer against its golden, and the previews painted with
// the settings the script left, so an act that changes a setting changes
// its preview in the next picture, as a sheet opened on those settings
// draws it.
#include "SheetToolSupport.h"

#include "GoldenBytes.h"
#include "TempDir.h"

#include "winshim/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uisheet {
namespace {

TEST(SheetPages, EveryPageOfBothSheetsOnEachPrinterMatchesItsGolden)
{
    drvtest::TempDir folder{"uisheetpages"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    for (const char* printer : {"mono-pclxl", "colour-pcl5e", "postscript"}) {
        for (const bool device : {false, true}) {
            SCOPED_TRACE(std::string(printer) + (device ? " device" : " document"));
            const std::string out = f + "/" + printer + (device ? "-device" : "");
            std::string said;
            ASSERT_EQ(runProgram(UISHEET_PATH, std::string("--printer ") + printer + (device ? " --device" : "") +
                                                   " --pages " + out + " " + f + "/ok.sheet",
                                 said),
                      0)
                << said;
            std::vector<std::string> pages;
            for (const auto& entry : std::filesystem::directory_iterator(out))
                if (entry.path().extension() == ".png")
                    pages.push_back(entry.path().filename().string());
            EXPECT_EQ(pages.size(), device ? 2u : std::string(printer) == "postscript" ? 6u : 5u);
            for (const std::string& page : pages) {
                const std::string png = readFile(out + "/" + page);
                EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/" + std::string(printer) + "/" + page,
                                                       std::vector<std::uint8_t>(png.begin(), png.end())))
                    << page;
            }
        }
    }
}

struct Region {
    int left, top, right, bottom;
};

/// The item at (x, y) measuring w x h dialog units, in pixels.
Region itemAt(int x, int y, int w, int h)
{
    return {x * 6 / 4, y * 12 / 8, (x + w) * 6 / 4, (y + h) * 12 / 8};
}

bool sameRegion(const winshim::gdi::Surface& a, const winshim::gdi::Surface& b, const Region& r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.colour(x, y) != b.colour(x, y))
                return false;
    return true;
}

// Plays `acts` on a sheet (`options` name the printer or state) and saves its
// DEVMODE, then opens a sheet on that DEVMODE: the page pictures of both go to
// the folders answered, `stem` and `stem-reopened`.
std::pair<std::string, std::string> playedAndReopened(const std::string& options, const std::string& stem,
                                                      const std::string& acts, const std::string& okSheet)
{
    const std::string reopened = stem + "-reopened";
    writeFile(stem + ".sheet", acts + "ok\n");
    std::string said;
    EXPECT_EQ(runProgram(UISHEET_PATH, options + "--pages " + stem + " -o " + stem + ".dm " + stem + ".sheet", said),
              0)
        << said;
    EXPECT_EQ(runProgram(UISHEET_PATH, options + "--devmode " + stem + ".dm --pages " + reopened + " " + okSheet, said),
              0)
        << said;
    return {stem, reopened};
}

TEST(SheetPages, ASettingChangedOnTheSheetShowsInItsPreviewAsASheetOnThoseSettingsDrawsIt)
{
    // The page's preview (item 1070) in the templates.
    const Region basics = itemAt(172, 110, 76, 80);
    const Region finishing = itemAt(172, 6, 76, 80);
    const Region paper = itemAt(188, 158, 60, 36);
    const struct {
        const char* what;
        const char* page;
        const char* acts;
        Region preview;
        const char* printer = "mono-pclxl";
    } changes[] = {
        {"orientation", "1000", "page 1000\nclick 1032\n", basics},
        {"pages per sheet", "3000", "page 3000\nspin 3016 1\n", finishing},
        {"booklet", "3000", "page 3000\ncheck 3011\nselect 3025 1\n", finishing},
        {"page borders", "3000", "page 3000\nspin 3016 1\ncheck 3019\n", finishing},
        {"paper size", "2000", "page 2000\nchoose 2015 \"Legal\"\n", paper},
        {"watermark", "6000", "page 6000\nchoose 6011 \"Draft\"\n", finishing},
        // Stapling needs the stapler installed first: the next test.
        // The colour printer's settings start in colour, as its jobs print.
        {"grey", "3000", "page 3000\nclick 3043\n", finishing, "colour-pcl5e"},
    };
    drvtest::TempDir folder{"uisheetpreviews"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    std::string said;
    for (const std::string printer : {"mono-pclxl", "colour-pcl5e"})
        ASSERT_EQ(
            runProgram(UISHEET_PATH,
                       "--printer " + printer + " --pages " + f + "/plain-" + printer + " " + f + "/ok.sheet",
                       said),
            0)
            << said;
    int run = 0;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const auto [changed, reopened] = playedAndReopened("--printer " + std::string(c.printer) + " ",
                                                           f + "/changed" + std::to_string(run++), c.acts,
                                                           f + "/ok.sheet");
        const std::string name = "/page-" + std::string(c.page) + ".png";
        const std::optional<winshim::gdi::Surface> before =
            winshim::gdi::readPng(f + "/plain-" + std::string(c.printer) + name);
        const std::optional<winshim::gdi::Surface> after = winshim::gdi::readPng(changed + name);
        const std::optional<winshim::gdi::Surface> again = winshim::gdi::readPng(reopened + name);
        ASSERT_TRUE(before && after && again);
        EXPECT_FALSE(sameRegion(*before, *after, c.preview)) << "the preview did not follow the act";
        EXPECT_TRUE(sameRegion(*after, *again, c.preview)) << "the preview differs from one drawn on those settings";
    }
}

TEST(SheetPages, StaplingTurnedOnOnTheSheetShowsInTheFinishingPreviewAsASheetOnThoseSettingsDrawsIt)
{
    const Region finishing = itemAt(172, 6, 76, 80);
    drvtest::TempDir folder{"uisheetstapler"};
    const std::string f = folder.path();
    const std::string state = "--state " + f + "/state ";
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/install.sheet", "page 7000\nchoose 7033 \"R6218 stapler\"\nok\n");
    std::string said;
    // The shipped printer has no stapler: the sheet offers no stapling.
    ASSERT_EQ(runProgram(UISHEET_PATH, state + "--pages " + f + "/bare " + f + "/ok.sheet", said), 0) << said;
    EXPECT_NE(readFile(f + "/bare/sheet.txt").find("3027 autocheckbox hidden \"Staple\""), std::string::npos);
    ASSERT_EQ(
        runProgram(UISHEET_PATH, state + "--device --pages " + f + "/device " + f + "/install.sheet", said),
        0)
        << said;
    // The stapler's one mode is named, not an empty box.
    EXPECT_NE(readFile(f + "/device/sheet.txt").find("7035 combobox disabled \"Stacker\" sel=0 items=[Stacker]"),
              std::string::npos);
    ASSERT_EQ(runProgram(UISHEET_PATH, state + "--pages " + f + "/plain " + f + "/ok.sheet", said), 0)
        << said;
    EXPECT_NE(readFile(f + "/plain/sheet.txt").find("3027 autocheckbox \"Staple\"\n"), std::string::npos);
    const std::optional<winshim::gdi::Surface> plain = winshim::gdi::readPng(f + "/plain/page-3000.png");
    ASSERT_TRUE(plain);

    const struct {
        const char* what;
        const char* acts;
        bool marked;
    } changes[] = {
        {"one staple", "page 3000\ncheck 3027\n", true},
        {"two staples, chosen in the staple options",
         "page 3000\ncheck 3027\ndialog 3500\nclick 3504\nok\nend\nclick 3029\n", true},
        {"stapling turned on and off again", "page 3000\ncheck 3027\nuncheck 3027\n", false},
    };
    std::vector<winshim::gdi::Surface> marked;
    int run = 0;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const auto [changed, reopened] =
            playedAndReopened(state, f + "/changed" + std::to_string(run++), c.acts, f + "/ok.sheet");
        const std::optional<winshim::gdi::Surface> after = winshim::gdi::readPng(changed + "/page-3000.png");
        const std::optional<winshim::gdi::Surface> again = winshim::gdi::readPng(reopened + "/page-3000.png");
        ASSERT_TRUE(after && again);
        EXPECT_EQ(!sameRegion(*plain, *after, finishing), c.marked) << "the preview did not follow the act";
        EXPECT_TRUE(sameRegion(*after, *again, finishing))
            << "the preview differs from one drawn on those settings";
        if (c.marked)
            marked.push_back(*after);
    }
    // One staple and two are different marks.
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_FALSE(sameRegion(marked[0], marked[1], finishing));

    // As a person sees them: the device page with the stapler chosen, the
    // finishing page and the staple options with two staples.
    for (const auto& [picture, golden] :
         std::vector<std::pair<std::string, std::string>>{{"/device/page-7000.png", "page-7000.png"},
                                                          {"/changed1/page-3000.png", "page-3000.png"},
                                                          {"/changed1/dialog-3500.png", "dialog-3500.png"}}) {
        const std::string png = readFile(f + picture);
        EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/mono-pclxl-stapler/" + golden,
                                               std::vector<std::uint8_t>(png.begin(), png.end())))
            << picture;
    }
}

// The printer illustration of the device page draws each printer with what
// it has: its own trays, bins and colour, the duplex unit only while it is
// installed, the output bins an installed stacker brings, and the storage
// cabinet under the printer.
TEST(SheetPages, ThePrinterIllustrationDrawsEachPrinterAndItsOptions)
{
    const Region picture = itemAt(8, 82, 136, 128);
    drvtest::TempDir folder{"uisheetillustration"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    const char* printers[] = {"mono-pclxl", "colour-pcl5e", "postscript"};
    const struct {
        const char* printer;
        const char* golden;
        const char* acts;
    } options[] = {
        {"mono-pclxl", "no-duplex-unit", "uncheck 7023\n"},
        {"mono-pclxl", "storage-cabinet", "check 7039\n"},
        {"colour-pcl5e", "no-duplex-unit", "uncheck 7023\n"},
        {"colour-pcl5e", "stacker", "choose 7033 \"Stacker\"\n"},
        {"postscript", "no-duplex-unit", "uncheck 7023\n"},
    };
    std::string said;
    std::vector<winshim::gdi::Surface> plain;
    for (const char* printer : printers) {
        ASSERT_EQ(runProgram(UISHEET_PATH, std::string("--printer ") + printer + " --device --pages " + f + "/" +
                                               printer + " " + f + "/ok.sheet",
                             said),
                  0)
            << said;
        const std::optional<winshim::gdi::Surface> drawn = winshim::gdi::readPng(f + "/" + printer + "/page-7000.png");
        ASSERT_TRUE(drawn);
        plain.push_back(*drawn);
    }
    for (std::size_t a = 0; a < plain.size(); ++a)
        for (std::size_t b = a + 1; b < plain.size(); ++b)
            EXPECT_FALSE(sameRegion(plain[a], plain[b], picture)) << printers[a] << " is drawn as " << printers[b];

    for (const auto& o : options) {
        const std::string name = std::string(o.printer) + "-" + o.golden;
        SCOPED_TRACE(name);
        writeFile(f + "/" + name + ".sheet", std::string("page 7000\n") + o.acts + "ok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, std::string("--printer ") + o.printer + " --device --pages " + f + "/" +
                                               name + " " + f + "/" + name + ".sheet",
                             said),
                  0)
            << said;
        const std::string png = readFile(f + "/" + name + "/page-7000.png");
        const std::optional<winshim::gdi::Surface> drawn = winshim::gdi::readPng(f + "/" + name + "/page-7000.png");
        ASSERT_TRUE(drawn);
        const std::size_t printer = static_cast<std::size_t>(
            std::find_if(std::begin(printers), std::end(printers),
                         [&](const char* p) { return std::string(p) == o.printer; }) -
            std::begin(printers));
        EXPECT_FALSE(sameRegion(plain.at(printer), *drawn, picture)) << "the option does not show";
        EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/" + std::string(o.printer) + "/page-7000-" +
                                                   o.golden + ".png",
                                               std::vector<std::uint8_t>(png.begin(), png.end())));
    }
}

// Without a duplex unit the finishing page's paper handling starts at the
// page's top with pages per sheet: no band is left where the hidden rows sat.
TEST(SheetPages, TheFinishingPageLeavesNoBandForHiddenRows)
{
    drvtest::TempDir folder{"uisheetnoduplex"};
    const std::string f = folder.path();
    const std::string state = "--state " + f + "/state --printer mono-pclxl ";
    writeFile(f + "/remove.sheet", "page 7000\nuncheck 7023\nok\n");
    writeFile(f + "/look.sheet", "page 3000\ncancel\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + "--device " + f + "/remove.sheet", said), 0) << said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + "--pages " + f + "/pages " + f + "/look.sheet", said), 0) << said;
    const std::string png = readFile(f + "/pages/page-3000.png");
    EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/mono-pclxl/page-3000-no-duplex-unit.png",
                                           std::vector<std::uint8_t>(png.begin(), png.end())));
}

// What the more-options dialog and the about box say: the memory edit has
// its label and shows the installed memory; the about box names the
// printer, its driver and files.
TEST(SheetPages, SubDialogsAndTheAboutBoxMatchTheirGoldens)
{
    drvtest::TempDir folder{"uisheetdialogs"};
    const std::string f = folder.path();
    const struct {
        const char* printer;
        bool device;
        const char* acts;
        const char* dialog;
        std::vector<const char*> told;
    } cases[] = {
        {"mono-pclxl", true, "page 7000\ndialog 7500\nok\nend\nclick 7049\n", "7500",
         {"static \"Printer memory (MB):\"", "7041 edit focus \"8.00\""}},
        {"mono-pclxl", false, "page 1000\ndialog 11520\nok\nend\nclick 1050\n", "11520",
         {"11523 static \"Mono XL Laser (PCLXL)\"", "11524 static \"QV Printer Driver 6.0, profile mono-pclxl\"",
          "drvuilib6: user-interface library 6.0", "qv-mono-pclxl.dat: driver data file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.dialog);
        const std::string out = f + "/" + c.printer + "-" + c.dialog;
        writeFile(f + "/dialog.sheet", std::string(c.acts) + "ok\n");
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, std::string("--printer ") + c.printer + (c.device ? " --device" : "") +
                                               " --pages " + out + " " + f + "/dialog.sheet",
                             said),
                  0)
            << said;
        const std::string sheet = readFile(out + "/sheet.txt");
        for (const char* told : c.told)
            EXPECT_NE(sheet.find(told), std::string::npos) << told << "\n" << sheet;
        if (c.device)
            continue; // its picture: the sheet pictures' goldens of the library
        const std::string png = readFile(out + "/dialog-" + c.dialog + ".png");
        EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/" + std::string(c.printer) + "/dialog-" +
                                                   c.dialog + ".png",
                                               std::vector<std::uint8_t>(png.begin(), png.end())));
    }
}

// Names typed with accents, in Greek or in Cyrillic are drawn as letters in
// the sheets' combo boxes: a quick set and a watermark named so, on the
// watermark page.
TEST(SheetPages, NamesInEuropesAlphabetsAreDrawnAsLetters)
{
    drvtest::TempDir folder{"uisheetnames"};
    const std::string f = folder.path();
    const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
    const std::string quickSet = "B\xC3\xBCro \xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB";
    writeFile(f + "/names.sheet", "page 6000\ndialog 5000\nclick 5003\ntype 5006 \"" + greek +
                                      "\"\nok\nend\nclick 6013\ntype 1011 \"" + quickSet + "\"\nclick 1012\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--pages " + f + "/names " + f + "/names.sheet", said), 0) << said;
    const std::string sheet = readFile(f + "/names/sheet.txt");
    EXPECT_NE(sheet.find("6011 combobox \"" + greek + "\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("1011 combobox \"" + quickSet + "\""), std::string::npos) << sheet;
    const std::string png = readFile(f + "/names/page-6000.png");
    EXPECT_TRUE(drvtest::matchesGoldenFile("tools/uisheet/tests/golden/mono-pclxl/page-6000-names.png",
                                           std::vector<std::uint8_t>(png.begin(), png.end())));
}

// Each tray chosen on the paper page is painted over in green on the
// printer's picture, the second tray as well as the first and the manual slot.
TEST(SheetPages, TheChosenTrayIsHighlightedOnThePicture)
{
    const Region picture = itemAt(112, 30, 136, 128);
    drvtest::TempDir folder{"uisheettray"};
    const std::string f = folder.path();
    const struct {
        const char* printer;
        const char* tray;
    } cases[] = {
        {"mono-pclxl", "Tray 1"},   {"mono-pclxl", "Tray 2"}, {"mono-pclxl", "Manual feed"},
        {"postscript", "Tray 2"},   {"colour-pcl5e", "Upper tray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + ", " + c.tray);
        writeFile(f + "/tray.sheet", std::string("page 2000\nchoose 2020 \"") + c.tray + "\"\nok\n");
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, std::string("--printer ") + c.printer + " --pages " + f + "/pages " + f +
                                               "/tray.sheet",
                             said),
                  0)
            << said;
        const std::optional<winshim::gdi::Surface> drawn = winshim::gdi::readPng(f + "/pages/page-2000.png");
        ASSERT_TRUE(drawn);
        int green = 0;
        for (int y = picture.top; y < picture.bottom; ++y)
            for (int x = picture.left; x < picture.right; ++x)
                green += drawn->colour(x, y) == RGB(0, 255, 0) ? 1 : 0;
        EXPECT_GT(green, 100) << "the tray is not highlighted";
    }
}

} // namespace
} // namespace uisheet
