// The faults a disk-backed store must not have. Each test fails on the
// faulty behaviour: two stores on one file, a second object with a stored
// serial shadowed, a disk-backed child lost from an in-memory composite on
// read-back, a block overrun into its neighbour or a refused write losing
// the store, lists whose append adopts nothing read back empty, and a file
// removed while a store still has it open.

#include "DiskStoreSupport.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MAttachedCompositeIterator.h"
#include "MOnDiskRegistry.h"
#include "MPersistentCompositeOnDisk.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <map>
#include <memory>

using namespace disktest;
using objtest::TestLeaf;

namespace {

using Lines = std::vector<std::string>;

MPersistentCompositeOnDiskImp* storeOf(MPersistentCompositeOnDisk& h)
{
    return static_cast<MPersistentCompositeOnDiskImp*>(h.imp().get());
}

std::size_t entriesOf(const std::string& path)
{
    return MOnDiskRegistry::instance().count(RWCString(path.c_str()));
}

// ---- One registry entry per attached handle -------------------------------------------

TEST(DiskCompositeFault, AttachedCopiesHaveEntriesSoAFreshHandleSharesTheStore)
{
    StoreDir dir;
    const std::string path = dir.name();
    {
        auto original = openStore(path);
        add(*original, new TestLeaf(1, 10));
        MPersistentCompositeOnDisk copy(*original);
        EXPECT_EQ(entriesOf(path), 2u);
        original.reset(); // the copy still holds the store
        EXPECT_EQ(entriesOf(path), 1u);

        auto fresh = openStore(path);
        EXPECT_EQ(fresh->imp(), copy.imp()) << "a second store on the same file";
        add(*fresh, new TestLeaf(2, 20));
        add(copy, new TestLeaf(3, 30));
    }
    EXPECT_EQ(entriesOf(path), 0u);
    EXPECT_EQ(listing(*openStore(path)), (Lines{"L1:10", "L2:20", "L3:30"}));
}

TEST(DiskCompositeFault, AssignmentMovesTheEntryToTheNewFile)
{
    StoreDir dir;
    const std::string a = dir.name(), b = dir.name();
    auto onA = openStore(a);
    auto onB = openStore(b);
    add(*onB, new TestLeaf(9, 90));
    {
        MPersistentCompositeOnDisk moving(*onB);
        moving = *onA;
        EXPECT_EQ(entriesOf(a), 2u);
        EXPECT_EQ(entriesOf(b), 1u);

        onA.reset();
        auto fresh = openStore(a);
        EXPECT_EQ(fresh->imp(), moving.imp());
        add(*fresh, new TestLeaf(1, 10));
        add(moving, new TestLeaf(2, 20));

        // b's only handle goes: its store closes and writes its index.
        onB.reset();
        EXPECT_NE(std::find(fileKeys(b).begin(), fileKeys(b).end(), "IndexOfRecords"), fileKeys(b).end());
    }
    EXPECT_EQ(listing(*openStore(a)), (Lines{"L1:10", "L2:20"}));
    EXPECT_EQ(listing(*openStore(b)), (Lines{"L9:90"}));
}

TEST(DiskCompositeFault, ASecondStoreOnAnOpenFileIsRefused)
{
    StoreDir dir;
    const std::string path = dir.name();
    const std::string base = path.substr(path.rfind('/') + 1);

    // Kept open by a counted reference after its handle went.
    GCountedPtr held;
    {
        auto h = openStore(path);
        add(*h, new TestLeaf(1, 10));
        held = h->imp();
    }
    struct Case {
        const char* name;
        std::string spelling;
    } cases[] = {
        {"the same name, no handle attached", path},
        {"another spelling of the same file", dir.path() + "/./" + base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = openStore(c.spelling);
        EXPECT_NE(second->imp(), held);
        EXPECT_EQ(second->errorState(), code(StoreError::inUse));
        add(*second, new TestLeaf(2, 20));
        EXPECT_EQ(second->entries(), 0);
    }
    held = GCountedPtr(); // closes and writes the index
    EXPECT_EQ(listing(*openStore(path)), (Lines{"L1:10"}));
}

// ---- A serial already in the store ----------------------------------------------------

TEST(DiskCompositeFault, ASecondObjectWithAStoredSerialGetsAFreshOne)
{
    StoreDir dir;
    struct Case {
        const char* name;
        bool reopen; // the first object was stored in an earlier session
    } cases[] = {
        {"a copy stored in the same session", false},
        {"a serial an earlier session used", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.name();
        GCountedPtr first(new TestLeaf(1, 10));
        GCountedPtr twin;
        auto h = openStore(path);
        h->appendRef(first);
        if (c.reopen) {
            h.reset();
            // A new process hands out the same serials again.
            const std::uint32_t resume = GObject::serialCounter();
            GObject::setSerialCounter(first->serial());
            twin = new TestLeaf(1, 20);
            GObject::setSerialCounter(resume);
            h = openStore(path);
        } else {
            twin = static_cast<GObject*>(first->copy());
            static_cast<TestLeaf*>(twin.get())->value = 20;
        }
        ASSERT_EQ(twin->serial(), first->serial());
        h->appendRef(twin);

        EXPECT_EQ(listing(*h), (Lines{"L1:10", "L1:20"}));
        EXPECT_EQ(describe(h->fetch(first.get()).get()), "L1:10");
        EXPECT_EQ(storeOf(*h)->keyCount(), 2u);
        // The newcomer is found by its own serial.
        MAttachedCompositeIterator it(*h);
        ASSERT_TRUE(it());
        ASSERT_TRUE(it());
        GCountedPtr second = it.current();
        EXPECT_NE(second->serial(), first->serial());
        EXPECT_EQ(describe(h->extract(second.get()).get()), "L1:20");
        EXPECT_EQ(listing(*h), (Lines{"L1:10"}));
    }
}

// ---- A disk-backed child of an in-memory composite ------------------------------------

TEST(DiskCompositeFault, ADiskBackedChildOfAnInMemoryCompositeComesBack)
{
    StoreDir dir;
    const std::string nestedPath = dir.name("nested"), outerPath = dir.name("outer");
    auto nested = openStore(nestedPath);
    add(*nested, new TestLeaf(5, 50));
    add(*nested, new TestLeaf(6, 60));

    auto* parent = new MPersistentComposite(10);
    parent->append(new TestLeaf(1, 10));
    parent->append(new MPersistentCompositeOnDisk(*nested));
    GCountedPtr keep(parent);
    {
        auto outer = openStore(outerPath);
        outer->appendRef(keep);
        EXPECT_EQ(describe(outer->fetch(parent).get()), "C10{L1:10,D0[2]}");
    }
    // Also from the reopened file, and on extraction.
    auto outer = openStore(outerPath);
    GCountedPtr back = outer->extract(parent);
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(back.get()), "C10{L1:10,D0[2]}");
    auto* child =
        dynamic_cast<MPersistentCompositeOnDisk*>(back->findByClassId(GClassId::MPersistentCompositeOnDisk));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->imp(), nested->imp());
    EXPECT_EQ(listing(*child), (Lines{"L5:50", "L6:60"}));
}

// ---- Objects whose size is wrong, and a refused write ------------------------------------

// Writes `extra` bytes more than it reports, or reports `-extra` more than
// it writes; reads back as a TestLeaf (a record's reader skips what it
// does not read).
template <int extra> class MisreportingLeaf : public TestLeaf {
public:
    using TestLeaf::TestLeaf;
    RWCollectable* copy() const override { return new MisreportingLeaf(*this); }
    std::uint32_t binaryStoreSize() const override { return TestLeaf::binaryStoreSize() + (extra < 0 ? -extra : 0); }
    void saveGuts(RWFile& f) const override
    {
        TestLeaf::saveGuts(f);
        for (int i = 0; i < extra / 4; ++i)
            f.Write(std::uint32_t{0xDEADBEEF});
    }
};
using LongLeaf = MisreportingLeaf<16>;
using ShortLeaf = MisreportingLeaf<-16>;

// Writes its fields, then fails.
class FailingLeaf : public TestLeaf {
public:
    using TestLeaf::TestLeaf;
    RWCollectable* copy() const override { return new FailingLeaf(*this); }
    void saveGuts(RWFile& f) const override
    {
        TestLeaf::saveGuts(f);
        f.SetError();
    }
};

std::map<std::string, RWoffset> blockOffsets(const std::string& path)
{
    std::map<std::string, RWoffset> out;
    RWFileManager file(path.c_str(), "rb");
    RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16, 0, RWNIL, 0, 10, 10);
    tree.setComparison(static_cast<RWdiskTreeCompareFunction>(&std::strncmp));
    tree.applyToKeyAndValue(
        [](const char* key, RWoffset value, void* user) {
            (*static_cast<std::map<std::string, RWoffset>*>(user))[key] = value;
        },
        &out);
    return out;
}

// A block holds exactly the record written, whatever size the object
// reports: one that writes more than it says, stored in the block freed
// right before its neighbour's, neither fails nor runs into that block.
TEST(DiskCompositeFault, AnObjectOfAWrongSizeIsStoredWholeAndSparesTheNextBlock)
{
    struct Case {
        const char* name;
        std::function<GObject*()> make;
    };
    const std::vector<Case> cases = {{"writes more than it reports", [] { return new LongLeaf(3, 30); }},
                                     {"writes less than it reports", [] { return new ShortLeaf(3, 30); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        const std::string path = dir.name();
        GCountedPtr a(new TestLeaf(1, 10));
        GCountedPtr b(new TestLeaf(2, 20));
        const std::string bBytes = drvtest::storeRecord(b.get());
        {
            auto h = openStore(path);
            h->appendRef(a);
            h->appendRef(b);
        }
        const std::string bKey = GRecord::keyTextOf(b->serial()).str();
        ASSERT_LT(blockOffsets(path).at(GRecord::keyTextOf(a->serial()).str()), blockOffsets(path).at(bKey));
        GCountedPtr odd(c.make());
        const std::string oddBytes = drvtest::storeRecordInFile(odd.get(), dir.name("record"));
        {
            auto h = openStore(path);
            ASSERT_TRUE(h->extract(a.get())); // frees the block right before b's
            h->appendRef(odd);
            EXPECT_EQ(h->errorState(), 0);
            add(*h, new TestLeaf(4, 40));
            EXPECT_EQ(h->entries(), 3);
        }
        RWFileManager file(path.c_str(), "rb");
        ASSERT_TRUE(file.isValid()) << RWFileManager::statusText(file.status());
        const auto offsets = blockOffsets(path);
        std::vector<std::uint8_t> stored(bBytes.size());
        ASSERT_TRUE(file.readBlock(offsets.at(bKey), stored));
        EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(bBytes), stored));
        const RWoffset oddAt = offsets.at(GRecord::keyTextOf(odd->serial()).str());
        ASSERT_GE(file.blockSize(oddAt), oddBytes.size());
        stored.resize(oddBytes.size());
        ASSERT_TRUE(file.readBlock(oddAt, stored));
        EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(oddBytes), stored));

        auto h = openStore(path);
        EXPECT_EQ(describe(h->fetchByKey(3).get()), "L3:30");
        EXPECT_EQ(describe(h->fetchByKey(2).get()), "L2:20");
        EXPECT_EQ(describe(h->fetchByKey(4).get()), "L4:40");
    }
}

TEST(DiskCompositeFault, ARefusedWriteKeepsEverythingStoredBefore)
{
    StoreDir dir;
    const std::string path = dir.name();
    {
        auto h = openStore(path);
        add(*h, new TestLeaf(1, 10));
        add(*h, new TestLeaf(2, 20));
        const std::uint32_t keys = storeOf(*h)->keyCount();
        add(*h, new FailingLeaf(3, 30));
        EXPECT_EQ(h->errorState(), code(StoreError::refused));
        EXPECT_EQ(storeOf(*h)->keyCount(), keys) << "the refused object has no block";
        const int entries = h->entries();
        add(*h, new TestLeaf(4, 40));
        EXPECT_EQ(h->entries(), entries) << "the error is sticky";
    }
    EXPECT_EQ(fileKeys(path).size(), 3u) << "two objects and the index";
    auto h = openStore(path);
    EXPECT_EQ(h->errorState(), 0);
    EXPECT_EQ(describe(h->fetchByKey(1).get()), "L1:10");
    EXPECT_EQ(describe(h->fetchByKey(2).get()), "L2:20");
    EXPECT_FALSE(h->fetchByKey(3));
}

// Files of `directory` are held in memory while the object lives.
class HeldDirectory {
public:
    explicit HeldDirectory(const std::string& directory) : directory_(directory)
    {
        RWFile::addPrivateDirectory(directory_);
    }
    ~HeldDirectory() { RWFile::removePrivateDirectory(directory_); }
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;

private:
    std::string directory_;
};

// A store of one run whose file is held in memory writes each record past
// its end of data before giving it a block: a record that fits a freed
// block must move there whole, one of a wrong size still gets a block of
// its own record, and a refused one leaves every record before it, as in a
// file written through.
TEST(DiskCompositeFault, AHeldFileOfOneRunPlacesRecordsAsACopyThroughMemoryWould)
{
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "held" : "written through");
        StoreDir dir;
        std::unique_ptr<HeldDirectory> held(inMemory ? new HeldDirectory(dir.path()) : nullptr);
        auto h = openStore(dir.name(), 1);
        MPersistentCompositeOnDiskImp& store = *storeOf(*h);
        for (std::uint32_t i = 1; i <= 3; ++i)
            add(*h, new TestLeaf(i, i * 10));
        const RWoffset freed = store.index().child(1)->block();
        ASSERT_NE(freed, RWNIL) << "the records name their blocks";
        ASSERT_TRUE(h->extractByKey(2));
        add(*h, new TestLeaf(4, 40));
        EXPECT_EQ(store.index().child(2)->block(), freed) << "the freed block is used again";
        add(*h, new LongLeaf(5, 50));
        add(*h, new ShortLeaf(6, 60));
        add(*h, new TestLeaf(7, 70));
        EXPECT_EQ(h->errorState(), 0);
        add(*h, new FailingLeaf(8, 80));
        EXPECT_EQ(h->errorState(), code(StoreError::refused));
        EXPECT_EQ(listing(*h), (Lines{"L1:10", "L3:30", "L4:40", "L5:50", "L6:60", "L7:70", "null"}))
            << "the refused object's record reads nothing";
    }
}

// ---- Composites whose append adopts nothing ------------------------------------------------

TEST(DiskCompositeFault, ListsWhoseAppendAdoptsNothingComeBackWithTheirEntries)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto* associations = new MAssociationList(5);
    associations->replace(new MPersistentAssociation(new TestLeaf(0, 1), new TestLeaf(0, 100), 0u));
    associations->replace(new MPersistentAssociation(new TestLeaf(0, 2), new TestLeaf(0, 200), 0u));
    auto* mappings = new GResourceMappingList(6);
    ASSERT_EQ(mappings->addUnique(new GResourceMapping(300, 30, 3)), 1);
    ASSERT_EQ(mappings->addUnique(new GResourceMapping(400, 40, 4)), 1);
    // A plain composite read first: the lists are still told from it.
    auto* plain = new MPersistentComposite(7);
    plain->append(new TestLeaf(8, 80));
    GCountedPtr keepAssociations(associations), keepMappings(mappings), keepPlain(plain);
    {
        auto h = openStore(path);
        h->appendRef(keepPlain);
        h->appendRef(keepAssociations);
        h->appendRef(keepMappings);
    }
    auto h = openStore(path);
    for (bool extracting : {false, true}) {
        SCOPED_TRACE(extracting ? "extract" : "fetch");
        GCountedPtr backPlain = extracting ? h->extractByKey(7) : h->fetchByKey(7);
        ASSERT_TRUE(backPlain);
        EXPECT_EQ(backPlain->entries(), 1);
        GCountedPtr list = extracting ? h->extractByKey(5) : h->fetchByKey(5);
        auto* backAssociations = dynamic_cast<MAssociationList*>(list.get());
        ASSERT_NE(backAssociations, nullptr);
        EXPECT_EQ(backAssociations->entries(), 2);
        TestLeaf two(0, 2);
        EXPECT_EQ(describe(backAssociations->findValue(&two)), "L0:200");
        EXPECT_TRUE(backAssociations->isEqual(associations));

        GCountedPtr other = extracting ? h->extractByKey(6) : h->fetchByKey(6);
        auto* backMappings = dynamic_cast<GResourceMappingList*>(other.get());
        ASSERT_NE(backMappings, nullptr);
        EXPECT_EQ(backMappings->entries(), 2);
        ASSERT_NE(backMappings->findBySystemId(40), nullptr);
        EXPECT_EQ(backMappings->findBySystemId(40)->resourceId(), 400u);
    }
    EXPECT_EQ(h->entries(), 0);
}

TEST(DiskCompositeFault, ACompositeRecordWhoseBlockHoldsALeafLetsItsChildrenGo)
{
    // Damage: the composite's key text names a leaf's block. The leaf comes
    // back; the children it cannot take are let go (a leak under the checker).
    StoreDir dir;
    const std::string path = dir.name();
    GCountedPtr leaf(new TestLeaf(1, 10));
    auto* composite = new MPersistentComposite(2);
    composite->append(new TestLeaf(3, 30));
    composite->append(new TestLeaf(4, 40));
    GCountedPtr keep(composite);
    {
        auto h = openStore(path);
        h->appendRef(leaf);
        h->appendRef(keep);
    }
    ASSERT_TRUE(pointKeyAt(path, composite->serial(), leaf->serial()));
    auto h = openStore(path);
    EXPECT_EQ(describe(h->fetch(composite).get()), "L1:10");
    EXPECT_EQ(describe(h->fetchByKey(3).get()), "L3:30");
}

// ---- Removing a file another store has open --------------------------------------------

TEST(DiskCompositeFault, AFileIsRemovedOnlyOnceNoStoreHasItOpen)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto keeper = openStore(path, 0);
    {
        auto temporary = openStore(path, 1);
        add(*temporary, new TestLeaf(1, 10));
    }
    EXPECT_TRUE(exists(path)) << "removed under a store that has it open";
    EXPECT_TRUE(MOnDiskRegistry::instance().removalPending(RWCString(path.c_str())));
    add(*keeper, new TestLeaf(2, 20));
    EXPECT_EQ(listing(*keeper), (Lines{"L1:10", "L2:20"}));
    keeper.reset();
    EXPECT_FALSE(exists(path)) << "removed once nothing uses it";
    EXPECT_FALSE(MOnDiskRegistry::instance().removalPending(RWCString(path.c_str())));
}

} // namespace
