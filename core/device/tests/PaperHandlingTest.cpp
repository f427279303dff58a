// Trays, bins and paper-handling devices: levels, owned media, equality,
// the variant map's enumeration order and re-selection.

#include "GAttributeComposite.h"
#include "GBin.h"
#include "GMedia.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GSettingKeys.h"
#include "GTray.h"
#include "RecordingPeripheral.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks trays, bins and the paper-handling devices that group them. Trays and bins are tested
// side by side for levels and equality, and trays also for owning the medium placed in them. A
// device keeps variants under numeric ids, each a composite of trays or bins, with one selected;
// entry counts and iteration follow that selection. The later tests pin down the order in which
// ids are listed, since removing the selected variant picks the next one by it, and who owns a
// variant once devices share it.
GMedia* letter()
{
    return new GMedia("Letter", GPoint(5100, 6600), GPoint(4900, 6400), GPoint(100, 100), 0, 1, 600, 600,
                      SettingKey::defaultMedium);
}

// A variant of an input device holding `count` trays with ids from `firstId`.
GAttributeComposite* trays(int count, std::int16_t firstId = 1)
{
    // The new composite has no owner yet; the tests hand it straight to addVariant, after which
    // the device holds it.
    auto* variant = new GAttributeComposite;
    for (int i = 0; i < count; ++i)
        variant->append(new GTray("Tray", static_cast<std::int16_t>(firstId + i), 0));
    return variant;
}

TEST(TrayAndBin, Defaults)
{
    GTray tray;
    GBin bin;
    // -1 stands for an unknown capacity or level, which setLevel below has to treat differently
    // from 0.
    EXPECT_EQ(tray.capacity(), -1);
    EXPECT_EQ(tray.level(), -1);
    EXPECT_EQ(tray.medium(), nullptr);
    EXPECT_EQ(tray.key(), 0u);
    EXPECT_EQ(bin.capacity(), -1);
    EXPECT_EQ(bin.level(), -1);
    EXPECT_EQ(bin.faceCode(), 0);
    const GDisplayString none;
    EXPECT_TRUE(tray.displayString()->equalTo(&none));
    EXPECT_TRUE(bin.displayString()->equalTo(&none));
    drvtest::RecordingPeripheral peripheral(1);
    peripheral.answerOperation("visitTray", 6);
    EXPECT_EQ(tray.accept(&peripheral), 6);
    // A bin's accept gives 1 and leaves no entry in the record, so the tray's visit is the only
    // operation listed.
    EXPECT_EQ(bin.accept(&peripheral), 1);
    EXPECT_EQ(peripheral.operations(), std::vector<std::string>{"visitTray"});
}

// Trays and bins set levels alike; both are checked with each row.
TEST(TrayAndBin, SetLevelBySheetsAndByPercent)
{
    // Sheets must stay strictly below the capacity, so 500 of 500 is refused, yet 100 percent may
    // fill it. Percent is capacity * value / 100 with the fraction cut off: 3 * 50 / 100 gives 1.
    // For 2000000000 at 100 percent the product is 200000000000, too large for 32 bits, so it has
    // to be formed in a wider type or in another order.
    struct Case {
        const char* name;
        std::int32_t capacity, value, percent;
        std::int32_t result, level; // level afterwards (starting from 7)
    } cases[] = {
        {"sheets below capacity", 500, 499, 0, 1, 499},
        {"sheets equal to capacity refused", 500, 500, 0, 0, 7},
        {"sheets with unknown capacity refused", -1, 5, 0, 0, 7},
        {"zero sheets", 500, 0, 0, 1, 0},
        {"50 percent", 500, 50, 1, 1, 250},
        {"100 percent", 500, 100, 1, 1, 500},
        {"any non-zero flag is percent", 500, 10, 7, 1, 50},
        {"101 percent refused", 500, 101, 1, 0, 7},
        {"percent of unknown capacity refused", -1, 50, 1, 0, 7},
        {"percent of zero capacity refused", 0, 0, 1, 0, 7},
        {"0 percent", 500, 0, 1, 1, 0},
        {"percent truncates", 3, 50, 1, 1, 1},
        {"negative percent refused", 500, -10, 1, 0, 7},
        {"large capacity does not overflow", 2000000000, 100, 1, 1, 2000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting level 7 differs from the levels that accepted rows produce, so a refused
        // call that still wrote something would show.
        GTray tray("t", 1, 0, 0, c.capacity, 7, nullptr, 0);
        GBin bin("b", 1, 0, 0, c.capacity, 7, 0, 0, 0);
        EXPECT_EQ(tray.setLevel(c.value, c.percent), c.result);
        EXPECT_EQ(tray.level(), c.level);
        EXPECT_EQ(bin.setLevel(c.value, c.percent), c.result);
        EXPECT_EQ(bin.level(), c.level);
    }
}

TEST(Tray, OwnsItsMedium)
{
    auto first = std::make_unique<GTray>(5, "Tray 1", 1, 2, 3, 500, 100, letter(), "Tray 1", "res.dll", 0);
    GTray copy(*first);
    ASSERT_NE(copy.medium(), nullptr);
    // Copying a tray clones its medium. With a shared pointer, the reset of the first tray below
    // would leave the copy pointing at a deleted object.
    EXPECT_NE(copy.medium(), first->medium());
    EXPECT_TRUE(copy.equalTo(first.get()));
    first.reset(); // the copy's medium lives on
    EXPECT_EQ(copy.medium()->name(), RWCString("Letter"));

    GTray other;
    other.setMedium(letter());
    // Assignment clones as well, and the medium set just before is given up in favour of the
    // clone.
    other = copy; // drops the medium it had
    EXPECT_TRUE(other.equalTo(&copy));
    EXPECT_NE(other.medium(), copy.medium());

    // takeMedium passes ownership to the caller and leaves the tray empty; setMedium takes it
    // back, which is why the pointer is released there and not just read.
    std::unique_ptr<GMedia> taken(other.takeMedium());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(other.medium(), nullptr);
    // One with a medium, one without: not equal.
    EXPECT_FALSE(other.equalTo(&copy));
    other.setMedium(taken.release());
    EXPECT_TRUE(other.equalTo(&copy));
    // Media are compared by content: the two trays held different objects and were equal until
    // this value changed.
    other.medium()->setAuxValue(9);
    EXPECT_FALSE(other.equalTo(&copy));
}

TEST(TrayAndBin, EqualityCoversEveryField)
{
    const GTray tray(5, "T", 1, 2, 3, 500, 100, nullptr, "Text", "lib", 0);
    const GBin bin(5, "B", 1, 2, 3, 500, 100, 1, 4, "Text", "lib", 0);
    GTray t(tray);
    GBin b(bin);
    EXPECT_TRUE(t.equalTo(&tray));
    EXPECT_TRUE(b.equalTo(&bin));
    // Each object gets one change at a time and is then assigned afresh from the constant
    // original, so a failing check names the field that equalTo misses.
    t.setAuxValueB(0);
    b.setAuxValueC(0);
    EXPECT_FALSE(t.equalTo(&tray));
    EXPECT_FALSE(b.equalTo(&bin));
    t = tray;
    b = bin;
    // Only the case of the first letter differs from \"Text\", so display strings must be compared
    // case-sensitively.
    t.setDisplayString(GDisplayString(5, "text", "lib"));
    b.setFaceCode(0);
    EXPECT_FALSE(t.equalTo(&tray));
    EXPECT_FALSE(b.equalTo(&bin));
    b = bin;
    b.setName("C");
    EXPECT_FALSE(b.equalTo(&bin));
}

TEST(PaperHandlingDevice, DefaultsAndInstallation)
{
    GPaperHandlingDevice device;
    EXPECT_EQ(device.isOptional(), 1);
    EXPECT_EQ(device.isInstalled(), 0);
    EXPECT_EQ(device.type(), GPaperHandlingDevice::inputDevice);
    EXPECT_EQ(device.variantCount(), 0u);
    EXPECT_EQ(device.selectedEntryCount(), 0);
    EXPECT_EQ(device.minEntryCount(), 0);
    EXPECT_EQ(device.maxEntryCount(), 0);
    std::unique_ptr<GObjectIterator> it(device.newIterator());
    // With no variant there is nothing to walk, but the caller still gets an iterator, which ends
    // at once, and not a null pointer.
    EXPECT_EQ((*it)(), 0);
    EXPECT_EQ(device.accept(nullptr), 1);

    EXPECT_EQ(device.setInstalled(1), 1);
    EXPECT_EQ(device.isInstalled(), 1);
    device.setOptional(0); // not optional: always installed
    EXPECT_EQ(device.isInstalled(), 1);
    // The return value is 0 because the request is refused: a device that is not optional cannot
    // be taken out, and its state stays at 1.
    EXPECT_EQ(device.setInstalled(0), 0);
    EXPECT_EQ(device.isInstalled(), 1);
    device.setOptional(2); // only exactly 1 counts as optional
    EXPECT_EQ(device.setInstalled(0), 0);

    GPaperHandlingDevice fixed("Base", 0, 0, 0, 2, 1, 0);
    // All the flags passed are 0, yet the device counts as installed, because being not optional
    // outweighs the installed flag.
    EXPECT_EQ(fixed.isInstalled(), 1);
    // The mode setters return the previous value, here the 2 and the 1 given to the constructor.
    EXPECT_EQ(fixed.setMatchMode(3), 2);
    EXPECT_EQ(fixed.setSelectMode(0), 1);
    EXPECT_EQ(fixed.matchMode(), 3);
}

TEST(PaperHandlingDevice, VariantsFollowTheBucketOrder)
{
    GPaperHandlingDevice device("Feeder", 0, 1, 1, 1, 1, 0);
    // Added in this order; buckets are id mod 16, each in the order added.
    for (std::uint16_t id : {4, 19, 3, 16, 0xFFFF, 35})
        device.addVariant(id, trays(id % 3 + 1));
    // Selection follows the order of adding, not of listing, where 16 would come first.
    EXPECT_EQ(device.selectedId(), 4); // the first one added
    // The 99 has to vanish: ids() replaces the content of the vector and does not append to it.
    std::vector<std::uint16_t> ids = {99};
    device.ids(ids);
    // Bucket 0 holds 16, bucket 3 holds 19, 3 and 35 in the order added, bucket 4 holds 4, and
    // 65535 lands in bucket 15.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{16, 19, 3, 35, 4, 0xFFFF}));
    EXPECT_EQ(device.variantCount(), 6u);

    // Replacing an id moves it to the end of its bucket; the count stays.
    GAttributeComposite* replacement = trays(4, 10);
    device.addVariant(19, replacement);
    device.ids(ids);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{16, 3, 35, 19, 4, 0xFFFF}));
    EXPECT_EQ(device.variantCount(), 6u);
    EXPECT_EQ(device.variant(19), replacement);
    EXPECT_EQ(device.contains(35), 1);
    // 51 mod 16 is 3, a bucket that is in use, so the lookup has to compare the whole id and not
    // stop at the bucket.
    EXPECT_EQ(device.contains(51), 0);
    EXPECT_EQ(device.variant(51), nullptr);

    // Entry counts: 4 -> 2, 16 -> 2, 3 -> 1, 35 -> 3, 65535 -> 1, 19 -> 4.
    EXPECT_EQ(device.selectedEntryCount(), 2);
    // The minimum and maximum run over all variants, whichever is selected: 1 comes from ids 3 and
    // 65535, 4 from the replaced 19.
    EXPECT_EQ(device.minEntryCount(), 1);
    EXPECT_EQ(device.maxEntryCount(), 4);
    EXPECT_EQ(device.select(51), 0);
    // A failed select keeps the old selection.
    EXPECT_EQ(device.selectedId(), 4);
    EXPECT_EQ(device.select(19), 1);
    // The iterator is made after select(19), so it walks that variant's four trays, numbered from
    // 10.
    std::unique_ptr<GObjectIterator> it(device.newIterator());
    std::vector<std::int16_t> trayIds;
    while ((*it)())
        trayIds.push_back(static_cast<GTray*>(it->key())->id());
    EXPECT_EQ(trayIds, (std::vector<std::int16_t>{10, 11, 12, 13}));
}

TEST(PaperHandlingDevice, RemovalReselectsInEnumerationOrder)
{
    GPaperHandlingDevice device;
    device.addVariant(4, trays(1));
    device.addVariant(19, trays(1));
    device.addVariant(3, trays(1));
    EXPECT_EQ(device.selectedId(), 4);
    EXPECT_EQ(device.removeVariant(7), nullptr);

    std::unique_ptr<GObject> removed(device.removeVariant(4));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->references(), 0u); // the caller owns it outright
    // The first id in listing order takes over, so 19 wins over the smaller 3.
    EXPECT_EQ(device.selectedId(), 19); // bucket 3 holds 19, then 3, in the order added
    EXPECT_EQ(device.variantCount(), 2u);
    // Removing a variant that is not selected keeps the selection.
    removed.reset(device.removeVariant(3));
    EXPECT_EQ(device.selectedId(), 19);
    removed.reset(device.removeVariant(19));
    // 0 is what an empty device reports as its selected id; the count of 0 confirms that no
    // variant is left.
    EXPECT_EQ(device.selectedId(), 0);
    EXPECT_EQ(device.variantCount(), 0u);
}

TEST(PaperHandlingDevice, CopiesShareVariantsAndRemovalHandsOutACopy)
{
    GPaperHandlingDevice device("Stacker", 1, 1, 0, 2, 0, 0);
    // The raw pointer is kept only to tell sharing from copying by address. It stays valid as long
    // as the device holds the variant.
    auto* bins = new GAttributeComposite;
    bins->append(new GBin("Face down", 1, 0));
    device.addVariant(1, bins);
    GPaperHandlingDevice copy(device);
    EXPECT_EQ(copy.variant(1), bins);
    EXPECT_TRUE(copy.equalTo(&device));

    std::unique_ptr<GObject> removed(copy.removeVariant(1));
    ASSERT_NE(removed, nullptr);
    // The original device still refers to the variant, so the caller gets a separate copy that can
    // be deleted freely. In the test before, nobody else held it, and the object itself was handed
    // out.
    EXPECT_NE(removed.get(), bins); // still shared: a copy
    EXPECT_EQ(device.variant(1), bins);
    EXPECT_EQ(removed->entries(), 1);

    // Variant contents are not compared; their number is.
    GPaperHandlingDevice a("D", 0, 1, 1, 1, 1, 0), b("D", 0, 1, 1, 1, 1, 0);
    a.addVariant(1, trays(1, 1));
    b.addVariant(1, trays(3, 5));
    // One tray with id 1 against three from id 5 still compares equal, as both devices have one
    // variant; the second variant added next tips the result.
    EXPECT_TRUE(a.equalTo(&b));
    b.addVariant(2, trays(1));
    EXPECT_FALSE(a.equalTo(&b));

    // Assignment releases its own variants and shares the other's.
    a = device;
    EXPECT_EQ(a.variant(1), bins);
    EXPECT_EQ(a.variantCount(), 1u);
    // A deep copy shares nothing.
    std::unique_ptr<GObject> deep(device.deepCopy());
    auto* deepDevice = dynamic_cast<GPaperHandlingDevice*>(deep.get());
    ASSERT_NE(deepDevice, nullptr);
    EXPECT_NE(deepDevice->variant(1), bins);
    // The contents must match even though the objects differ, and since device equality looks only
    // at the number of variants, they are compared directly here.
    EXPECT_TRUE(deepDevice->variant(1)->equalTo(bins));
}

} // namespace
