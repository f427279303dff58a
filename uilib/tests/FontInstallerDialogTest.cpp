// The font installer's parts over the real resources: the multiple-selection
// list boxes of dialog 7100 and the directory scan the add-fonts dialog uses.

#include "FontImageTest.h"

#include "GAddFontsStore.h"
#include "GDialogPage.h"
#include "GFontInstallerStore.h"
#include "GDirectoryScan.h"
#include "GFontImageFile.h"
#include "GFontInstallerControl.h"
#include "GMassStorage.h"
#include "GMultiSelectListBox.h"
#include "GOSFactory.h"
#include "GResourceModule.h"
#include "GSettingsSession.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>

namespace {

// Answers 0 to every message, which leaves them to the default dialog handling. The tests can so
// create a real dialog template without any of the installer's own controls acting on it.
INT_PTR quietProcedure(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// Drives the installer through scripts on top of the images that makeImage writes, then checks the
// outcome on the printer's locations and files instead of in the dialog.
class FontInstallerDialogTest : public papertest::FontImageTest {
protected:
    /// Runs dialog 7100 with `script`; the script ends it.
    void runInstaller(const std::function<void(winshim::DialogDriver&)>& script)
    {
        // The script must be registered first: run is modal and returns only after the script has
        // closed the dialog.
        winshim::ui::onModal(7100, script);
        GSubDialog dialog(7100, *session, 1, 616);
        dialog.addControl(new GFontInstallerControl(*session));
        dialog.run(nullptr, 0);
        EXPECT_TRUE(winshim::ui::incidents().empty());
    }
    // One letter for each location from 6 to 9, x for disabled and o for enabled. With images on 6
    // and 7 only, the result is "ooxx".
    std::string locations()
    {
        std::string out;
        for (std::int32_t l = 6; l <= 9; ++l)
            out += isMassStorageDeviceDisabled(printer, l) != 0 ? 'x' : 'o';
        return out;
    }
};

// Follows the button states as the selection moves from images to fonts, then loads the images
// again to see that OK wrote the change.
TEST_F(FontInstallerDialogTest, ScriptDisablesAFontOfTheSelectedImageAndOkWritesIt)
{
    makeImage(6, u"Alpha", {u"Face A1", u"Face A2"});
    makeImage(7, u"Beta", {u"Face B1"});
    runInstaller([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.items(7105), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
        EXPECT_FALSE(d.enabled(7107)) << "nothing selected to remove";
        EXPECT_FALSE(d.enabled(7106));
        EXPECT_TRUE(d.enabled(7110));
        ASSERT_TRUE(d.select(7105, 0));
        EXPECT_TRUE(d.enabled(7107));
        EXPECT_EQ(d.items(7109), (std::vector<std::u16string>{u"Face A1 (Enable)", u"Face A2 (Enable)"}));
        ASSERT_TRUE(d.select(7109, 1));
        EXPECT_TRUE(d.enabled(7106));
        EXPECT_EQ(d.text(7106), u"Disable Font");
        ASSERT_TRUE(d.click(7106));
        // Toggling a font refills the list and so loses the selection. The font must be selected
        // again before the button can offer the opposite action.
        EXPECT_EQ(d.items(7109), (std::vector<std::u16string>{u"Face A1 (Enable)", u"Face A2 (Disable)"}));
        EXPECT_FALSE(d.enabled(7106)) << "the refilled list has no selection";
        ASSERT_TRUE(d.select(7109, 1));
        EXPECT_EQ(d.text(7106), u"Enable Font");
        // The snapshot needs the live window, so it is taken before OK closes the dialog.
        EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(d.window()), "font_installer_dialog"));
        ASSERT_TRUE(d.click(IDOK));
    });
    // A store of its own loads the images afresh, so these values come from the files and not from
    // the dialog's state.
    GFontInstallerStore store(*session);
    store.load();
    ASSERT_EQ(store.entryCount(), 2u);
    EXPECT_EQ(store.entryAt(0).fontEnabled(RWWString(u"Face A2")), 0);
    EXPECT_EQ(store.entryAt(0).fontEnabled(RWWString(u"Face A1")), 1);
    EXPECT_EQ(store.entryAt(1).fontEnabled(RWWString(u"Face B1")), 1);
}

// Rewrites a good image by hand so that it still loads but can no longer be saved, then makes a
// change in the dialog. OK must name the failure in one message box and leave the file alone.
TEST_F(FontInstallerDialogTest, AnImageOkCannotWriteIsReported)
{
    makeImage(6, u"Alpha", {u"Face A1"});
    // The same image with a title longer than an image may be written with.
    const std::string path = GOSFactory::instance()->hostPath(massStorageFontPath(printer, 6));
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto dword = [](const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    // Stores a value lowest byte first, the reverse of the dword helper above.
    const auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    ASSERT_GT(bytes.size(), 36u);
    const std::uint32_t tableEnd = dword(bytes, 14);
    const std::uint32_t block = dword(bytes, 4);
    const std::uint32_t count = dword(bytes, 28);
    // Keeps the fixed head and the slot table, 36 bytes for one font; everything behind them is
    // rebuilt with the longer title.
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + tableEnd);
    out.insert(out.end(), 70000, 'T');
    out.push_back(0);
    // Byte 20 holds the vendor's offset, which is the current end of the data: 36 + 70000 + 1 =
    // 70037.
    put(out, 20, static_cast<std::uint32_t>(out.size()));
    out.push_back(0); // no vendor
    const auto newBlock = static_cast<std::uint32_t>(out.size());
    // The empty vendor string takes one byte, so the entries now begin at 70038.
    put(out, 4, newBlock);
    for (std::uint32_t i = 0; i < count; ++i)
        put(out, 32 + 4 * i, dword(bytes, 32 + 4 * i) - block + newBlock);
    // The entries and the trailer are copied unchanged, as the old file's tail from its head size
    // on.
    out.insert(out.end(), bytes.begin() + block, bytes.end());
    // The stream is a temporary, so the file is complete and closed before the installer opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));

    runInstaller([&](winshim::DialogDriver& d) {
        ASSERT_EQ(d.items(7105).size(), 1u);
        ASSERT_TRUE(d.select(7105, 0));
        ASSERT_TRUE(d.select(7109, 0));
        // Without a change there would be nothing to save; toggling the font is what makes OK
        // attempt the write.
        ASSERT_TRUE(d.click(7106));
        ASSERT_TRUE(d.click(IDOK));
    });
    const auto boxes = winshim::ui::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 tests for a prefix. The image names that follow the line break are not
    // compared.
    EXPECT_EQ(boxes[0].text.rfind(u"The font changes could not be written to these font images:\n", 0), 0u);
    EXPECT_EQ(boxes[0].caption, u"Font Installer");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONHAND));
    GFontInstallerStore store(*session);
    store.load();
    ASSERT_EQ(store.entryCount(), 1u);
    EXPECT_EQ(store.entryAt(0).fontEnabled(RWWString(u"Face A1")), 1) << "the file is as it was";
}

// Runs one dialog object three times, so state left over from an earlier run would show. Removing
// an image disables its location at once in the list only as far as Cancel can still undo it.
TEST_F(FontInstallerDialogTest, CancelGivesARemovedImageItsLocationBack)
{
    makeImage(6, u"Alpha", {u"Face A1"});
    makeImage(7, u"Beta", {u"Face B1"});
    // One dialog for every run, as the page keeps it.
    GSubDialog dialog(7100, *session, 1, 616);
    dialog.addControl(new GFontInstallerControl(*session));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        winshim::ui::onModal(7100, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.select(7105, 1));
            ASSERT_TRUE(d.click(7107));
            EXPECT_EQ(d.items(7105), std::vector<std::u16string>{u"Alpha"});
            EXPECT_FALSE(d.enabled(7107));
            EXPECT_TRUE(d.items(7109).empty());
            ASSERT_TRUE(d.click(ok ? IDOK : IDCANCEL));
        });
        dialog.run(nullptr, 0);
        // Beta sits on location 7, the second letter: it is enabled again after Cancel and
        // disabled after OK.
        EXPECT_EQ(locations(), ok ? "oxxx" : "ooxx");
    }
    // The removal was committed: Cancel in a later run leaves it alone.
    winshim::ui::onModal(7100, [&](winshim::DialogDriver& d) { ASSERT_TRUE(d.click(IDCANCEL)); });
    dialog.run(nullptr, 0);
    EXPECT_EQ(locations(), "oxxx");
    EXPECT_TRUE(winshim::ui::incidents().empty());
}

// No image is made, so there is nothing OK could write and Cancel is the way out of the dialog.
TEST_F(FontInstallerDialogTest, WithoutImagesOkIsDisabled)
{
    runInstaller([&](winshim::DialogDriver& d) {
        EXPECT_TRUE(d.items(7105).empty());
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_FALSE(d.enabled(7106));
        EXPECT_FALSE(d.enabled(7107));
        ASSERT_TRUE(d.click(IDCANCEL));
    });
}

// Works on the list boxes directly, without the installer's control. After each change of
// selection the test calls fetchSelection before it asks for indexes.
TEST_F(FontInstallerDialogTest, MultipleSelectionListsReportEverySelectedLine)
{
    // The dialog is created modeless, so the call returns at once and the test can work on the
    // boxes itself. It must then be destroyed by hand.
    HWND dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(7100), nullptr, &quietProcedure, 0);
    ASSERT_NE(dialog, nullptr);
    GMultiSelectListBox images;
    EXPECT_EQ(images.fetchSelection(), 0) << "unattached";
    images.attach(dialog, 7105);
    for (const char16_t* t : {u"Alpha", u"Beta", u"Gamma", u"Delta"})
        images.addString(RWWString(t));
    EXPECT_EQ(images.fetchSelection(), 0);
    EXPECT_EQ(images.selectedIndex(0), -1);

    ASSERT_TRUE(images.setSelected(1, true));
    ASSERT_TRUE(images.setSelected(3, true));
    // Selected lines are reported in ascending order, here 1 and 3. A position past the count, or
    // a negative one, gives -1.
    EXPECT_EQ(images.fetchSelection(), 2);
    EXPECT_EQ(images.selectedIndex(0), 1);
    EXPECT_EQ(images.selectedIndex(1), 3);
    EXPECT_EQ(images.selectedIndex(2), -1);
    EXPECT_EQ(images.selectedIndex(-1), -1);
    RWWString text;
    ASSERT_TRUE(images.itemText(images.selectedIndex(1), text));
    EXPECT_EQ(text, RWWString(u"Delta"));
    EXPECT_FALSE(images.itemText(9, text));
    EXPECT_FALSE(images.setSelected(9, true));

    // A smaller selection after a larger one: no stale index survives.
    ASSERT_TRUE(images.setSelected(-1, false));
    ASSERT_TRUE(images.setSelected(2, true));
    EXPECT_EQ(images.fetchSelection(), 1);
    EXPECT_EQ(images.selectedIndex(0), 2);
    EXPECT_EQ(images.selectedIndex(1), -1);
    ASSERT_TRUE(images.setSelected(-1, true));
    EXPECT_EQ(images.fetchSelection(), 4);

    // The font list is multiple-selection too; the result lists are not.
    GMultiSelectListBox fonts;
    fonts.attach(dialog, 7109);
    fonts.addString(RWWString(u"Face (Enable)"));
    EXPECT_TRUE(fonts.setSelected(0, true));
    EXPECT_EQ(fonts.fetchSelection(), 1);
    DestroyWindow(dialog);

    HWND result = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(7300), nullptr, &quietProcedure, 0);
    ASSERT_NE(result, nullptr);
    GMultiSelectListBox single;
    single.attach(result, 7303);
    single.addString(RWWString(u"x"));
    // A single-selection box refuses this kind of selection, and the wrapper then reports no
    // selected lines instead of failing.
    EXPECT_FALSE(single.setSelected(0, true));
    EXPECT_EQ(single.fetchSelection(), 0);
    DestroyWindow(result);
}

// Creates a small directory and scans it with several patterns. It also checks that the directory
// is normalised to end in one backslash, because pathAt is that directory followed by the name.
TEST_F(FontInstallerDialogTest, DirectoryScanListsTheMatchingNamesInOrder)
{
    const RWWString directory(u"C:\\fonts\\scan");
    const auto mapped = winshim::mapPath(directory.str());
    ASSERT_TRUE(mapped);
    const std::filesystem::path host(*mapped);
    std::filesystem::create_directories(host);
    // A.PFM must match the lower-case pattern, while d.pfm.txt must not, since the pattern covers
    // the whole name.
    for (const char* name : {"b.pfm", "A.PFM", "c.pcm", "d.pfm.txt"})
        std::ofstream(host / name) << "x";
    // A subdirectory with a matching name is listed like a file, so a caller cannot take every
    // result for a file.
    std::filesystem::create_directories(host / "sub.pfm");

    struct Case {
        const char* name;
        RWWString directory;
        const char16_t* pattern;
        std::vector<const char16_t*> names;
    };
    const Case cases[] = {
        {"no trailing backslash", directory, u"*.pfm", {u"A.PFM", u"b.pfm", u"sub.pfm"}},
        {"trailing backslash", directory + u"\\", u"*.pcm", {u"c.pcm"}},
        {"nothing matches", directory, u"*.qvd", {}},
        {"missing directory", directory + u"\\none", u"*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GDirectoryScan scan(c.directory, RWWString(c.pattern));
        EXPECT_EQ(scan.directory(), directory + u"\\" + (std::string(c.name) == "missing directory" ? u"none\\" : u""));
        EXPECT_EQ(scan.scan(), c.names.size());
        EXPECT_EQ(scan.scan(), c.names.size()) << "a second scan starts afresh";
        ASSERT_EQ(scan.count(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(scan.nameAt(i), RWWString(c.names[i]));
            EXPECT_EQ(scan.pathAt(i), scan.directory() + c.names[i]);
        }
        // An index one past the end gives an empty string and not an error, also when the scan
        // found nothing.
        EXPECT_EQ(scan.nameAt(c.names.size()).length(), 0u);
        EXPECT_EQ(scan.pathAt(c.names.size()).length(), 0u);
    }
    std::filesystem::remove_all(host);
}

// Offers files at the edges of what is accepted and checks each outcome on the store, the
// locations and the disk. Refusals come first, so they can be seen to use up no location.
TEST_F(FontInstallerDialogTest, ImageFilesAreCopiedUnderAFreshNameOrRefused)
{
    GOSFactory& platform = *GOSFactory::instance();
    makeImage(6, u"Alpha", {u"Face A1"});
    const RWWString oldImage = massStorageFontPath(printer, 6);
    std::vector<char> oldBytes;
    {
        std::ifstream in(platform.hostPath(oldImage), std::ios::binary);
        oldBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const RWWString dir = platform.driverDirectory();
    // A file the copy must not replace: one named as the chosen file.
    const RWWString sameName = dir + u"\\font.qvd";
    std::ofstream(platform.hostPath(sameName), std::ios::binary) << "driver file";
    // Guards the iterator arithmetic on the last three bytes here and in the lambda below.
    ASSERT_GT(oldBytes.size(), 3u);
    ASSERT_EQ(std::string(oldBytes.end() - 3, oldBytes.end()), "QVD");
    // An image's own bytes padded to `size` before the trailer, or junk.
    const auto write = [&](const RWWString& path, std::size_t size, const char* tail, bool image) {
        std::string bytes(size, 'x');
        // The image goes in without its trailer, which belongs at the very end. When size equals
        // the image's own length and tail is "QVD", the result is the image byte for byte.
        if (image && size >= oldBytes.size())
            bytes.replace(0, oldBytes.size() - 3, oldBytes.data(), oldBytes.size() - 3);
        bytes.replace(size - 3, 3, tail);
        std::ofstream(platform.hostPath(path), std::ios::binary) << bytes;
    };
    std::filesystem::create_directories(platform.hostPath(dir + u"\\in"));

    struct Case {
        const char* name;
        std::size_t size;
        const char* tail;
        bool image;
        bool installed;
    };
    // The pair 64,535 and 64,534 marks the size limit from both sides. The two junk cases show
    // that a correct trailer alone is not enough.
    const Case cases[] = {
        {"no trailer", oldBytes.size(), "QVX", true, false},
        {"64,535 bytes", 64535, "QVD", true, false},
        {"only the trailer", 3, "QVD", false, false},
        {"junk with the trailer", 40, "QVD", false, false},
        {"64,534 bytes", 64534, "QVD", true, true},
        {"an image as written", oldBytes.size(), "QVD", true, true},
    };
    GAddFontsStore store(*session);
    // Location 6 holds Alpha, so 7 is the first free one.
    ASSERT_EQ(store.nextFreeLocation(), 7);
    std::int32_t location = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RWWString source = dir + u"\\in\\font.qvd";
        write(source, c.size, c.tail, c.image);
        // Taken before the call, this count is also the index at which a refused file must appear
        // in the list.
        const std::size_t unreadable = store.unreadableCount();
        EXPECT_EQ(store.installImageFile(source, RWWString(u"FONT.QVD")), c.installed ? 1 : 0);
        if (!c.installed) {
            ASSERT_EQ(store.unreadableCount(), unreadable + 1);
            EXPECT_EQ(store.unreadableAt(unreadable), source);
            EXPECT_EQ(store.nextFreeLocation(), location);
            EXPECT_NE(isMassStorageDeviceDisabled(printer, location), 0);
            continue;
        }
        EXPECT_EQ(store.unreadableCount(), unreadable);
        EXPECT_EQ(isMassStorageDeviceDisabled(printer, location), 0);
        const RWWString copy = massStorageFontPath(printer, location);
        EXPECT_NE(copy, sameName);
        EXPECT_NE(copy, oldImage);
        // The copy keeps the full size, padding included.
        EXPECT_EQ(std::filesystem::file_size(platform.hostPath(copy)), c.size);
        ASSERT_FALSE(store.createdFiles().empty());
        EXPECT_EQ(store.createdFiles().back(), copy);
        // Only an installed file moves the free location on: the two good cases take 7 and 8,
        // which leaves 9.
        ++location;
        EXPECT_EQ(store.nextFreeLocation(), location);
    }
    // Neither the same-named driver file nor the earlier image was touched.
    std::ifstream same(platform.hostPath(sameName), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(same), std::istreambuf_iterator<char>()), "driver file");
    std::ifstream old(platform.hostPath(oldImage), std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()), oldBytes);

    // With no location left the file is refused.
    makeImage(9, u"Last", {u"Face L"});
    // makeImage fills location 9 behind the store's back, so the store must look again. The result
    // 10 lies past the last location and means that none is free.
    store.refreshFreeLocation();
    EXPECT_EQ(store.nextFreeLocation(), 10);
    EXPECT_EQ(store.installImageFile(dir + u"\\in\\font.qvd", RWWString(u"FONT.QVD")), 0);
    // The copies lie in the driver directory, so they are removed one by one, together with the
    // files this test put there.
    for (const RWWString& created : store.createdFiles())
        std::filesystem::remove(platform.hostPath(created));
    std::filesystem::remove_all(platform.hostPath(dir + u"\\in"));
    std::filesystem::remove(platform.hostPath(sameName));
}

// Goes through the same steps twice, first without and then with a commit before revert. Only a
// file reported through noteCreatedFile and not yet committed may be deleted; the locations follow
// the state at the last commit.
TEST_F(FontInstallerDialogTest, RevertDeletesOnlyTheFilesThisRunWrote)
{
    GOSFactory& platform = *GOSFactory::instance();
    const auto exists = [&](const RWWString& path) { return std::filesystem::exists(platform.hostPath(path)); };
    makeImage(6, u"Alpha", {u"Face A1"});
    const RWWString alpha = massStorageFontPath(printer, 6);
    const RWWString source = platform.driverDirectory() + u"\\in.qvd";
    std::filesystem::copy_file(platform.hostPath(alpha), platform.hostPath(source));

    GFontInstallerStore store(*session);
    GAddFontsStore add(*session);
    for (const bool commitFirst : {false, true}) {
        SCOPED_TRACE(commitFirst ? "committed" : "reverted");
        store.load();
        // Makes the present state the one revert returns to. Without it, the second round would
        // still be measured against the first.
        store.commit();
        // The first round's revert has freed locations again, so the free one must be looked up
        // anew.
        add.refreshFreeLocation();
        const std::int32_t at = add.nextFreeLocation();
        ASSERT_EQ(add.installImageFile(source, RWWString(u"IN.QVD")), 1);
        const RWWString copy = add.createdFiles().back();
        // The copy was made by the other store. This call is what makes it a file of this run, so
        // that revert may delete it.
        store.noteCreatedFile(copy);
        // An image that appeared since the commit but that this run did not write.
        makeImage(9, u"Gamma", {commitFirst ? u"Face G2" : u"Face G1"});
        const RWWString gamma = massStorageFontPath(printer, 9);
        // Loads again so that the store knows both new images before it commits or reverts.
        store.load();
        if (commitFirst)
            store.commit();
        store.revert();
        EXPECT_EQ(exists(copy), commitFirst);
        EXPECT_TRUE(exists(gamma));
        EXPECT_TRUE(exists(alpha));
        // On revert the location of Gamma is disabled again, yet its file stays, because this run
        // did not write it.
        EXPECT_EQ(isMassStorageDeviceDisabled(printer, 9), commitFirst ? 0 : 1);
        // The copy bears a title listed before: its file goes, so must its location.
        EXPECT_EQ(isMassStorageDeviceDisabled(printer, at), commitFirst ? 0 : 1);
    }
    for (const RWWString& created : add.createdFiles())
        std::filesystem::remove(platform.hostPath(created));
    std::filesystem::remove(platform.hostPath(source));
}

} // namespace
