// The records of a disk-backed store: key texts, the 14-byte GRecord form
// and the proxy and composite forms, damaged record input, and the record
// searches (depth first, in store order, into nested stores through
// proxies) with their effect on what stays stored.

#include "DiskStoreSupport.h"
#include "GRecord.h"
#include "GRecordComposite.h"
#include "GRecordProxy.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "RWFactory.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

using namespace disktest;
using drvtest::LeBytes;
using objtest::OtherLeaf;
using objtest::TestLeaf;

namespace {

using Lines = std::vector<std::string>;

// The key text is the serial in hexadecimal, the form under which a record is looked up in the
// store's B-tree. 26 is 16 + 10 and gives 1a; 4096 is 16 cubed and gives 1000.
TEST(GRecordForm, KeyTexts)
{
    struct Case {
        std::uint32_t serial;
        const char* text;
    } cases[] = {
        {0, "0"},                 // no leading zeros, but not empty
        {26, "1a"},               // lowercase
        {255, "ff"},              //
        {4096, "1000"},           //
        {0xFFFFFFFF, "ffffffff"}, // the serial taken unsigned, eight digits at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GRecord::keyTextOf(c.serial).str(), c.text);
    }
}

TEST(GRecordForm, GoldenFourteenBytes)
{
    // A record keeps only the class id, serial and key of the object it is made from, so a fixed
    // serial and key make its bytes predictable.
    objtest::TestLeafT<GClassId::GPageEnd> object(5);
    object.setSerial(0x1A);
    GRecord record(object);
    // Little-endian fields: version 1 in four bytes, class id 0x02C6 = 710 in two, serial 0x1A in
    // four, key 5 in four, together 14. The length must be passed because the text holds zero
    // bytes; without it the string would end after the first byte.
    const std::string body("\x01\x00\x00\x00"
                           "\xC6\x02"
                           "\x1A\x00\x00\x00"
                           "\x05\x00\x00\x00",
                           14);
    const std::string expected = LeBytes().object(GClassId::GRecord, body).out;
    const std::string bytes = drvtest::storeRecord(&record);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(bytes)));
    // Counts the body only; the object header that LeBytes::object puts in front is not part of
    // the 14.
    EXPECT_EQ(record.binaryStoreSize(), 14u);
    EXPECT_EQ(record.keyText().str(), "1a");

    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary));
    auto* restored = dynamic_cast<GRecord*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->classId(), GClassId::GPageEnd);
    EXPECT_EQ(restored->serial(), 0x1Au);
    EXPECT_EQ(restored->key(), 5u);
}

// The expected sizes add up from the parts: 14 bytes of plain record, four more for a block
// offset, and a 12-byte header before each child. The composite of a record and a proxy takes 14 +
// 8 + 26 + 36 = 84 bytes, where the 24 of the inner proxy are again 14 + 4 + 6.
TEST(GRecordForm, ProxyAndCompositeFormsRoundTripInEveryFormat)
{
    StoreDir dir;
    auto nested = openStore(dir.name());
    nested->setKey(9);
    GRecordProxy proxy(*nested);
    // The leaf is a temporary that is gone after this statement, which works because the record
    // takes over its fields and does not refer back to it.
    GRecordComposite parent(TestLeaf(3));
    parent.appendChild(new GRecord(TestLeaf(4)));
    parent.appendChild(new GRecordProxy);
    // Records of a file of one run name their blocks.
    GRecordComposite placedParent(TestLeaf(5));
    // Setting a block turns the plain form into the placed one, so the record grows from 14 to 18
    // bytes. The child's offset has its top bit set, which shows whether the value survives as
    // unsigned.
    placedParent.block() = 0x1234;
    auto* placedChild = new GRecord(TestLeaf(6));
    placedChild->block() = 0x89ABCDEF;
    placedParent.appendChild(placedChild);

    struct Case {
        const char* name;
        const GRecord* record;
        std::uint32_t size;
    } cases[] = {
        {"proxy without a composite", new GRecordProxy, 14 + 4 + 6},
        {"proxy holding a handle", &proxy, 14 + 4 + nested->recursiveStoreSize()},
        {"composite of a record and a proxy", &parent, 14 + 8 + (12 + 14) + (12 + 24)},
        {"placed composite of a placed record", &placedParent, 18 + 8 + (12 + 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record->binaryStoreSize(), c.size);
        // The sizes in the table hold for the binary format alone; the other two formats are only
        // required to give back an equal record.
        for (RWStreamFormat format :
             {RWStreamFormat::binary, RWStreamFormat::portable, RWStreamFormat::endianNeutral}) {
            std::string bytes = drvtest::storeRecord(c.record, format);
            if (format == RWStreamFormat::binary) {
                EXPECT_EQ(bytes.size(), c.record->recursiveStoreSize());
            }
            bool ok = false;
            std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, format, &ok));
            EXPECT_TRUE(ok);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(back->isEqual(c.record));
            // Storing the restored record again has to give the same bytes, which also catches a
            // difference that isEqual does not look at.
            EXPECT_EQ(drvtest::storeRecord(back.get(), format), bytes);
        }
    }
    // The first case is the only record in the table allocated for the table itself; the others
    // are locals of the test.
    delete cases[0].record;
    // The restored proxy's handle is attached to the same store.
    std::unique_ptr<RWCollectable> back(
        drvtest::restoreRecord(drvtest::storeRecord(&proxy), RWStreamFormat::binary));
    auto* handle =
        dynamic_cast<MPersistentCompositeOnDisk*>(static_cast<GRecordProxy*>(back.get())->handle());
    ASSERT_NE(handle, nullptr);
    // Both handles name one file, so they must share one implementation object and not open the
    // file twice.
    EXPECT_EQ(handle->imp(), nested->imp());
}

TEST(GRecordForm, DamagedRecordInput)
{
    // The ten bytes that follow the version in a record: class id 710, serial 0x1A and key 5. Each
    // case puts its own version in front, or cuts the fields short.
    const std::string fields = LeBytes().u16(710).u32(0x1A).u32(5).out;
    struct Case {
        const char* name;
        std::string bytes;
        bool good;             // the stream is still good afterwards
        std::uint32_t serial;  // of the record restored into
        std::uint32_t records; // child records of a composite
    } cases[] = {
        {"record with version 3 keeps what it had",
         LeBytes().object(783, LeBytes().u32(3).raw(fields).out).out, true, 0x77, 0},
        {"placed record without its block offset", LeBytes().object(783, LeBytes().u32(2).raw(fields).out).out,
         false, 0x77, 0},
        {"truncated fields", LeBytes().object(783, LeBytes().u32(1).u16(710).u16(0).out).out, false, 0x77, 0},
        {"composite counting more records than there are bytes",
         LeBytes().object(785, LeBytes().u32(1).raw(fields).u32(1).u32(0x40000000).out).out, false, 0x1A, 0},
        {"composite holding a non-record and a null",
         LeBytes()
             .object(785, LeBytes()
                              .u32(1)
                              .raw(fields)
                              .u32(1)
                              .u32(3)
                              .object(objtest::leafId, LeBytes().objectPart(1, 1, 1).u32(1).u32(0).out)
                              .nil()
                              .object(783, LeBytes().u32(1).raw(fields).out)
                              .out)
             .out,
         true, 0x1A, 1},
        {"proxy holding an object that is no disk composite",
         LeBytes()
             .object(784, LeBytes()
                              .u32(1)
                              .raw(fields)
                              .u32(1)
                              .object(objtest::leafId, LeBytes().objectPart(1, 1, 1).u32(1).u32(0).out)
                              .out)
             .out,
         true, 0x1A, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream is(c.bytes);
        RWbistream in(is);
        std::unique_ptr<GRecord> into;
        // The class id sits in bytes 2 and 3 of the object header, low byte first: 783 is stored
        // as 0x0F, 0x03. The casts to unsigned char keep a byte of 0x80 or more from being
        // sign-extended into the id.
        RWClassID id = static_cast<RWClassID>(static_cast<unsigned char>(c.bytes[2]) |
                                              (static_cast<unsigned char>(c.bytes[3]) << 8));
        into.reset(static_cast<GRecord*>(rwCreateFromFactory(id)));
        ASSERT_NE(into, nullptr);
        // A marker to tell afterwards how far the restore got: 0x77 means the record's fields were
        // left alone, 0x1A that they were read.
        into->serial() = 0x77;
        RWCollectable* got = RWCollectable::recursiveRestoreFrom(in, into.get());
        EXPECT_EQ(in.good(), c.good);
        if (c.good) {
            EXPECT_EQ(got, into.get());
        }
        // For the composite claiming 0x40000000 records the result is 0x1A although the stream
        // fails, since its own fields are read before the count is refused.
        EXPECT_EQ(into->serial(), c.serial);
        if (auto* composite = dynamic_cast<GRecordComposite*>(into.get())) {
            // Of the leaf, the null and the record stored in the mixed composite, only the record
            // becomes a child, so the count is 1 and not 3.
            EXPECT_EQ(composite->count(), c.records);
        }
        if (auto* proxy = dynamic_cast<GRecordProxy*>(into.get())) {
            EXPECT_EQ(proxy->handle(), nullptr);
        }
    }
}

// ---- Searches -----------------------------------------------------------------------------

// A store holding A (key 10: B, C), D (the class of C and C's key) and E.
struct Fixture {
    // Declared before the handle so that it is destroyed after it: the store closes its file
    // before the directory is removed.
    StoreDir dir;
    std::unique_ptr<MPersistentCompositeOnDisk> h;
    // Kept so that a case can pass an original object to extract or replaceStored, which find the
    // stored one by its serial.
    GCountedPtr a, b, c, d, e;
    Fixture()
    {
        h = openStore(dir.name());
        b = new TestLeaf(2, 20);
        // Shares class id and key 3 with D; only the values 30 and 40 tell in a result which of
        // the two a search found.
        c = new OtherLeaf(3, 30);
        auto* comp = new MPersistentComposite(10);
        comp->append(b.get());
        comp->append(c.get());
        a = comp;
        d = new OtherLeaf(3, 40);
        e = new TestLeaf(5, 50);
        // The order of appending is the store order that the searches and listings below rely on.
        for (const GCountedPtr* p : {&a, &d, &e})
            h->appendRef(*p);
    }
    MPersistentCompositeOnDiskImp& store()
    {
        return *static_cast<MPersistentCompositeOnDiskImp*>(h->imp().get());
    }
};

TEST(GRecordSearch, DepthFirstInStoreOrderTable)
{
    // The untouched store. A case whose expected listing equals this one is also checked for an
    // unchanged key count.
    const Lines all{"C10{L2:20,O3:30}", "O3:40", "L5:50"};
    struct Case {
        const char* name;
        std::function<std::string(Fixture&)> op; // what the operation returns
        std::string result;
        Lines after;
    } cases[] = {
        {"extract by class id finds C inside A before D",
         [](Fixture& f) { return describe(f.h->extractByClassId(objtest::otherLeafId).get()); },
         "O3:30",
         {"C10{L2:20}", "O3:40", "L5:50"}},
        {"fetch by key finds C inside A before D and keeps both",
         [](Fixture& f) { return describe(f.h->fetchByKey(3).get()); }, "O3:30", all},
        {"extract by key of a composite takes its whole tree",
         [](Fixture& f) { return describe(f.h->extractByKey(10).get()); },
         "C10{L2:20,O3:30}",
         {"O3:40", "L5:50"}},
        {"extract by object matches the serial",
         [](Fixture& f) { return describe(f.h->extract(f.d.get()).get()); },
         "O3:40",
         {"C10{L2:20,O3:30}", "L5:50"}},
        {"fetch by class id of the composite",
         [](Fixture& f) { return describe(f.h->fetchByClassId(GClassId::MPersistentComposite).get()); },
         "C10{L2:20,O3:30}", all},
        {"extract by a missing class id",
         [](Fixture& f) { return describe(f.h->extractByClassId(4242).get()); }, "null", all},
        {"replace the second of three by serial",
         [](Fixture& f) {
             // A local is enough as replacement: the listing is read after the lambda has
             // returned, so the store must have written the object during the call.
             OtherLeaf y(7, 70);
             return std::to_string(f.h->replaceStored(f.d.get(), &y));
         },
         "1",
         {"C10{L2:20,O3:30}", "O7:70", "L5:50"}},
        {"replace a child of a stored composite by key",
         [](Fixture& f) {
             TestLeaf x(8, 80);
             // Called in a statement of its own because the operands of + have no fixed order, and
             // the record count has to be read after the replacement. It stays 3, as A, D and E
             // are still the top-level records.
             int done = f.h->replaceStoredByKey(2, &x);
             return std::to_string(done) + "/" + std::to_string(f.store().recordCount());
         },
         "1/3",
         {"C10{L8:80,O3:30}", "O3:40", "L5:50"}},
        {"replace by class id takes the first in store order",
         [](Fixture& f) {
             // C inside A comes before D, so O3:30 gives way to L9:90 and O3:40 stays. The
             // replacement need not be of the class searched for.
             TestLeaf x(9, 90);
             return std::to_string(f.h->replaceStoredByClassId(objtest::otherLeafId, &x));
         },
         "1",
         {"C10{L2:20,L9:90}", "O3:40", "L5:50"}},
        {"replace by a missing key changes nothing",
         [](Fixture& f) {
             TestLeaf x(9, 90);
             return std::to_string(f.h->replaceStoredByKey(77, &x));
         },
         "0", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, since many of the operations change it.
        Fixture f;
        std::uint32_t keys = f.store().keyCount();
        EXPECT_EQ(c.op(f), c.result);
        EXPECT_EQ(listing(*f.h), c.after);
        if (c.after == all) {
            EXPECT_EQ(f.store().keyCount(), keys) << "the file is unchanged";
        }
    }
}

TEST(GRecordSearch, EntriesCountStoredLeavesOnly)
{
    StoreDir dir;
    auto h = openStore(dir.name());
    add(*h, new TestLeaf(1));
    add(*h, new MPersistentComposite(2));
    auto* three = new MPersistentComposite(3);
    for (std::uint32_t k = 4; k < 7; ++k)
        three->append(new TestLeaf(k));
    add(*h, three);
    // One for the leaf, none for the empty composite and three for the children of the last one;
    // the composites themselves do not count.
    EXPECT_EQ(h->entries(), 4);
    EXPECT_EQ(h->treeSize(), 4);
}

TEST(GRecordSearch, ProxiesReachIntoTheNestedStore)
{
    StoreDir dir;
    const std::string nestedPath = dir.name("nested");
    auto nested = openStore(nestedPath);
    // The key travels with the copied handle and shows up as D40 in the outer listing at the end.
    nested->setKey(40);
    add(*nested, new TestLeaf(41, 410));
    add(*nested, new OtherLeaf(42, 420));

    auto outer = openStore(dir.name("outer"));
    add(*outer, new TestLeaf(1, 10));
    outer->appendRef(GCountedPtr(new MPersistentCompositeOnDisk(*nested)));
    add(*outer, new OtherLeaf(42, 999));
    EXPECT_EQ(outer->entries(), 3) << "a nested store counts as one";

    // The proxy's own fields do not match: the search goes into the nested
    // file before the outer store's later record.
    EXPECT_EQ(describe(outer->fetchByKey(42).get()), "O42:420");
    // The nested composite itself, by its serial: a handle on its file.
    GCountedPtr handle = outer->fetch(nested.get());
    auto* back = dynamic_cast<MPersistentCompositeOnDisk*>(handle.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name().str(), nestedPath);
    EXPECT_EQ(back->imp(), nested->imp());
    // Replacing by object never goes through a proxy.
    TestLeaf x(43, 430);
    GCountedPtr inner = nested->fetchByKey(41);
    // The object does exist in the nested store, yet the result is 0, and the final listing of
    // that store shows no leaf with key 43.
    EXPECT_EQ(outer->replaceStored(inner.get(), &x), 0);
    // Extracting through the proxy works in the nested file.
    EXPECT_EQ(describe(outer->extractByKey(41).get()), "L41:410");
    EXPECT_EQ(listing(*nested), (Lines{"O42:420"}));
    // The entry count of the nested store is taken from its file when listed, so it is 1 after the
    // extraction, while the outer records are as before.
    EXPECT_EQ(listing(*outer), (Lines{"L1:10", "D40[1]", "O42:999"}));
}

} // namespace
