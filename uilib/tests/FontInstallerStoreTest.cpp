// The font installer's store over the printer's DIMM images: loading the
// listed images, writing enable changes on commit, and undoing removals
// and additions on revert.

#include "FontImageTest.h"

#include "GAttributeComposite.h"
#include "GDeviceSettings.h"
#include "GFontImageFile.h"
#include "GFontInstallerStore.h"
#include "GInterfaceSession.h"
#include "GMassStorage.h"
#include "GOSFactory.h"
#include "GValueAttribute.h"
#include "TestPlatformFactory.h"

#include "winshim/control.h"
#include "winshim/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The two helpers turn state into short strings, so one comparison checks several fonts or
// locations at once and a failure prints the whole picture.
class FontInstallerStoreTest : public papertest::FontImageTest {
protected:
    // Joins the names in the entry's own order, with + for enabled and - for disabled: B on and A
    // off gives "B+ A- ", trailing space included. fontAt() fills in the name and returns the
    // flag.
    std::string fontsOf(const GFontLocationEntry& entry)
    {
        std::string out;
        for (std::size_t i = 0; i < entry.fontCount(); ++i) {
            RWWString name;
            const std::int32_t enabled = entry.fontAt(i, name);
            out += gfontimage::narrow(name) + (enabled ? "+ " : "- ");
        }
        return out;
    }
    std::string locations()
    {
        std::string out;
        // One letter for each of the locations 6 to 9, x for disabled and o for enabled, so "oxox"
        // means that 6 and 8 are on.
        for (std::int32_t l = 6; l <= 9; ++l)
            out += isMassStorageDeviceDisabled(printer, l) != 0 ? 'x' : 'o';
        return out;
    }
};

TEST_F(FontInstallerStoreTest, LoadListsEnabledImagesWithTheirFonts)
{
    GFontInstallerStore store(*session);
    store.load();
    EXPECT_EQ(store.entryCount(), 0u); // nothing installed
    EXPECT_EQ(store.freeLocation(), 6);

    makeImage(6, u"Left", {u"A", u"B"});
    makeImage(7, u"Right", {u"C"});
    makeImage(8, u"Off", {u"D"});
    // Switched off after it was made, so the image still takes up its location but load() must not
    // list it.
    ASSERT_EQ(enableMassStorageDevice(printer, 8, 0), 1);
    store.load();
    ASSERT_EQ(store.entryCount(), 2u);
    EXPECT_EQ(store.entryAt(0).title().str(), u"Left");
    EXPECT_EQ(store.entryAt(0).location(), 6);
    // The image was made with A before B and lists them the other way round.
    EXPECT_EQ(fontsOf(store.entryAt(0)), "B+ A+ ");
    EXPECT_FALSE(store.entryAt(0).changed());
    EXPECT_EQ(store.entryAt(1).title().str(), u"Right");
    // Location 8 counts as taken although it is disabled, so the next free one is 9 and not 8.
    EXPECT_EQ(store.freeLocation(), 9);

    GFontLocationEntry copy = store.entryAt(0);
    EXPECT_TRUE(copy == store.entryAt(0));
    copy.addFont(RWWString(u"A"), 0); // already listed: ignored
    EXPECT_EQ(fontsOf(copy), "B+ A+ ");
    EXPECT_EQ(copy.fontEnabled(RWWString(u"Z")), 1);
    EXPECT_FALSE(copy.setFontEnabled(RWWString(u"Z"), 0));
}

TEST_F(FontInstallerStoreTest, CommitWritesEnableChanges)
{
    makeImage(6, u"Left", {u"A", u"B"});
    GFontInstallerStore store(*session);
    store.load();
    // Committing straight after a load sets the starting point of a run, which the tests below
    // rely on for revert().
    store.commit();
    ASSERT_TRUE(store.entryAt(0).setFontEnabled(RWWString(u"A"), 0));
    store.commit();
    // Reads the image file afresh, apart from the store, to show that the change reached the file.
    // B comes first and stays on, A is last and off.
    GFontImageFile image(6, printer);
    ASSERT_EQ(image.fonts().size(), 2u);
    EXPECT_TRUE(image.fonts().front().enabled());
    EXPECT_FALSE(image.fonts().back().enabled());
    store.load();
    EXPECT_EQ(fontsOf(store.entryAt(0)), "B+ A- ");
}

TEST_F(FontInstallerStoreTest, CancelUndoesARemovalButNotACommittedOne)
{
    makeImage(6, u"Left", {u"A"});
    makeImage(7, u"Same", {u"B"});
    makeImage(8, u"Same", {u"C"});
    const RWWString leftPath = massStorageFontPath(printer, 6);
    GFontInstallerStore store(*session);
    store.load();
    store.commit();

    // Remove and Cancel: the location comes back with its old path.
    ASSERT_TRUE(store.removeLocation(RWWString(u"Left")));
    EXPECT_EQ(locations(), "xoox");
    store.revert();
    EXPECT_EQ(locations(), "ooox");
    EXPECT_EQ(massStorageFontPath(printer, 6).str(), leftPath.str());

    // Two images with one title: only the first goes. OK stores an empty
    // added-fonts list so that the core rebuilds its fonts.
    store.load();
    store.commit();
    ASSERT_TRUE(store.removeLocation(RWWString(u"Same")));
    EXPECT_EQ(locations(), "oxox");
    // The removal itself stores no list; it appears with the commit that follows.
    EXPECT_EQ(GOSFactory::instance()->restoreObject(printer, RWWString(u"AddedFonts")), nullptr);
    store.commit();
    std::unique_ptr<GObject> added(GOSFactory::instance()->restoreObject(printer, RWWString(u"AddedFonts")));
    EXPECT_NE(added, nullptr);

    // A later run's Cancel leaves the committed removal alone.
    store.load();
    // This commit starts a new run, so the earlier removal is no longer pending and revert() has
    // nothing to bring back.
    store.commit();
    store.revert();
    EXPECT_EQ(locations(), "oxox");
    EXPECT_EQ(store.removedCount(), 0u);
}

TEST_F(FontInstallerStoreTest, RevertDisablesImagesAddedSinceTheLastCommit)
{
    makeImage(6, u"Left", {u"A"});
    GFontInstallerStore store(*session);
    store.load();
    store.commit();
    makeImage(7, u"New", {u"B"});
    // The second load lets the store see image 7, while the last commit knew just image 6. That
    // difference is what revert() switches off.
    store.load();
    store.revert();
    EXPECT_EQ(locations(), "oxxx");
    // Reverting also empties the entry list, even though image 6 is still enabled.
    EXPECT_EQ(store.entryCount(), 0u);
}

// A run that adds an image and is cancelled leaves the printer's values as
// they were: a value that was not there is not there afterwards.
TEST_F(FontInstallerStoreTest, CancelTakesAwayValuesTheRunCreated)
{
    auto* factory = dynamic_cast<drvtest::TestPlatformFactory*>(GOSFactory::instance());
    ASSERT_NE(factory, nullptr);
    // Writes the three values in a fixed order, a dash for one that is absent, a number for a
    // dword and otherwise the text, so absence and a zero value look different.
    const auto stored = [&] {
        std::string out;
        for (const char16_t* name : {u"DIMMFonts1", u"DIMMFonts2", u"DisabledMSDs"}) {
            const auto v = factory->printerValue(printer, RWWString(name));
            out += !v ? "-" : v->kind == drvtest::TestPlatformFactory::PrinterValue::Kind::dword
                                  ? std::to_string(v->dword)
                                  : gfontimage::narrow(v->text);
            out += ' ';
        }
        return out;
    };
    GFontInstallerStore store(*session);
    store.load();
    store.commit();
    const std::string before = stored();
    ASSERT_EQ(before, "- - - ");
    makeImage(6, u"Added", {u"A"});
    ASSERT_NE(stored(), before);
    store.load();
    store.revert();
    EXPECT_EQ(stored(), before);

    // With values there, Cancel puts back exactly those.
    makeImage(6, u"Kept", {u"A"});
    store.load();
    store.commit();
    const std::string kept = stored();
    makeImage(7, u"Added", {u"B"});
    store.load();
    store.revert();
    EXPECT_EQ(stored(), kept);
    EXPECT_EQ(locations(), "oxxx");
}

TEST_F(FontInstallerStoreTest, OnlyImagesInsideTheDriverDirectoryAreHidden)
{
    makeImage(6, u"Left", {u"A"});
    // A path value naming a file elsewhere on the machine.
    const std::u16string victim = u"C:\\outside\\victim.qvd";
    const std::optional<std::string> host = winshim::mapPath(victim);
    ASSERT_TRUE(host.has_value());
    std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
    std::ofstream(*host) << "not an image";
    // Location 7 now names a file that exists and is enabled, so the directory the file lies in is
    // what has to keep hideImageFiles() off it.
    ASSERT_EQ(setMassStorageFontPath(printer, 7, RWWString(victim)), 1);
    ASSERT_EQ(enableMassStorageDevice(printer, 7, 1), 1);
    const auto* name = reinterpret_cast<LPCWSTR>(victim.c_str());
    const DWORD before = GetFileAttributesW(name);
    ASSERT_NE(before, INVALID_FILE_ATTRIBUTES);

    GFontInstallerStore store(*session);
    store.hideImageFiles(true);
    EXPECT_EQ(GetFileAttributesW(name), before);
    store.hideImageFiles(false);
    EXPECT_EQ(GetFileAttributesW(name), before);
    std::filesystem::remove_all(std::filesystem::path(*host).parent_path());
}

TEST_F(FontInstallerStoreTest, TurningDimmFontsBackOnKeepsRemovedImagesOff)
{
    makeImage(6, u"Left", {u"A"});
    makeImage(7, u"Right", {u"B"});
    makeImage(8, u"Kept off", {u"C"});
    ASSERT_EQ(enableMassStorageDevice(printer, 8, 0), 1);
    // The setting is added where the session lacks it, because setValue(317, 1) below must
    // succeed.
    if (session->settingsAccessor().findValueAttribute(317) == nullptr)
        session->documentSettings()->append(new GValueAttribute(1, 317));
    ASSERT_TRUE(session->settingsAccessor().setValue(317, 1));
    GFontInstallerStore store(*session);
    GMassStorageBinding dimmFonts(*session);
    // The binding learns of the store's removals through this pointer. The store is declared
    // first, so it outlives the binding.
    dimmFonts.setInstallerStore(&store);

    // Removed and cancelled: the image comes back with the fonts.
    store.load();
    store.commit();
    ASSERT_TRUE(store.removeLocation(RWWString(u"Right")));
    store.revert();
    // Removed with OK.
    store.load();
    store.commit();
    ASSERT_TRUE(store.removeLocation(RWWString(u"Left")));
    store.commit();
    // 6 was removed for good, 7 came back through revert(), and 8 has been off since the start.
    EXPECT_EQ(locations(), "xoxx");
    // Off takes down 7 too. On brings back 7 and also 8, which had been disabled by hand; 6 stays
    // off, as its removal was committed.
    ASSERT_TRUE(dimmFonts.setValue(0));
    EXPECT_EQ(locations(), "xxxx");
    ASSERT_TRUE(dimmFonts.setValue(1));
    EXPECT_EQ(locations(), "xoox") << "every image with a path but the removed one";
}

} // namespace
