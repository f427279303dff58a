// Stored forms of the paper model: round trips of every class in the three
// stream formats and through RWFile with recursiveStoreSize equal to the
// bytes written, golden bytes of a tray, a bin and a device, hand-built
// older versions, and damaged or hostile input.

#include "../fuzz/PaperModelExercise.h"
#include "GAttributeComposite.h"
#include "GBin.h"
#include "GCustomMediaSize.h"
#include "GFormToTrayAssociation.h"
#include "GFormToTrayDatabase.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GPaperHandlingDevice.h"
#include "GSettingKeys.h"
#include "GTray.h"
#include "GValueAttribute.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// The caller owns the result. The code argument lets one pool hold several letters that can be
// told apart. The second size is the first less the margin on both sides: 5100 - 2 x 100 = 4900
// and 6600 - 2 x 100 = 6400.
GMedia* letter(std::int16_t code = 1)
{
    return new GMedia("Letter", GPoint(5100, 6600), GPoint(4900, 6400), GPoint(100, 100), 0, code, 600, 600,
                      SettingKey::defaultMedium, 3, "aux", "Plain");
}

// Has a medium of its own, so its record carries a nested medium record as well as the display
// string.
GTray* sampleTray()
{
    return new GTray(1201, "Tray 2", 2, 10, 20, 500, 250, letter(), "Tray 2", "res.dll", 0);
}

// GoldenBytesAtVersionTwo spells these values out byte by byte and compares them with a golden
// file too, so a change here has to be made in both places.
GBin* sampleBin()
{
    return new GBin(1301, "Face down", 1, 11, 21, 250, 0, 1, 31, "Face-down bin", "res.dll", 0);
}

GPaperHandlingDevice* sampleDevice()
{
    auto* device = new GPaperHandlingDevice(1401, "Feeder", 0, 1, 1, 2, 1, "500-sheet feeder", "res.dll", 0);
    auto* one = new GAttributeComposite;
    one->append(sampleTray());
    auto* two = new GAttributeComposite;
    two->append(new GTray("Tray 3", 3, 0));
    two->append(new GTray("Tray 4", 4, 0, 0, 500, -1, nullptr, 0));
    // 19 goes in before 3 on purpose. RestoredObjectsKeepTheirParts expects the ids back as {19,
    // 3} with 19 selected, so a restore that sorted or reversed the variants would show.
    device->addVariant(19, two);
    device->addVariant(3, one);
    return device;
}

GMediaPool* samplePool()
{
    auto* pool = new GMediaPool(189);
    pool->append(letter());
    pool->append(new GMedia("A4", GPoint(4960, 7015), GPoint(4760, 6815), GPoint(100, 100), 0, 9, 600, 600, 190));
    pool->append(letter(17384));
    // Must follow the appends, since at(1) has to exist. The second medium is chosen because a
    // pool whose stored choice is dropped falls back to at(0); with the first one current, a lost
    // choice would go unnoticed.
    pool->setCurrent(pool->at(1));
    return pool;
}

GFormToTrayDatabase* sampleDatabase()
{
    // The first two arguments of assign are tray and form: after the second call formForTray(2)
    // gives 0x4001.
    auto* db = new GFormToTrayDatabase(4);
    db->assign(1, 7, 20);
    db->assign(2, 0x4001, 11913);
    return db;
}

// Holds a maker and not an object, so the static table owns nothing and each call of make gives a
// fresh object that the caller must free.
struct Sample {
    const char* name;
    std::function<GObject*()> make;
};

const Sample samples[] = {
    {"medium", [] { return letter(); }},
    {"pool", [] { return samplePool(); }},
    {"custom size", [] { return new GCustomMediaSize(16385, "Card", GCustomMediaSize::millimetre, 100, 150, 2); }},
    {"tray with medium", [] { return sampleTray(); }},
    {"tray without medium", [] { return new GTray("Manual", 5, 0); }},
    {"bin", [] { return sampleBin(); }},
    {"device", [] { return sampleDevice(); }},
    {"device of shared variants", [] {
         // One composite under two ids. recursiveStoreSize has to count it once in full and once
         // as a reference, or the size check of the round trip fails. The device must also free it
         // once, though two entries name it.
         auto* device = new GPaperHandlingDevice("Stacker", 1, 1, 0, 1, 0, 0);
         auto* bins = new GAttributeComposite;
         bins->append(sampleBin());
         device->addVariant(1, bins);
         device->addVariant(17, bins); // the second is stored as a reference
         return device;
     }},
    {"association", [] { return new GFormToTrayAssociation(3, 7, 20); }},
    {"database", [] { return sampleDatabase(); }},
};

TEST(PaperStoredForm, EveryClassRoundTripsWithExactSizes)
{
    const std::string dir = drvtest::makeTempDir("device-paper");
    // Keeps a reference to dir and so must be declared after it: locals are destroyed in reverse
    // order, which leaves the path alive while the destructor uses it.
    struct RemoveDir {
        const std::string& path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } removeDir{dir}; // also when an assertion ends the test early
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<GObject> original(s.make());
        for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
            SCOPED_TRACE(format.name);
            const std::string bytes = storeRecord(original.get(), format.format);
            // recursiveStoreSize describes the binary form, so the other stream formats are not
            // held to it.
            if (format.format == RWStreamFormat::binary) {
                EXPECT_EQ(bytes.size(), original->recursiveStoreSize());
            }
            bool ok = false;
            std::unique_ptr<RWCollectable> back(restoreRecord(bytes, format.format, &ok));
            ASSERT_TRUE(ok);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(static_cast<GObject*>(back.get())->equalTo(original.get()));
            // Storing the restored object again catches what equalTo passes over, such as a
            // device's variants: a part lost or reordered on the way in changes the second set of
            // bytes.
            EXPECT_EQ(storeRecord(back.get(), format.format), bytes);
        }
        const std::string path = dir + "/record.bin";
        const std::string fileBytes = drvtest::storeRecordInFile(original.get(), path);
        EXPECT_EQ(fileBytes.size(), original->recursiveStoreSize());
        // The file and the stream must give the same bytes, so a record written through one can be
        // compared with a record written through the other.
        EXPECT_EQ(fileBytes, storeRecord(original.get()));
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecordFromFile(path, &ok));
        ASSERT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(static_cast<GObject*>(back.get())->equalTo(original.get()));
        EXPECT_TRUE(paperfuzz::exercise(*static_cast<GObject*>(back.get())));
    }
}

TEST(PaperStoredForm, RestoredObjectsKeepTheirParts)
{
    // Equality does not look into a device's variants; the restored ones
    // must still be the trays that were stored, in the same order.
    std::unique_ptr<GPaperHandlingDevice> device(sampleDevice());
    std::unique_ptr<RWCollectable> back(restoreRecord(storeRecord(device.get())));
    // No result flag is asked for here. A failed restore returns null, dynamic_cast passes null
    // on, and the assertion below then covers both a failure and an object of the wrong class.
    auto* restored = dynamic_cast<GPaperHandlingDevice*>(back.get());
    ASSERT_NE(restored, nullptr);
    std::vector<std::uint16_t> ids;
    restored->ids(ids);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{19, 3})); // one bucket, in the order added
    EXPECT_EQ(restored->selectedId(), 19);
    EXPECT_TRUE(restored->variant(3)->equalTo(device->variant(3)));
    EXPECT_TRUE(restored->variant(19)->equalTo(device->variant(19)));

    // A restored tray owns exactly the medium it read (no copy is kept, so
    // the leak checker sees nothing left behind).
    std::unique_ptr<GTray> tray(sampleTray());
    // This frees the restored device, so the pointer restored must not be used from here on. The
    // later resets end the life of restoredTray and restoredPool in the same way.
    back.reset(restoreRecord(storeRecord(tray.get())));
    auto* restoredTray = dynamic_cast<GTray*>(back.get());
    ASSERT_NE(restoredTray, nullptr);
    ASSERT_NE(restoredTray->medium(), nullptr);
    EXPECT_TRUE(restoredTray->medium()->equalTo(tray->medium()));

    // The pool's current choice is its own child again.
    std::unique_ptr<GMediaPool> pool(samplePool());
    back.reset(restoreRecord(storeRecord(pool.get())));
    auto* restoredPool = dynamic_cast<GMediaPool*>(back.get());
    ASSERT_NE(restoredPool, nullptr);
    // Compared by address and not with equalTo: an equal copy of the A4 medium would pass an
    // equality check and yet not be a member of the pool.
    EXPECT_EQ(restoredPool->current(), restoredPool->at(1));

    // The database's defaults are not stored and come back all the same.
    std::unique_ptr<GFormToTrayDatabase> db(sampleDatabase());
    back.reset(restoreRecord(storeRecord(db.get())));
    auto* restoredDb = dynamic_cast<GFormToTrayDatabase*>(back.get());
    ASSERT_NE(restoredDb, nullptr);
    EXPECT_EQ(restoredDb->defaultMediaType(), 11913);
    EXPECT_EQ(restoredDb->defaultForm(), 0);
    EXPECT_EQ(restoredDb->formForTray(2), 0x4001);
}

TEST(PaperStoredForm, GoldenBytesAtVersionTwo)
{
    struct Case {
        const char* file;
        std::function<GObject*()> make;
    } cases[] = {
        {"tray.v2.binary.bin", [] { return sampleTray(); }},
        {"bin.v2.binary.bin", [] { return sampleBin(); }},
        {"device.v2.binary.bin", [] { return sampleDevice(); }},
        {"pool.binary.bin", [] { return samplePool(); }},
        {"formtotray.binary.bin", [] { return sampleDatabase(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<GObject> object(c.make());
        // Objects take serials from a running counter, so the stored bytes would depend on how
        // many objects were made before. Clearing them gives the same bytes in any test order. It
        // reaches nested objects too: the display string of the bin below is expected with zeros.
        object->clearSerials();
        EXPECT_TRUE(drvtest::matchesGoldenFile(std::string("core/device/tests/golden/") + c.file,
                                               drvtest::toBytes(storeRecord(object.get()))));
    }

    // The bin spelled out field by field.
    std::unique_ptr<GBin> bin(sampleBin());
    bin->clearSerials();
    LeBytes display, body;
    // The display string stores its library, then its text, then its number, the reverse of the
    // order in which the bin's constructor takes them (1301 first, "res.dll" later).
    display.objectPart(0, 0).u32(1).narrow("res.dll").narrow("Face-down bin").u16(1301);
    // Version 2 comes first, then the name, the bin's number in 16 bits and six 32-bit values in
    // constructor order: 11, 21, 250, 0, 1, 31. The display string ends the body as a complete
    // record with its own class id.
    body.attributePart(0, 0, 1)
        .u32(2)
        .narrow("Face down")
        .u16(1)
        .u32(11)
        .u32(21)
        .u32(250)
        .u32(0)
        .u32(1)
        .u32(31)
        .object(GClassId::GDisplayString, display.out);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(LeBytes().object(GClassId::GBin, body.out, 1).out),
                                   drvtest::toBytes(storeRecord(bin.get()))));
}

// The body of a tray or bin record up to its version-dependent tail.
LeBytes trayHead(std::uint32_t version, std::int32_t mediumPresent)
{
    LeBytes b;
    // The tray's number is 6, its capacity 300 and its level -1, which goes out as 0xFFFFFFFF
    // because the writer takes unsigned values.
    b.attributePart(0, 0, 1).u32(version).narrow("Old tray").u16(6).u32(1).u32(2).u32(300).u32(
        static_cast<std::uint32_t>(-1));
    // With 1 here the caller must append a medium record, and for version 2 a display string
    // record after it. With 0 no medium record follows.
    b.u32(static_cast<std::uint32_t>(mediumPresent));
    return b;
}

LeBytes binHead(std::uint32_t version)
{
    // For versions 0 and 1 this is the whole body. The last two values, 1 and 3, come back as
    // faceCode and auxValueC.
    LeBytes b;
    b.attributePart(0, 0, 1).u32(version).narrow("Old bin").u16(7).u32(1).u32(2).u32(300).u32(10).u32(1).u32(3);
    return b;
}

std::string cleared(GObject* object)
{
    // Takes ownership and frees the object once its bytes are made, so pass a new object and never
    // one that something else owns. The result is a complete record, ready to be placed inside a
    // larger body with raw().
    std::unique_ptr<GObject> owned(object);
    owned->clearSerials();
    return storeRecord(owned.get());
}

TEST(PaperStoredForm, OlderVersionsRestoreWithTheirDefaults)
{
    // What a tray made by the factory shows when its record brings no display string.
    const GDisplayString none;
    for (std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        // A tray of version 0 or 1 has no display string; its medium is read.
        const std::string tray =
            LeBytes().object(GClassId::GTray, trayHead(version, 1).raw(cleared(letter())).out).out;
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(tray, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* t = dynamic_cast<GTray*>(back.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name(), RWCString("Old tray"));
        EXPECT_EQ(t->capacity(), 300);
        EXPECT_EQ(t->level(), -1);
        ASSERT_NE(t->medium(), nullptr);
        EXPECT_EQ(t->medium()->name(), RWCString("Letter"));
        EXPECT_TRUE(t->displayString()->equalTo(&none));

        // Restoring into an existing bin keeps the display string it had.
        GBin bin(9, "x", 1, 0, 0, 0, 0, 0, 0, "Shown", "lib", 0);
        // A copy taken before the restore. Keeping the pointer from displayString() would compare
        // the string with itself, or with a freed one if the restore replaced it.
        const GDisplayString shown(*bin.displayString());
        ASSERT_TRUE(drvtest::restoreInto(LeBytes().object(GClassId::GBin, binHead(version).out).out, bin));
        EXPECT_EQ(bin.name(), RWCString("Old bin"));
        EXPECT_EQ(bin.faceCode(), 1);
        EXPECT_EQ(bin.auxValueC(), 3);
        EXPECT_TRUE(bin.displayString()->equalTo(&shown));
    }

    // A device of version 1: match mode 1, select mode 1 only with more
    // than one variant. The selected id stays as stored.
    auto variant = [](std::int16_t trayId) {
        auto* v = new GAttributeComposite;
        v->append(new GTray("T", trayId, 0));
        return cleared(v);
    };
    struct Case {
        const char* name;
        std::vector<std::uint16_t> ids;
        std::int32_t selectMode;
    } cases[] = {
        {"two variants", {3, 4}, 1},
        {"one variant", {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeBytes body;
        // The selected id is 4 in both cases. With variants {3, 4} it names the second; with {3}
        // it names none and must still come back as 4. A version 1 body ends after the variants,
        // with no modes and no display string.
        body.attributePart(0, 0, 1).u32(1).narrow("Old feeder").u32(0).u32(1).u32(0).u16(4).u32(
            static_cast<std::uint32_t>(c.ids.size()));
        for (std::uint16_t id : c.ids)
            body.u16(id).raw(variant(static_cast<std::int16_t>(id)));
        // Both modes start at 3, a value that neither case expects, so finding 1 or 0 afterwards
        // proves that the restore set them.
        GPaperHandlingDevice device(7, "d", 0, 1, 0, 3, 3, "Shown", "lib", 0);
        const GDisplayString shown(*device.displayString());
        ASSERT_TRUE(drvtest::restoreInto(LeBytes().object(GClassId::GPaperHandlingDevice, body.out).out, device));
        EXPECT_EQ(device.name(), RWCString("Old feeder"));
        EXPECT_EQ(device.variantCount(), c.ids.size());
        EXPECT_EQ(device.selectedId(), 4);
        EXPECT_EQ(device.matchMode(), 1);
        EXPECT_EQ(device.selectMode(), c.selectMode);
        EXPECT_TRUE(device.displayString()->equalTo(&shown));
    }
}

TEST(PaperStoredForm, NewerVersionsLeaveTheObjectAsItWas)
{
    std::unique_ptr<GTray> tray(sampleTray());
    const GTray before(*tray);
    // A version above 2 is no error: the restore reports success and changes nothing. The record
    // does hold readable fields, so a restore that took them would turn the name into "Old tray"
    // and fail the comparison.
    EXPECT_TRUE(drvtest::restoreInto(LeBytes().object(GClassId::GTray, trayHead(3, 0).out).out, *tray));
    EXPECT_TRUE(tray->equalTo(&before));

    GBin bin("kept", 1, 0);
    EXPECT_TRUE(drvtest::restoreInto(LeBytes().object(GClassId::GBin, binHead(3).out).out, bin));
    EXPECT_EQ(bin.name(), RWCString("kept"));

    std::unique_ptr<GPaperHandlingDevice> device(sampleDevice());
    LeBytes body;
    // Stops after the name and one number. A restore that went on past the version would find no
    // variant count here.
    body.attributePart(0, 0, 1).u32(3).narrow("Newer").u32(1);
    EXPECT_TRUE(drvtest::restoreInto(LeBytes().object(GClassId::GPaperHandlingDevice, body.out).out, *device));
    EXPECT_EQ(device->name(), RWCString("Feeder"));
    EXPECT_EQ(device->variantCount(), 2u);
}

TEST(PaperStoredForm, RestoresSkipWhatDoesNotBelong)
{
    // A pool holding a value attribute between two media, the value current.
    {
        // References count records from 0 in the order they appear: the pool is 0, the first
        // letter 1 and the value attribute 2. The composite part announces three members, one of
        // which is to be dropped.
        LeBytes body;
        body.attributePart(0, 0, 1)
            .compositePart(1, 3)
            .raw(cleared(letter(1)))
            .raw(cleared(new GValueAttribute(5, 6)))
            .raw(cleared(letter(2)))
            .u32(1)
            .reference(2) // the value attribute
            .u16(GClassId::GValueAttribute)
            .u32(1);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            restoreRecord(LeBytes().object(GClassId::GMediaPool, body.out).out, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* pool = dynamic_cast<GMediaPool*>(back.get());
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->entries(), 2);
        // The stored choice was the dropped value attribute, so the first medium takes its place.
        EXPECT_EQ(pool->current(), pool->at(0));
        // The letter with size code 2 was third in the record and moves up to index 1, because the
        // dropped member leaves no gap.
        EXPECT_EQ(pool->findBySizeCode(2, 0, 600), pool->at(1));
        // The stored member class said value attributes; media still go in.
        EXPECT_EQ(pool->memberClassId(), GClassId::GMedia);
        pool->append(letter(3));
        EXPECT_EQ(pool->entries(), 3);
        EXPECT_TRUE(paperfuzz::exercise(*pool));
    }
    // An input device with a nil variant, bins, a leaf and trays: only the
    // trays are kept.
    {
        auto bins = [] {
            auto* v = new GAttributeComposite;
            v->append(new GBin("B", 1, 0));
            return cleared(v);
        };
        auto trays = [] {
            auto* v = new GAttributeComposite;
            v->append(new GTray("T", 1, 0));
            return cleared(v);
        };
        LeBytes body;
        // The 16-bit 1 is the selected id, which belongs to the nil variant below, and the 5
        // counts the stored pairs of id and record, including those that will not be kept.
        body.attributePart(0, 0, 1).u32(2).narrow("Feeder").u32(0).u32(1).u32(1).u16(1).u32(5);
        body.u16(1).nil();
        body.u16(2).raw(bins());
        // A value attribute is not a composite, so it cannot be a variant at all, while the bins
        // above are a composite with the wrong kind of entries. Each must still be read to its
        // end, or the next id would be taken from the middle of a record.
        body.u16(3).raw(cleared(new GValueAttribute(1, 1)));
        body.u16(4).raw(trays());
        body.u16(20).raw(trays());
        // The tail of version 2: the two modes and then the display string. It is found only if
        // all five variants before it were read in full.
        body.u32(2).u32(1).raw(cleared(new GDisplayString(1, "Feeder", "")));
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(
            LeBytes().object(GClassId::GPaperHandlingDevice, body.out).out, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* device = dynamic_cast<GPaperHandlingDevice*>(back.get());
        ASSERT_NE(device, nullptr);
        std::vector<std::uint16_t> ids;
        device->ids(ids);
        EXPECT_EQ(ids, (std::vector<std::uint16_t>{4, 20}));
        EXPECT_EQ(device->selectedId(), 1); // as stored, though it has no variant
        EXPECT_EQ(device->selectedEntryCount(), 0);
        std::unique_ptr<GObjectIterator> it(device->newIterator());
        // Id 1 has no variant, so the iterator is at its end on the first call.
        EXPECT_EQ((*it)(), 0);
        EXPECT_TRUE(paperfuzz::exercise(*device));
    }
    // A form-to-tray database whose composite also holds a value attribute.
    {
        // The second attribute part opens the composite of associations. It is written in line
        // within the database's body, with no class id of its own, and its two members follow.
        LeBytes body;
        body.attributePart(0, 0, 1)
            .u32(1)
            .attributePart(0, 0, 1)
            .compositePart(1, 2)
            .raw(cleared(new GValueAttribute(3, 0)))
            .raw(cleared(new GFormToTrayAssociation(3, 7, 20)));
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(
            LeBytes().object(GClassId::GFormToTrayDatabase, body.out).out, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* db = dynamic_cast<GFormToTrayDatabase*>(back.get());
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->associations().entries(), 1);
        EXPECT_EQ(db->formForTray(3), 7);
    }
    // A tray whose medium record is a bin: no medium, nothing leaked.
    {
        // The flag promises a medium but a bin record stands in its place. The bin must be read
        // completely all the same, because the display string record comes straight after it.
        const std::string tray =
            LeBytes().object(GClassId::GTray, trayHead(2, 1).raw(cleared(new GBin)).raw(cleared(new GDisplayString)).out).out;
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(tray, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* t = dynamic_cast<GTray*>(back.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->medium(), nullptr);
    }
}

TEST(PaperStoredForm, HostileCountsFailCleanly)
{
    // A device claiming four billion variants, and one whose variant record
    // is cut short: both fail without touching the device restored into.
    LeBytes huge;
    // The count is 0xFFFFFFFF, or 4294967295, while data for one nil variant follows. The restore
    // has to fail when the data runs out and must not reserve room for the count beforehand.
    huge.attributePart(0, 0, 1).u32(2).narrow("D").u32(0).u32(1).u32(1).u16(0).u32(0xFFFFFFFFu).u16(1).nil();
    // The temporary unique_ptr lives until the end of this statement, so the device is still there
    // while storeRecord reads it and is freed right after.
    std::string cut = storeRecord(std::unique_ptr<GPaperHandlingDevice>(sampleDevice()).get());
    cut.resize(cut.size() / 2);
    const std::string inputs[] = {LeBytes().object(GClassId::GPaperHandlingDevice, huge.out).out, cut};
    for (const std::string& input : inputs) {
        // Starts as true, so the check below proves that the failed restore itself cleared it.
        bool ok = true;
        std::unique_ptr<RWCollectable> back(restoreRecord(input, RWStreamFormat::binary, &ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(back, nullptr);
        GPaperHandlingDevice device("kept", 0, 1, 0, 0, 0, 0);
        // Gives the device something to lose: a restore that emptied its variants before reading
        // the new ones would leave a count of 0.
        device.addVariant(5, new GAttributeComposite);
        EXPECT_FALSE(drvtest::restoreInto(input, device));
        EXPECT_EQ(device.name(), RWCString("kept"));
        EXPECT_EQ(device.variantCount(), 1u);
        EXPECT_TRUE(paperfuzz::restoreAndExercise(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
    }
}

TEST(PaperStoredForm, TwoVariantsOfOneIdKeepTheFirst)
{
    // Stored input may repeat a variant id; replacing the first would free
    // an object that a later record of the same restore can still name.
    GPaperHandlingDevice device("D", 0, 1, 1, 0, 0, 0);
    auto* first = new GAttributeComposite;
    // The keys 1 and 2 are what tells the two composites apart after the restore.
    first->setKey(1);
    auto* second = new GAttributeComposite;
    second->setKey(2);
    device.addVariant(3, first);
    device.addVariant(4, second);
    std::string bytes = storeRecord(&device);
    // The id alone, bytes 4 and 0, could match elsewhere in the record, so the pattern also takes
    // in the next two bytes and the class id of the composite, low byte first.
    const char idFour[] = {4, 0, 1, 0,
                           static_cast<char>(GClassId::GAttributeComposite & 0xFF),
                           static_cast<char>(GClassId::GAttributeComposite >> 8)};
    // The length is passed because the pattern holds zero bytes; built from the pointer alone, the
    // string would end after the 4.
    const std::size_t at = bytes.find(std::string(idFour, sizeof idFour));
    ASSERT_NE(at, std::string::npos);
    // Turns the second id from 4 into 3 in place. The record keeps its length, so nothing else in
    // it has to change.
    bytes[at] = 3;

    bool ok = false;
    std::unique_ptr<RWCollectable> back(restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GPaperHandlingDevice*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->variantCount(), 1u);
    ASSERT_NE(restored->variant(3), nullptr);
    EXPECT_EQ(restored->variant(3)->key(), 1u);
}

} // namespace
