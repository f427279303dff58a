// Association lists and associations: one entry per key object, the no-op
// append, lookups, copies, default associations and the trailing version.

#include "MAssociationList.h"

#include "MPersistentAssociation.h"
#include "StoredForms.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <memory>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;
using namespace objtest;

namespace {

// Both leaves have GObject key 0, so entries differ by the leaf value inside their key object; the
// third argument is the association's own numeric key. The result is a bare pointer: either a list
// takes it through replace, or the test must hold it in a unique_ptr.
MPersistentAssociation* entry(std::uint32_t keyValue, std::uint32_t value, std::uint32_t key = 0)
{
    return new MPersistentAssociation(new TestLeaf(0, keyValue), new TestLeaf(0, value), key);
}

// Null, or an object that is no TestLeaf, gives 0xDEAD. No expectation here uses that value, so a
// failed lookup shows up as a mismatch and not as a crash.
std::uint32_t valueOf(const GObject* obj)
{
    auto* leaf = dynamic_cast<const TestLeaf*>(obj);
    return leaf ? leaf->value : 0xDEADu;
}

// The two entries for key 1 have different key leaves with equal contents, so the third replace
// must match by equality and not by address. It takes the place of the first, leaving 2 entries
// and not 3.
TEST(MAssociationList, ReplaceKeepsOneEntryPerKeyObject)
{
    MAssociationList list;
    list.replace(entry(1, 10));
    list.replace(entry(2, 20));
    auto* newer = entry(1, 11);
    list.replace(newer);
    EXPECT_EQ(list.entries(), 2);
    TestLeaf one(0, 1);
    EXPECT_EQ(list.findAssociation(&one), newer);
    EXPECT_EQ(valueOf(list.findValue(&one)), 11u);

    // Offering the entry that is already in the list changes nothing.
    list.replace(newer);
    // Null is ignored and adds no empty entry, so the count below is still 2.
    list.replace(nullptr);
    EXPECT_EQ(list.entries(), 2);
    EXPECT_EQ(list.findAssociation(&one), newer);
}

TEST(MAssociationList, AppendIsANoOpAndTheObjectStaysWithTheCaller)
{
    MAssociationList list;
    // The unique_ptr stays the owner across append. If append adopted the entry, list and test
    // would both delete it.
    std::unique_ptr<MPersistentAssociation> offered(entry(1, 10));
    list.append(offered.get());
    EXPECT_EQ(list.entries(), 0);
    EXPECT_EQ(offered->references(), 0u);
}

TEST(MAssociationList, LookupsTable)
{
    MAssociationList list;
    list.replace(entry(1, 10));
    list.replace(entry(2, 20));
    list.replace(new MPersistentAssociation()); // no key object: never matches

    TestLeaf two(0, 2);
    // Same key and value as two, so only the class can make the lookup miss.
    OtherLeaf twoOfAnotherClass(0, 2);
    TestLeaf three(0, 3);
    struct Case {
        const char* name;
        const GObject* keyObject;
        std::uint32_t expectedValue; // 0 = no entry
    } cases[] = {
        {"equal key object", &two, 20},
        {"key object of another class that equalTo rejects", &twoOfAnotherClass, 0},
        {"no such key", &three, 0},
        {"null key object", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GObject* value = list.findValue(c.keyObject);
        // Zero can mark a miss because no entry in this list has the value 0. A miss has to give
        // null from both lookups.
        if (c.expectedValue == 0) {
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(list.findAssociation(c.keyObject), nullptr);
        } else {
            EXPECT_EQ(valueOf(value), c.expectedValue);
            // The association itself, not a copy.
            MPersistentAssociation* found = list.findAssociation(c.keyObject);
            EXPECT_EQ(found->value(), value);
        }
    }

    // A removed association passes to the caller, with its key and value objects still inside.
    std::unique_ptr<MPersistentAssociation> removed(list.removeByKey(&two));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(valueOf(removed->value()), 20u);
    // Three entries less one: the association without a key object still counts, although no
    // lookup can reach it.
    EXPECT_EQ(list.entries(), 2);
    // The probe shares only its key object with the stored entry; its value is 0 and the stored
    // one is 10. Getting 10 back shows that removal matches on the key object alone and returns
    // the list's entry, not the probe.
    auto probe = std::unique_ptr<MPersistentAssociation>(entry(1, 0));
    std::unique_ptr<MPersistentAssociation> removedToo(list.removeAssociation(probe.get()));
    ASSERT_NE(removedToo, nullptr);
    EXPECT_EQ(valueOf(removedToo->value()), 10u);
    EXPECT_EQ(list.removeByKey(&two), nullptr);
}

TEST(MPersistentAssociation, CopyAndAssignmentRules)
{
    MPersistentAssociation source(new TestLeaf(0, 1), new TestLeaf(0, 10), 5);
    source.setSerial(4321);

    // The copy has key 0 and a fresh serial, so it is not equalTo a source with key 5.
    MPersistentAssociation copy(source);
    // GObject::key() is the numeric key. Unqualified, key() is the association's key object, so
    // the qualifier matters in these checks.
    EXPECT_EQ(copy.GObject::key(), 0u);
    EXPECT_NE(copy.serial(), 4321u);
    EXPECT_NE(copy.key(), source.key());
    EXPECT_TRUE(copy.key()->isEqual(source.key()));
    EXPECT_EQ(copy.equalTo(&source), 0);

    // Assignment takes copies of the objects and keeps its own key and serial.
    MPersistentAssociation target(nullptr, nullptr, 5);
    const std::uint32_t serial = target.serial();
    target = source;
    EXPECT_EQ(target.GObject::key(), 5u);
    EXPECT_EQ(target.serial(), serial);
    EXPECT_NE(target.value(), source.value());
    // Equality includes the numeric key: target was built with 5, like source, and so is equal
    // after assignment, while the copy above with key 0 is not.
    EXPECT_EQ(target.equalTo(&source), 1);
    const auto& alias = target;
    // Self-assignment through a reference. An assignment that released its own objects before
    // copying the source's would lose them here.
    target = alias;
    EXPECT_EQ(target.equalTo(&source), 1);
}

TEST(MPersistentAssociation, DefaultAssociationIsUnequalAndStoresNullRecords)
{
    MPersistentAssociation a;
    MPersistentAssociation b;
    // Two associations without objects do not count as equal, though each has the same null key
    // and value. The comparison with a full one must cope with null on either side.
    EXPECT_EQ(a.equalTo(&b), 0);
    EXPECT_EQ(a.equalTo(&a), 1);
    MPersistentAssociation full(new TestLeaf(0, 1), new TestLeaf(0, 2), 0);
    EXPECT_EQ(full.equalTo(&a), 0);
    EXPECT_EQ(a.equalTo(&full), 0);

    // A fixed serial makes the stored bytes predictable.
    a.setSerial(9);
    std::string expected =
        LeBytes()
            .object(GClassId::MPersistentAssociation, LeBytes().objectPart(1, 0, 9).u32(1).nil().nil().out)
            .out;
    std::string bytes = storeRecord(&a);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(bytes)));
    // 12 bytes of record header, 12 of GObject part, 4 for the word 1 and 6 for each of two null
    // records: 12 + 12 + 4 + 6 + 6 = 40.
    EXPECT_EQ(a.recursiveStoreSize(), 40u);

    std::unique_ptr<RWCollectable> restored(restoreRecord(bytes, RWStreamFormat::binary));
    auto* back = dynamic_cast<MPersistentAssociation*>(restored.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->key(), nullptr);
    EXPECT_EQ(back->value(), nullptr);
    EXPECT_EQ(back->serial(), 9u);
}

TEST(MPersistentAssociation, OneObjectAsKeyAndValueIsNotOwnedTwice)
{
    // Damaged input: the value record refers back to the key object.
    std::string bytes =
        LeBytes()
            .object(GClassId::MPersistentAssociation,
                    LeBytes()
                        .objectPart(1, 0, 9)
                        .u32(1)
                        .raw(LeBytes().object(leafId, LeBytes().objectPart(1, 4, 5).u32(1).u32(6).out).out)
                        .reference(1)
                        .out)
            .out;
    // Records are numbered from 0 as they appear: the association is 0 and the key leaf 1, so
    // reference(1) in the value's place names the key leaf.
    bool ok = false;
    std::unique_ptr<RWCollectable> restored(restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* back = dynamic_cast<MPersistentAssociation*>(restored.get());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->key(), nullptr);
    ASSERT_NE(back->value(), nullptr);
    EXPECT_NE(back->key(), back->value()); // each owned once; ASan checks the deletes
    // The value comes back as an equal but separate object, so the association can delete both.
    EXPECT_TRUE(back->key()->isEqual(back->value()));
}

TEST(MAssociationList, StoredFormAndTrailingVersion)
{
    MAssociationList list(3);
    list.replace(entry(1, 10, 7));
    std::string bytes = storeRecord(&list);
    EXPECT_EQ(bytes.size(), list.recursiveStoreSize());
    // The trailing word is the list's own version, 1.
    ASSERT_GE(bytes.size(), 4u);
    // The explicit length 4 is needed because the literal contains zero bytes; without it the
    // string would end after the first byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x01\0\0\0", 4));

    // A trailing version 7 is read and not checked: the list restores completely.
    std::string seven = bytes;
    // The word is little-endian, so its lowest byte comes first, at size - 4. Changing 1 to 7
    // there makes the whole word 7.
    seven[seven.size() - 4] = 7;
    std::unique_ptr<RWCollectable> restored(restoreRecord(seven, RWStreamFormat::binary));
    auto* back = dynamic_cast<MAssociationList*>(restored.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->entries(), 1);
    TestLeaf one(0, 1);
    EXPECT_EQ(valueOf(back->findValue(&one)), 10u);
    EXPECT_TRUE(back->isEqual(&list));
}

TEST(MAssociationList, DeepCopyKeepsTheEntries)
{
    MAssociationList list(3);
    list.replace(entry(1, 10, 7));
    list.replace(entry(2, 20, 8));
    // Since append does nothing on this class, a deep copy that filled itself through append would
    // come out empty.
    std::unique_ptr<GObject> copy(list.deepCopy());
    auto* copied = dynamic_cast<MAssociationList*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->entries(), 2);
    EXPECT_EQ(copied->key(), 3u);
    TestLeaf two(0, 2);
    // The copy has its own association for the same key object, not a shared one.
    EXPECT_NE(copied->findAssociation(&two), list.findAssociation(&two));
    EXPECT_EQ(valueOf(copied->findValue(&two)), 20u);

    // A composite holding the list replaces by deep copy, so the entries survive there too.
    MPersistentComposite holder;
    holder.append(new MAssociationList(3));
    // The empty list with key 3 is the one replaced. The holder stores a copy, so the local list
    // remains owned by this test.
    EXPECT_EQ(holder.replaceByKey(3, &list), 1);
    EXPECT_EQ(holder.findByKey(3)->entries(), 2);
}

} // namespace
