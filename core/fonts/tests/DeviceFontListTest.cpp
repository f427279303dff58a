// Device font descriptions and lists: stored forms of every version, the
// bounds on restored counts, lookups, and a copied composite's key.

#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GObjectIterator.h"
#include "GPersistableULong.h"
#include "GStringAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// An empty list gives a vector without entries, as the Line Printer description below needs.
GSymbolSetVector sets(std::initializer_list<std::int32_t> ids)
{
    GSymbolSetVector v;
    for (std::int32_t id : ids)
        v.append(id);
    return v;
}

// Three symbol sets, and a serial set by hand so that it is the same on each call, whatever
// objects were made before.
GDeviceFontDescription courier()
{
    GDeviceFontDescription d("Courier", "(s0p#PITCHh0s0b4099T", 14, sets({14, 277, 21}), 400, 0, 0x30, 1, 1,
                             0, 7, 2);
    d.setSerial(0x41);
    return d;
}

// Serials run on from 0x51 in the order key, value, pair: the first entry takes 0x51, 0x52 and
// 0x53, the next one 0x54 to 0x56. They start again on each call, so the same entries give the
// same serials.
MAssociationList* namesOf(std::initializer_list<std::pair<std::uint32_t, const char*>> entries)
{
    auto* list = new MAssociationList;
    list->setSerial(0x50);
    std::uint32_t serial = 0x51;
    for (const auto& [id, text] : entries) {
        auto* key = new GPersistableULong(id);
        auto* value = new GStringAttribute(text, 0);
        auto* pair = new MPersistentAssociation(key, value, 0);
        key->setSerial(serial++);
        value->setSerial(serial++);
        pair->setSerial(serial++);
        list->replace(pair);
    }
    return list;
}

// The description's stored form, by hand, at `version` (2 adds the name id
// and location).
std::string describedAt(std::uint32_t version, std::uint32_t count, std::initializer_list<std::uint32_t> ids)
{
    // The count is written as given and not taken from the ids, so a record can promise more
    // symbol sets than it holds, such as 0x40000000 with the single id 1.
    drvtest::LeBytes b;
    b.objectPart(0, 9).u32(version).narrow("Face").narrow("SEL").u32(5).u32(count);
    for (std::uint32_t id : ids)
        b.u32(id);
    // The test reads 700 back as the weight and 12 as the height; 3 and 4, written from version 2
    // on, come back as name id and location.
    b.u16(700).u32(1).u32(0x20).u32(0).u32(1).u16(12);
    if (version >= 2)
        b.u16(3).u32(4);
    return drvtest::LeBytes{}.object(855, b.out).out;
}

} // namespace

// Goes from the stored size and the golden bytes to a round trip, then to hand-made records of
// versions 1 and 2, and last to a version 0 record restored over a filled description.
TEST(DeviceFontDescription, StoredFormsOfEveryVersion)
{
    const GDeviceFontDescription d = courier();
    const std::string bytes = drvtest::storeRecord(&d);
    EXPECT_EQ(bytes.size(), d.recursiveStoreSize());
    // 7 and 20 are the lengths of the face name and the selection string, and the last 12 is three
    // symbol sets of four bytes each; the sum is 97. Changing courier() changes this sum and the
    // golden file with it.
    EXPECT_EQ(d.binaryStoreSize(), 12u + 46 + 7 + 20 + 12);
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/fonts/tests/golden/device-font-description.v2.bin",
                                           drvtest::toBytes(bytes)));
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(static_cast<GObject*>(back.get())->equalTo(&d));

    struct Case {
        const char* name;
        std::string bytes;
        // When false, the three expected values that follow are not looked at, because the loop
        // moves on once the restore has failed.
        bool good;
        std::uint16_t nameId;
        std::int32_t location;
        std::size_t sets;
    } cases[] = {
        {"version 2", describedAt(2, 2, {1, 2}), true, 3, 4, 2},
        {"version 1 defaults name id and location", describedAt(1, 2, {1, 2}), true, 0, 0, 2},
        {"no symbol sets", describedAt(2, 0, {}), true, 3, 4, 0},
        {"a count beyond the input", describedAt(2, 0x40000000, {1}), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool good = false;
        std::unique_ptr<RWCollectable> r(drvtest::restoreRecord(c.bytes, RWStreamFormat::binary, &good));
        EXPECT_EQ(good, c.good);
        if (!c.good)
            continue;
        auto* got = dynamic_cast<GDeviceFontDescription*>(r.get());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->faceName(), RWCString("Face"));
        EXPECT_EQ(got->weight(), 700);
        EXPECT_EQ(got->height(), 12);
        EXPECT_EQ(got->nameId(), c.nameId);
        EXPECT_EQ(got->location(), c.location);
        EXPECT_EQ(got->symbolSets()->entries(), c.sets);
    }
    // A default-made description has no symbol sets yet already has room for at least 64.
    const GDeviceFontDescription empty;
    EXPECT_EQ(empty.symbolSets()->entries(), 0u);
    EXPECT_GE(empty.symbolSets()->capacity(), 64u);
    // Version 0 leaves the object as it was.
    GDeviceFontDescription kept = courier();
    // The record ends right after its version number. The result of the restore is not checked,
    // just that the old face name is still there.
    drvtest::restoreInto(drvtest::LeBytes{}.object(855, drvtest::LeBytes{}.objectPart(0, 9).u32(0).out).out,
                         kept);
    EXPECT_EQ(kept.faceName(), RWCString("Courier"));
}

// The steps share one list and depend on their order: lookups by index and predicate, then id
// strings, then the stored forms, which must hold the id strings set before.
TEST(DeviceFontList, LookupsAndStoredFormsOfEveryVersion)
{
    GDeviceFontList list(416);
    list.setSerial(0x40);
    list.add(courier());
    GDeviceFontDescription second("Line Printer", "(s0p16.67h8.5v0s0b0T", 277, sets({}), 400, 0, 0x30, 1, 0,
                                  34, 0, 1);
    second.setSerial(0x42);
    list.add(second);
    // A value kept in the list, apart from the version of its stored form. It must survive the
    // round trips, while the older forms below give 77 or 0 for it.
    list.setVersion(0x20261212);

    // Filled beforehand, so that a failed lookup that cleared it would show.
    GDeviceFontDescription out = courier();
    EXPECT_EQ(list.descriptionAt(2, out), 0);
    EXPECT_EQ(out.faceName(), RWCString("Courier")) << "an index at entries leaves the caller's description";
    ASSERT_EQ(list.descriptionAt(1, out), 1);
    EXPECT_EQ(out.faceName(), RWCString("Line Printer"));
    const GDeviceFontDescription* found = nullptr;
    // Returning 1 accepts a description and 0 passes it over. Courier is passed over and Line
    // Printer, with its height of 34, is found.
    const auto fixedSize = [](const GDeviceFontDescription& d, void*) {
        return d.scalability() == 0 ? 1 : 0;
    };
    ASSERT_EQ(list.findDescription(fixedSize, nullptr, found), 1);
    EXPECT_EQ(found->height(), 34);
    EXPECT_EQ(list.stringForId(7), nullptr) << "no id strings";
    list.setIdStrings(namesOf({{7, "Courier Alt"}}));
    ASSERT_NE(list.stringForId(7), nullptr);
    EXPECT_EQ(*list.stringForId(7), RWCString("Courier Alt"));
    EXPECT_EQ(list.stringForId(8), nullptr);
    // Id 7 is known by now, but no key strings are set, so the same number finds nothing as a key.
    EXPECT_EQ(list.stringForKey(7), nullptr);
    {
        // Key strings: their own list, replaced whole, copied with the list.
        GDeviceFontList keyed = list;
        // Set on a copy, so that the key strings don't reach the list whose bytes are compared
        // with the golden file below.
        keyed.setKeyStrings(namesOf({{0x10007, "Courier by key"}}));
        keyed.setKeyStrings(namesOf({{0x10008, "Line Printer by key"}}));
        EXPECT_EQ(keyed.stringForKey(0x10007), nullptr) << "the list set before is gone";
        ASSERT_NE(keyed.stringForKey(0x10008), nullptr);
        EXPECT_EQ(*keyed.stringForKey(0x10008), RWCString("Line Printer by key"));
        EXPECT_EQ(keyed.stringForId(8), nullptr) << "ids and keys are separate lists";
        const GDeviceFontList copied = keyed;
        ASSERT_NE(copied.stringForKey(0x10008), nullptr);
        // The two pointers differ because copying a list also copies its key strings; a shared
        // list would be affected by the reset that follows.
        EXPECT_NE(copied.keyStrings(), keyed.keyStrings());
        // Null is allowed and takes the key strings away; lookups then find nothing.
        keyed.setKeyStrings(nullptr);
        EXPECT_EQ(keyed.stringForKey(0x10008), nullptr);
    }

    const std::string bytes = drvtest::storeRecord(&list);
    EXPECT_EQ(bytes.size(), list.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/fonts/tests/golden/device-font-list.v3.bin",
                                           drvtest::toBytes(bytes)));
    drvtest::TempDir dir("fontlist");
    // Storing through a file must give the same bytes as storing in memory.
    EXPECT_EQ(drvtest::storeRecordInFile(&list, dir / "l.bin"), bytes);
    for (const auto& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(&list, f.format), f.format, &ok));
        ASSERT_TRUE(ok);
        auto* got = dynamic_cast<GDeviceFontList*>(back.get());
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(got->equalTo(&list));
        EXPECT_EQ(got->version(), 0x20261212u);
        ASSERT_NE(got->stringForId(7), nullptr);
    }

    // Older versions restore what they hold and default the rest.
    const std::string desc = drvtest::storeRecord(&second);
    // Both versions get the same tail: the number 77 and two nil objects. Version 1 must still
    // report 0, which shows that it does not take the 77.
    const auto listAt = [&](std::uint32_t version) {
        drvtest::LeBytes b;
        b.objectPart(416, 3).u32(version).u32(1).raw(desc).u32(77).nil().nil();
        return drvtest::LeBytes{}.object(856, b.out).out;
    };
    for (std::uint32_t version : {1u, 2u}) {
        // Starts as a copy with two descriptions, a version and id strings, so anything the
        // restore failed to replace or reset would show: one entry is expected, not two or three.
        GDeviceFontList into = list;
        EXPECT_TRUE(drvtest::restoreInto(listAt(version), into));
        EXPECT_EQ(into.entries(), 1);
        EXPECT_EQ(into.version(), version == 2 ? 77u : 0u);
        EXPECT_EQ(into.idStrings(), nullptr);
        EXPECT_EQ(into.keyStrings(), nullptr);
    }
    // A description count beyond the input fails without a huge allocation.
    GDeviceFontList into;
    // Nothing follows the count, so the restore has to fail on the first description and leave the
    // list empty.
    EXPECT_FALSE(drvtest::restoreInto(
        drvtest::LeBytes{}.object(856, drvtest::LeBytes{}.objectPart(416, 3).u32(3).u32(0xFFFFFFFF).out).out,
        into));
    EXPECT_EQ(into.entries(), 0);
}

// Merging an update with keys 416 and 417 into a composite holding 416 and 420 gives 417, 416,
// 420: the known key keeps its place and the new one goes to the front.
TEST(DeviceFontListComposite, CopiesKeepTheConfigurationKeyAndMergeInPlace)
{
    GDeviceFontListComposite lists;
    lists.add(new GDeviceFontList(416));
    lists.add(new GDeviceFontList(420));
    GDeviceFontListComposite copied(lists);
    EXPECT_EQ(copied.key(), 414u);
    EXPECT_TRUE(copied.equalTo(&lists));

    GDeviceFontListComposite update;
    auto* fresh = new GDeviceFontList(416);
    // The list under 416 in the target is empty, so the one entry found there after the merge
    // proves that it was replaced.
    fresh->add(courier());
    update.add(fresh);
    update.add(new GDeviceFontList(417));
    lists.merge(update);
    std::vector<std::uint32_t> keys;
    std::unique_ptr<GObjectIterator> it(lists.newIterator());
    while ((*it)())
        keys.push_back(it->key()->key());
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{417, 416, 420}));
    EXPECT_EQ(static_cast<GDeviceFontList*>(lists.findByKey(416))->entries(), 1);
    // The update still holds its own list after the merge; the target got a copy.
    EXPECT_NE(lists.findByKey(416), fresh);
}
