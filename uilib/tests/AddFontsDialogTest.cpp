// Adding fonts through the installer: the opener on sub-dialog 7500, the
// add-fonts dialog 7200 with its file choice, the result dialog 7300, and
// what an add leaves in the printer's DIMM locations and driver directory.

#include "FontImageTest.h"
#include "FontMetricsSupport.h"

#include "GAddFontsControl.h"
#include "GAddFontsStore.h"
#include "GDeviceSettings.h"
#include "GDialogPage.h"
#include "GFontImageFile.h"
#include "GFontInstallerControl.h"
#include "GFontInstallerOpener.h"
#include "GFontInstallerStore.h"
#include "GMassStorage.h"
#include "GOSFactory.h"
#include "GSettingsSession.h"
#include "GValueAttribute.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace {

using metricstest::Pfm;
using metricstest::pcmBytes;
using metricstest::pfmBytes;

/// A PFM whose escape names a PCL XL font (usable on the fixture printer),
/// or one with a PCL 5e escape, which it cannot use.
std::vector<std::uint8_t> pfmFont(const std::string& face, bool usable = true)
{
    Pfm p;
    p.face = face;
    // The escape takes at most eight characters of the face: "Face Three" gives "!19U!Face Thr!".
    // When `usable` is false, the escape keeps the default that Pfm starts with.
    if (usable)
        p.escape = "!19U!" + face.substr(0, 8) + "!";
    return pfmBytes(p);
}

// Fixture for the installer's dialogs and stores. Tests work from the outside in: a nested
// dialog's script and the answer to the file dialog are registered before the click that opens
// them, and the printer's locations and the driver directory are looked at after the outer dialog
// has closed.
class AddFontsTest : public papertest::FontImageTest {
protected:
    GOSFactory& platform() { return *GOSFactory::instance(); }

    // The fonts sit in a relative directory, so that the texts the dialogs
    // show do not hold the platform's random directory name: the platform
    // finds it from the working directory, the window layer on its C drive.
    void SetUp() override
    {
        FontImageTest::SetUp();
        // Saved before the change, because TearDown has to put it back; the working directory
        // belongs to the whole process and would otherwise carry over into the next test.
        workingDirectory_ = std::filesystem::current_path();
        // Has to come before the directories are made, since the relative fontDir is resolved from
        // here on the platform's side.
        std::filesystem::current_path(platform().hostPath(platform().driverDirectory()));
        std::filesystem::create_directories(platform().hostPath(fontDir));
        std::filesystem::create_directories(*winshim::mapPath(fontDir.str()));
        // No screen fonts to start with, so a test names the faces it wants known on screen
        // through screenFonts().
        winshim::ui::setFontFamilies({});
    }
    void TearDown() override
    {
        // Removed while the working directory is still the driver directory. Changing back first
        // would make the relative path point somewhere else.
        std::filesystem::remove_all(platform().hostPath(fontDir));
        std::filesystem::remove_all(*winshim::mapPath(fontDir.str()));
        std::filesystem::current_path(workingDirectory_);
        winshim::ui::setFontFamilies({});
        FontImageTest::TearDown();
    }
    /// Writes a file the directory scan (the window layer's disk) and the
    /// readers (the platform's) both find; its path.
    RWWString place(const std::u16string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The name is joined with one backslash, and the same relative text is returned, so tests
        // can compare it with the paths shown in the result lists.
        const RWWString path = fontDir + u"\\" + RWWString(name);
        for (const std::string& host : {platform().hostPath(path), *winshim::mapPath(path.str())})
            std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void screenFonts(std::vector<std::u16string> faces)
    {
        // The faces given become the whole set of screen fonts and replace the earlier ones; they
        // are not added to them.
        std::vector<winshim::ui::FontFamily> families;
        for (auto& f : faces)
            families.push_back({std::move(f)});
        winshim::ui::setFontFamilies(std::move(families));
    }
    std::string locations()
    {
        // One character for each location from 6 to 9, in that order: 'o' for enabled and 'x' for
        // disabled. "oxxx" means that only location 6 is on. The string says nothing about paths,
        // which the tests check through massStorageFontPath().
        std::string out;
        for (std::int32_t l = 6; l <= 9; ++l)
            out += isMassStorageDeviceDisabled(printer, l) != 0 ? 'x' : 'o';
        return out;
    }
    /// The files of the driver directory (the font directory left out).
    std::set<std::string> driverFiles()
    {
        // A set, so two listings compare equal whatever order the scan returns. The scan does not
        // descend, and the test for regular files drops fontDir, which lies in this directory.
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(platform().hostPath(platform().driverDirectory())))
            if (e.is_regular_file())
                names.insert(e.path().filename().string());
        return names;
    }
    /// Runs dialog 7100 with `script`; the script ends it.
    void runInstaller(const std::function<void(winshim::DialogDriver&)>& script)
    {
        // Registered first, because the script drives the dialog while run() is still active, and
        // run() comes back only when the dialog has closed.
        winshim::ui::onModal(7100, script);
        GSubDialog dialog(7100, *session, 1, 616);
        dialog.addControl(new GFontInstallerControl(*session));
        dialog.run(nullptr, 0);
        // Checked after the run, so that incidents from dialogs opened inside the script count as
        // well.
        EXPECT_TRUE(winshim::ui::incidents().empty()) << ::testing::PrintToString(winshim::ui::incidents());
    }
    std::vector<std::u16string> facesOf(std::int32_t location)
    {
        // Opens the image again from the printer's location, so the result is what was stored and
        // not what a dialog lists. The last font added comes first: adding "Face One" and then
        // "Face Three" gives "Face Three", "Face One".
        GFontImageFile image(location, printer);
        std::vector<std::u16string> faces;
        for (const auto& f : image.fonts())
            faces.push_back(f.faceName.str());
        return faces;
    }

    // Relative on purpose, and part of the texts the tests expect, such as the directory in 7205.
    const RWWString fontDir{u"fonts"};

private:
    // Set in SetUp and restored in TearDown.
    std::filesystem::path workingDirectory_;
};

// Four files lie in the directory and three are chosen. One chosen font is unusable, so two reach
// the image. The fourth file shows that the directory scan takes chosen names only.
TEST_F(AddFontsTest, ThreeMetricsFilesMakeOneImageAndTheUnusableOneIsListed)
{
    place(u"a.pfm", pfmFont("Face One"));
    const RWWString middle = place(u"b.pfm", pfmFont("Face Two", false));
    place(u"c.pfm", pfmFont("Face Three"));
    place(u"d.pfm", pfmFont("Not Chosen"));
    // "Face Three" is left out, so it is expected in the list 7309 of the result dialog, yet it is
    // still installed.
    screenFonts({u"Face One"});
    // "B.PFM" differs in case from the file b.pfm on disk, so this choice also shows that names
    // are matched without regard to case.
    winshim::ui::answerNextOpenFile({fontDir.str(), {u"a.pfm", u"B.PFM", u"c.pfm"}, 1});

    runInstaller([&](winshim::DialogDriver& installer) {
        EXPECT_TRUE(installer.items(7105).empty());
        // Set up inside the installer's script because the click on 7110 further down opens this
        // dialog.
        winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
            // The number is the free location minus 5: location 6 gives 1, and location 7 gives 2
            // in a later test.
            EXPECT_EQ(d.text(7204), u"New Font Dimm 1");
            ASSERT_TRUE(d.click(7201));
            const auto asked = winshim::ui::openFileRequests();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].owner, d.window());
            EXPECT_EQ(asked[0].filters, (std::vector<std::pair<std::u16string, std::u16string>>{
                                            {u"Font files", u"*.pfm;*.pcm;*.qvd"},
                                            {u"PFM files", u"*.pfm"},
                                            {u"PCM files", u"*.pcm"},
                                            {u"Font images", u"*.qvd"}}));
            EXPECT_EQ(asked[0].filterIndex, 1u);
            EXPECT_EQ(asked[0].bufferSize, 512u);
            EXPECT_EQ(asked[0].title, u"Add Fonts");
            EXPECT_EQ(asked[0].defaultExtension, u"*.pfm;*.pcm;*.qvd");
            EXPECT_EQ(asked[0].initialDir, u"");
            EXPECT_EQ(asked[0].flags, 0x80A04u);
            EXPECT_TRUE(IsWindowEnabled(d.window())) << "enabled again after the file dialog";
            // With several files chosen the directory has no final backslash; a single choice
            // keeps it.
            EXPECT_EQ(d.text(7205), fontDir.str());
            EXPECT_TRUE(d.enabled(IDOK));
            // Typed before the snapshot, so the golden image holds this title and not the default
            // one.
            ASSERT_TRUE(d.type(7204, u"Office Fonts"));
            EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(d.window()), "add_fonts_dialog"));

            // Registered before OK is clicked, since that click adds the files and opens the
            // result dialog while 7200 is still running.
            winshim::ui::onModal(7300, [&](winshim::DialogDriver& r) {
                EXPECT_TRUE(r.items(7303).empty());
                EXPECT_FALSE(r.enabled(7303));
                // A line is the face, two spaces and the path in parentheses.
                EXPECT_EQ(r.items(7306), std::vector<std::u16string>{u"Face Two  (" + middle.str() + u")"});
                EXPECT_EQ(r.items(7309), std::vector<std::u16string>{u"Face Three"});
                EXPECT_TRUE(r.enabled(7306));
                EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(r.window()),
                                                          "add_fonts_result_dialog"));
                ASSERT_TRUE(r.click(IDOK));
            });
            ASSERT_TRUE(d.click(IDOK));
            EXPECT_FALSE(d.open());
        });
        ASSERT_TRUE(installer.click(7110));
        EXPECT_EQ(installer.items(7105), std::vector<std::u16string>{u"Office Fonts"});
        EXPECT_TRUE(installer.enabled(IDOK));
        // The faces in 7109 belong to the selected image, so a line has to be selected before they
        // are compared.
        ASSERT_TRUE(installer.select(7105, 0));
        EXPECT_EQ(installer.items(7109),
                  (std::vector<std::u16string>{u"Face One (Enable)", u"Face Three (Enable)"}));
        ASSERT_TRUE(installer.click(IDOK));
    });
    EXPECT_EQ(locations(), "oxxx");
    // The image holds the fonts in the reverse of the order in which 7109 showed them.
    EXPECT_EQ(facesOf(6), (std::vector<std::u16string>{u"Face Three", u"Face One"}));
    GFontImageFile image(6, printer);
    std::uint32_t key = 0;
    image.readHeader(key);
    EXPECT_EQ(image.title().str(), u"Office Fonts");
}

// A file is chosen and a title typed before Cancel, so there is something to discard. Neither an
// enabled location nor a new file in the driver directory may remain.
TEST_F(AddFontsTest, CancelInTheAddFontsDialogAddsNothing)
{
    place(u"a.pfm", pfmFont("Face One"));
    screenFonts({u"Face One"});
    winshim::ui::answerNextOpenFile({fontDir.str(), {u"a.pfm"}, 1});
    const std::set<std::string> filesBefore = driverFiles();
    runInstaller([&](winshim::DialogDriver& installer) {
        winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.click(7201));
            ASSERT_TRUE(d.type(7204, u"Never Added"));
            ASSERT_TRUE(d.click(IDCANCEL));
            EXPECT_FALSE(d.open());
        });
        ASSERT_TRUE(installer.click(7110));
        EXPECT_TRUE(installer.items(7105).empty());
        ASSERT_TRUE(installer.click(IDCANCEL));
    });
    EXPECT_EQ(locations(), "xxxx");
    EXPECT_EQ(driverFiles(), filesBefore);
}

TEST_F(AddFontsTest, ACartridgeChosenWithTheFirstFilterIsAddedAtOnceAndCancelDeletesItsImage)
{
    // Takes location 6, so the cartridge goes to location 7 and the test can see that the older
    // image is left alone.
    makeImage(6, u"Before", {u"Face B"});
    const RWWString before = massStorageFontPath(printer, 6);
    const std::set<std::string> filesBefore = driverFiles();
    Pfm second;
    second.face = "Cart Two";
    second.escape = "!19U!CartTwo!";
    place(u"office.pcm", pcmBytes("Office Cartridge", {pfmFont("Cart One"), pfmBytes(second)}));
    screenFonts({u"Cart One", u"Cart Two"});

    // Cancel runs first because it has to leave location 7 free for the second pass. With OK
    // first, the location would be taken and the second pass would start from another state.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Queued again in each pass, because an answer serves a single file dialog.
        winshim::ui::answerNextOpenFile({fontDir.str(), {u"office.pcm"}, 1});
        runInstaller([&](winshim::DialogDriver& installer) {
            winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
                ASSERT_TRUE(d.click(7201));
                EXPECT_FALSE(d.open()) << "added without OK";
            });
            ASSERT_TRUE(installer.click(7110));
            // The image is listed in both passes, since OK or Cancel of the installer is what
            // decides whether it stays.
            EXPECT_EQ(installer.items(7105), (std::vector<std::u16string>{u"Before", u"Office Cartridge"}));
            ASSERT_TRUE(installer.click(ok ? IDOK : IDCANCEL));
        });
        // Cancel leaves location 7 without a path, so the next add takes it again.
        EXPECT_EQ(locations(), ok ? "ooxx" : "oxxx");
        EXPECT_EQ(massStorageFontPath(printer, 6), before);
        if (!ok) {
            // The cartridge's image is gone, and only it.
            EXPECT_EQ(driverFiles(), filesBefore);
            EXPECT_TRUE(massStorageFontPath(printer, 7).isNull());
        }
    }
    EXPECT_EQ(facesOf(7), (std::vector<std::u16string>{u"Cart Two", u"Cart One"}));
    // Compared with the listing from before the loop: the Cancel pass left nothing behind, and the
    // OK pass added one image file.
    EXPECT_EQ(driverFiles().size(), filesBefore.size() + 1);
}

TEST_F(AddFontsTest, WithEveryLocationTakenNothingCanBeAddedUntilOneIsRemoved)
{
    // The character arithmetic gives the titles "Image 6" to "Image 9"; it holds for single
    // digits, which these locations are.
    for (std::int32_t l = 6; l <= 9; ++l)
        makeImage(l, (u"Image " + std::u16string(1, static_cast<char16_t>(u'0' + l))).c_str(), {u"Face"});
    const RWWString oldSeven = massStorageFontPath(printer, 7);

    // The add-fonts dialog on its own: no title, no OK.
    winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
        // Without a free location there is nothing to name or confirm, but the browse button stays
        // enabled. The script leaves the dialog open, and it is then closed as Escape does.
        EXPECT_FALSE(d.enabled(7204));
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_TRUE(d.enabled(7201));
    });
    GSubDialog add(7200, *session, 0, 0);
    add.addControl(new GAddFontsControl(*session));
    add.run(nullptr, 0);

    // A ready-made image to put in the freed location.
    std::vector<char> bytes;
    {
        // Opened in binary mode, so the image is copied byte for byte; the block closes the stream
        // before the copy is used.
        std::ifstream in(platform().hostPath(massStorageFontPath(printer, 9)), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    place(u"ready.qvd", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // Filter 4 is the one for font images. Under the first filter a ready-made image would be
    // added at once, while here the dialog waits for OK.
    winshim::ui::answerNextOpenFile({fontDir.str(), {u"ready.qvd"}, 4});

    runInstaller([&](winshim::DialogDriver& installer) {
        EXPECT_FALSE(installer.enabled(7110));
        ASSERT_TRUE(installer.select(7105, 1));
        ASSERT_TRUE(installer.click(7107));
        EXPECT_TRUE(installer.enabled(7110));
        winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.text(7204), u"New Font Dimm 2");
            ASSERT_TRUE(d.click(7201));
            EXPECT_TRUE(d.open()) << "the fourth filter waits for OK";
            ASSERT_TRUE(d.click(IDOK));
        });
        ASSERT_TRUE(installer.click(7110));
        EXPECT_FALSE(installer.enabled(7110));
        EXPECT_EQ(installer.items(7105).size(), 4u);
        ASSERT_TRUE(installer.click(IDOK));
    });
    EXPECT_EQ(locations(), "oooo");
    const RWWString newSeven = massStorageFontPath(printer, 7);
    // The reused location gets another file name, so writing the new image does not overwrite the
    // file of the removed one.
    EXPECT_NE(newSeven, oldSeven);
    EXPECT_TRUE(std::filesystem::exists(platform().hostPath(oldSeven))) << "the removed image's file is kept";
    EXPECT_EQ(facesOf(7), std::vector<std::u16string>{u"Face"});
}

// Checks that Cancel restores paths, enabled states, files and titles after three sequences of
// adding and removing. The set-up leaves locations 6 to 8 filled and 9 empty, which the first case
// depends on.
TEST_F(AddFontsTest, CancelLeavesEveryDimmValueAsTheDialogFoundIt)
{
    // A ready-made image titled "Ready", then location 9 empty again.
    makeImage(9, u"Ready", {u"Face"});
    {
        const RWWString readyPath = massStorageFontPath(printer, 9);
        std::ifstream in(platform().hostPath(readyPath), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        place(u"ready.qvd", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // Closed before the file is removed, because some systems refuse to delete a file that is
        // still open.
        in.close();
        std::filesystem::remove(platform().hostPath(readyPath));
        // Path and enabled state are separate values, so both have to be cleared before location 9
        // counts as empty again.
        ASSERT_EQ(setMassStorageFontPath(printer, 9, RWWString(u"")), 1);
        ASSERT_EQ(enableMassStorageDevice(printer, 9, 0), 1);
    }
    for (std::int32_t l = 6; l <= 8; ++l)
        makeImage(l, (u"Image " + std::u16string(1, static_cast<char16_t>(u'0' + l))).c_str(), {u"Face"});

    // Joins the path and the state of each location into one text, so a single comparison catches
    // a change in either.
    const auto dimmValues = [&] {
        std::vector<std::u16string> out;
        for (std::int32_t l = 6; l <= 9; ++l)
            out.push_back(massStorageFontPath(printer, l).str() +
                          (isMassStorageDeviceDisabled(printer, l) != 0 ? u" off" : u" on"));
        return out;
    };
    // Loads a new store on every call, so the titles come from what the printer holds now and not
    // from the state of a dialog that has closed.
    const auto titles = [&] {
        GFontInstallerStore store(*session);
        store.load();
        std::vector<std::u16string> out;
        for (std::size_t i = 0; i < store.entryCount(); ++i)
            out.push_back(store.entryAt(i).title().str());
        return out;
    };
    // Queues the file choice and the dialog script first, then clicks 7110, which uses both. A
    // case that adds again has to call this again.
    const auto addReady = [&](winshim::DialogDriver& installer) {
        winshim::ui::answerNextOpenFile({fontDir.str(), {u"ready.qvd"}, 4});
        winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.click(7201));
            ASSERT_TRUE(d.click(IDOK));
        });
        ASSERT_TRUE(installer.click(7110));
    };
    const auto removeLine = [&](winshim::DialogDriver& installer, int line) {
        ASSERT_TRUE(installer.select(7105, line));
        ASSERT_TRUE(installer.click(7107));
    };

    struct Case {
        const char* name;
        std::function<void(winshim::DialogDriver&)> acts;
    };
    const Case cases[] = {
        // Added at location 9, which has no path, then removed again.
        {"added and removed", [&](winshim::DialogDriver& i) { addReady(i); removeLine(i, 3); }},
        // With every location holding a path: location 7 removed, then
        // reused by the new image under another file name.
        {"removed and reused", [&](winshim::DialogDriver& i) { removeLine(i, 1); addReady(i); }},
        {"removed, reused, removed", [&](winshim::DialogDriver& i) {
             removeLine(i, 1);
             addReady(i);
             removeLine(i, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case needs location 9 empty and the others need it filled. It is filled ahead
        // of the second case, and the third finds it filled because Cancel put everything back.
        if (&c != &cases[0] && massStorageFontPath(printer, 9).isNull())
            makeImage(9, u"Image 9", {u"Face"});
        // The values to compare with are taken after location 9 is filled, so that this
        // preparation does not count as a change.
        const std::vector<std::u16string> valuesBefore = dimmValues();
        const std::vector<std::u16string> titlesBefore = titles();
        const std::set<std::string> filesBefore = driverFiles();
        runInstaller([&](winshim::DialogDriver& installer) {
            c.acts(installer);
            ASSERT_TRUE(installer.click(IDCANCEL));
        });
        EXPECT_EQ(dimmValues(), valuesBefore);
        EXPECT_EQ(driverFiles(), filesBefore);
        EXPECT_EQ(titles(), titlesBefore) << "the user's images are listed again";
    }
}

// Uses the store without a dialog. When the image cannot be written, nothing may be enabled, no
// path may be set, and the chosen files are reported as unreadable.
TEST_F(AddFontsTest, AFailedImageWriteEnablesNothingAndReportsTheFiles)
{
    const RWWString a = place(u"a.pfm", pfmFont("Face One"));
    const RWWString c = place(u"c.pfm", pfmFont("Face Three"));
    screenFonts({u"Face One", u"Face Three"});
    // A driver directory under a regular file: no file can be made there.
    const RWWString blocker = platform().driverDirectory() + u"\\blocker";
    // Written while the old driver directory is still in force; the next line makes this regular
    // file the driver directory.
    std::ofstream(platform().hostPath(blocker)) << "x";
    host->platform().setDriverDirectory(blocker);

    GAddFontsStore store(*session);
    ASSERT_EQ(store.nextFreeLocation(), 6);
    store.addSelectedName(RWWString(u"a.pfm"));
    store.addSelectedName(RWWString(u"c.pfm"));
    // The result is the number of fonts added, here 0 of 2, although both files can be read and
    // both faces are on screen.
    EXPECT_EQ(store.addFiles(fontDir, RWWString(u"*.pfm")), 0);
    EXPECT_EQ(locations(), "xxxx");
    EXPECT_TRUE(massStorageFontPath(printer, 6).isNull());
    ASSERT_EQ(store.unreadableCount(), 2u);
    EXPECT_EQ(store.unreadableAt(0), a);
    EXPECT_EQ(store.unreadableAt(1), c);
    EXPECT_EQ(store.unusableCount() + store.withoutScreenFontCount(), 0u);
    EXPECT_TRUE(store.createdFiles().empty());
    // The location that was tried is still offered, so a failed write does not use it up.
    EXPECT_EQ(store.nextFreeLocation(), 6);

    // Image files fail the same way.
    store.clearAll();
    // The lists were cleared just before; without that the count below would be 3 and not 1.
    EXPECT_EQ(store.installImageFile(a, RWWString(u"a.pfm")), 0);
    EXPECT_EQ(store.unreadableCount(), 1u);
    EXPECT_EQ(locations(), "xxxx");
    std::filesystem::remove(platform().hostPath(blocker));
}

// Of two files with the same face the first is installed and counted. The second goes to the
// unusable list with its path, so the user can tell which file was left out.
TEST_F(AddFontsTest, ADuplicateFaceIsListedAndNotCounted)
{
    place(u"first.pfm", pfmFont("Same Face"));
    const RWWString second = place(u"second.pfm", pfmFont("Same Face"));
    screenFonts({u"Same Face"});
    GAddFontsStore store(*session);
    for (const char16_t* name : {u"first.pfm", u"second.pfm"})
        store.addSelectedName(RWWString(name));
    EXPECT_EQ(store.addFiles(fontDir, RWWString(u"*.pfm")), 1);
    EXPECT_EQ(facesOf(6), std::vector<std::u16string>{u"Same Face"});
    ASSERT_EQ(store.unusableCount(), 1u);
    EXPECT_EQ(store.unusableAt(0), RWWString(u"Same Face  (") + second + u")");
    EXPECT_EQ(locations(), "oxxx");
}

TEST_F(AddFontsTest, SelectedNamesAndResultListsUntilTheNextBrowse)
{
    GAddFontsStore store(*session);
    // A new store's title carries no number; the dialog shows it with one once a location is free.
    EXPECT_EQ(store.title().str(), u"New Font Dimm");
    store.addSelectedName(RWWString(u"Mixed.Pfm"));
    EXPECT_TRUE(store.isSelected(RWWString(u"MIXED.PFM")));
    EXPECT_TRUE(store.isSelected(RWWString(u"mixed.pfm")));
    // A mere beginning of a selected name does not match.
    EXPECT_FALSE(store.isSelected(RWWString(u"mixed.pf")));

    // Files that are not images land in the first list; the result dialog
    // shows the last collected first.
    const std::set<std::string> filesBefore = driverFiles();
    // One file is long enough but has no valid ending, and the other has only two bytes, so two
    // ways of not being an image are covered.
    const RWWString noTrailer = place(u"broken.qvd", std::vector<std::uint8_t>(40, 'x'));
    const RWWString tiny = place(u"short.qvd", std::vector<std::uint8_t>(2, 'D'));
    winshim::ui::answerNextOpenFile({fontDir.str(), {u"broken.qvd", u"short.qvd"}, 1});
    winshim::ui::onModal(7300, [&](winshim::DialogDriver& r) {
        EXPECT_EQ(r.items(7303), (std::vector<std::u16string>{tiny.str(), noTrailer.str()}));
        EXPECT_FALSE(r.enabled(7306));
        EXPECT_FALSE(r.enabled(7309));
        ASSERT_TRUE(r.click(IDOK));
    });
    winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(7201)); // two images: added at once, both refused
        EXPECT_FALSE(d.open());
    });
    GSubDialog add(7200, *session, 0, 0);
    // The pointer is kept because the test reads the control's state after run() has returned, and
    // because the same dialog and control are run a second time below.
    auto* control = new GAddFontsControl(*session);
    add.addControl(control);
    // The dialog ends with IDOK although both files were refused, so the return value does not
    // tell whether anything was added.
    EXPECT_EQ(add.run(nullptr, 0), IDOK);
    // The pattern follows the chosen files: filter 1 covers all kinds, but two .qvd files give
    // "*.qvd".
    EXPECT_EQ(control->pattern().str(), u"*.qvd");
    EXPECT_EQ(control->directory().str(), fontDir.str());
    EXPECT_EQ(control->fontsStore().selectedCount(), 2u);
    EXPECT_EQ(locations(), "xxxx");
    EXPECT_EQ(driverFiles(), filesBefore);

    // A single choice keeps its final backslash; a cancelled choice changes nothing.
    place(u"one.pfm", pfmFont("Single"));
    winshim::ui::answerNextOpenFile({fontDir.str(), {u"one.pfm"}, 1});
    winshim::ui::onModal(7200, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(7201));
        EXPECT_TRUE(d.open());
        EXPECT_EQ(d.text(7205), fontDir.str() + u"\\");
        ASSERT_TRUE(d.click(7201)); // nothing queued: cancelled
        EXPECT_EQ(d.text(7205), fontDir.str() + u"\\");
        // The directory of the last choice is offered as the starting directory of the next file
        // dialog.
        EXPECT_EQ(winshim::ui::openFileRequests().back().initialDir, fontDir.str() + u"\\");
    }); // left open: closed as Escape does
    add.run(nullptr, 0);
    EXPECT_EQ(control->pattern().str(), u"*.pfm");
    // The new browse replaced the two names of the first run and emptied its result lists; the
    // cancelled choice after it did not touch them.
    EXPECT_EQ(control->fontsStore().selectedCount(), 1u);
    EXPECT_TRUE(control->fontsStore().resultsEmpty());
}

// Fixture for the opener on sub-dialog 7500, whose state depends on the three values that
// openWith() sets.
class OpenerTest : public papertest::FontImageTest {
protected:
    void openWith(std::int16_t v237, std::int16_t v568, std::int16_t v317)
    {
        // 317 is a value of the job, while 237 and 568 are added to the capabilities of the
        // session just opened. The printer is fetched again because this call can come several
        // times in one test.
        open(papertest::paperPrinter(), papertest::paperJob({{317, v317}}));
        printer = session->host();
        session->capabilities()->append(new GValueAttribute(v237, 237));
        session->capabilities()->append(new GValueAttribute(v568, 568));
    }
    void runPage(const std::function<void(winshim::DialogDriver&)>& script)
    {
        winshim::ui::onModal(7500, script);
        GSubDialog page(7500, *session, 0, 618);
        page.addControl(new GFontInstallerOpener(*session));
        page.run(nullptr, 0);
        EXPECT_TRUE(winshim::ui::incidents().empty()) << ::testing::PrintToString(winshim::ui::incidents());
    }
};

TEST_F(OpenerTest, ShownOnlyForPrintersWithDimmFonts)
{
    struct Case {
        const char* name;
        std::int16_t v237, v568, v317;
        bool shown, checked, button;
    };
    // The controls are shown only when 237 and 568 are both 1. 317 then decides the check mark and
    // the button, and has no visible effect when either of the others is 0.
    const Case cases[] = {
        {"supported, in use", 1, 1, 1, true, true, true},
        {"supported, not in use", 1, 1, 0, true, false, false},
        {"not supported", 0, 1, 1, false, false, false},
        {"supported, 568 is 0", 1, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(c.v237, c.v568, c.v317);
        runPage([&](winshim::DialogDriver& d) {
            for (const INT id : {7071, 7047, 7048})
                EXPECT_EQ(d.visible(id), c.shown) << id;
            EXPECT_EQ(d.checked(7047), c.checked ? 1u : 0u);
            // While the controls are hidden, the button's enabled state is left unchecked.
            if (c.shown) {
                EXPECT_EQ(d.enabled(7048), c.button);
            }
            ASSERT_TRUE(d.click(IDCANCEL));
        });
    }
}

// Starts with 317 at 0. The first check sets it to 1 and opens the installer, unchecking sets it
// back to 0, and a second check changes the value without opening anything.
TEST_F(OpenerTest, TheFirstCheckOpensTheInstallerAndTheButtonAlways)
{
    openWith(1, 1, 0);
    int opened = 0;
    const auto cancelInstaller = [&](winshim::DialogDriver& d) {
        ++opened;
        ASSERT_TRUE(d.click(IDCANCEL));
    };
    runPage([&](winshim::DialogDriver& d) {
        winshim::ui::onModal(7100, cancelInstaller);
        ASSERT_TRUE(d.click(7047));
        // Cancel in the installer does not undo the check: 317 is 1 and the button is enabled.
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(value(317), 1);
        EXPECT_TRUE(d.enabled(7048));
        ASSERT_TRUE(d.click(7047));
        EXPECT_EQ(value(317), 0);
        EXPECT_FALSE(d.enabled(7048));
        ASSERT_TRUE(d.click(7047));
        EXPECT_EQ(opened, 1) << "only the first check opens it";
        // Registered anew for the button's click, as the earlier script was used by the first
        // check.
        winshim::ui::onModal(7100, cancelInstaller);
        ASSERT_TRUE(d.click(7048));
        EXPECT_EQ(opened, 2);
        ASSERT_TRUE(d.click(IDOK));
    });
}

} // namespace
