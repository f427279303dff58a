// The printer's added fonts: lists refreshed from its mass-storage devices
// and merged into the configuration's device-font lists.

#include "DirectoryFixture.h"
#include "GConfiguration.h"
#include "GDeviceFontListComposite.h"
#include "GMassStorage.h"
#include "PrinterFixture.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

using fonttest::DirectoryFile;

// Gives each test its own platform and printer. Tests write directory files with install, let the
// printer refresh or merge its lists, and read the outcome through entriesOf and stored.
class AddedFontsTest : public ::testing::Test {
protected:
    // Declared before the printer, so it is built first and destroyed last.
    drvtest::TestPlatformFactory platform;
    drvtest::TestDriverInstance printer;

    std::string hostFile(std::int32_t device) const
    {
        return platform.driverHostDirectory() + "/device" + std::to_string(device) + ".dir";
    }
    // The file goes where the bare name in the printer value is looked for. A second call for the
    // same device truncates and rewrites the file, which is how a test changes a device's
    // contents.
    void install(std::int32_t device, const DirectoryFile& file)
    {
        std::ofstream(hostFile(device), std::ios::binary) << fonttest::directoryBytes(file);
        const std::string name = "device" + std::to_string(device) + ".dir";
        setMassStorageFontPath(&printer, device, RWWString(name.c_str(), RWWString::ascii));
    }
    bool stored() const
    {
        // printerValue takes a non-const printer, while this query is const.
        return platform.printerValue(const_cast<drvtest::TestDriverInstance*>(&printer), u"AddedFonts")
            .has_value();
    }
    // Answers -1 when the composite, the key or a list of the right type is missing, which keeps
    // "no list" apart from a list with 0 entries.
    static int entriesOf(const GDeviceFontListComposite* lists, std::uint32_t key)
    {
        auto* list = lists ? dynamic_cast<const GDeviceFontList*>(lists->findByKey(key)) : nullptr;
        return list ? list->entries() : -1;
    }
};

TEST_F(AddedFontsTest, RefreshFollowsTheDevices)
{
    // With no device installed the refresh returns null and stores nothing.
    EXPECT_EQ(std::unique_ptr<GDeviceFontListComposite>(printer.refreshAddedFonts()), nullptr);
    EXPECT_FALSE(stored());

    // A copy, so the edits below leave the seed alone.
    DirectoryFile file = fonttest::directorySeeds()[0].second; // two fonts, stamp 7
    install(6, file);
    install(2, file);
    enableMassStorageDevice(&printer, 6, 1); // the disk stays disabled
    std::unique_ptr<GDeviceFontListComposite> lists(printer.refreshAddedFonts());
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->key(), 414u);
    // Both devices have a readable file, but only device 6 is enabled, so one list comes back,
    // under key 422.
    EXPECT_EQ(lists->entries(), 1);
    EXPECT_EQ(entriesOf(lists.get(), 422), 2);
    EXPECT_TRUE(stored());
    EXPECT_EQ(hasMassStorageFonts(&printer), 1);

    // Same stamp: kept. A newer stamp: rebuilt.
    file.entries.pop_back();
    install(6, file);
    lists.reset(printer.refreshAddedFonts());
    // The file now holds one font, yet two are reported because its stamp is still 7.
    EXPECT_EQ(entriesOf(lists.get(), 422), 2);
    file.stamp = 8;
    install(6, file);
    lists.reset(printer.refreshAddedFonts());
    EXPECT_EQ(entriesOf(lists.get(), 422), 1);

    // A device that no longer opens loses its list, except on a remote printer.
    std::remove(hostFile(6).c_str());
    printer.setRemote(true);
    lists.reset(printer.refreshAddedFonts());
    EXPECT_EQ(entriesOf(lists.get(), 422), 1);
    printer.setRemote(false);
    lists.reset(printer.refreshAddedFonts());
    ASSERT_NE(lists, nullptr);
    // Once lists have been stored, losing the last device gives an empty composite, not the null
    // of the first refresh.
    EXPECT_EQ(lists->entries(), 0);
    // Reads the stored object back, to show that the refresh also saved the emptied state.
    std::unique_ptr<GObject> again(printer.restoreNamedObject(u"AddedFonts"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<GDeviceFontListComposite*>(again.get())->entries(), 0);
}

TEST_F(AddedFontsTest, MergeReplacesOnlyDeviceLists)
{
    EXPECT_EQ(printer.mergeAddedFonts(nullptr), 0) << "no configuration";
    drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
    d.deviceFonts.clear(); // the printer's lists are the test's own
    ASSERT_TRUE(drvtest::PrinterFixture::install(d, printer));
    auto* held = new GDeviceFontListComposite;
    held->add(new GDeviceFontList(416)); // a device list the added lists lack
    held->add(new GDeviceFontList(430)); // resident fonts
    printer.configuration()->append(held);
    // Looked up again so that the checks below examine the list the configuration really holds.
    held = dynamic_cast<GDeviceFontListComposite*>(printer.configuration()->findByKey(414));
    ASSERT_NE(held, nullptr);

    GDeviceFontListComposite added;
    auto* dimm = new GDeviceFontList(422);
    dimm->add(GDeviceFontDescription());
    added.add(dimm);
    EXPECT_EQ(printer.mergeAddedFonts(&added), 1);
    // Key 416 goes because the added lists have no such list, while 430 is not a mass-storage
    // device's list and stays.
    EXPECT_EQ(held->findByKey(416), nullptr);
    EXPECT_NE(held->findByKey(430), nullptr);
    EXPECT_EQ(entriesOf(held, 422), 1);
    // The merge must put in a copy: added lives on the stack and still owns dimm.
    EXPECT_NE(held->findByKey(422), dimm);

    // Null counts as "no added fonts": the 422 list merged above is removed and the call still
    // succeeds.
    EXPECT_EQ(printer.mergeAddedFonts(nullptr), 1);
    EXPECT_EQ(held->findByKey(422), nullptr);
    EXPECT_NE(held->findByKey(430), nullptr);
}

} // namespace
