// The disk-backed composite store: sharing through the registry, opening,
// closing and reopening files, stored composites, failures, the record
// limit, removal of files, iteration, and the faults the store is built to
// avoid (each of those tests fails on the faulty behaviour).

#include "DiskStoreSupport.h"
#include "GCriticalSection.h"
#include "GObjectIterator.h"
#include "GPersistableLong.h"
#include "MAttachedCompositeIterator.h"
#include "MOnDiskLock.h"
#include "MOnDiskRegistry.h"
#include "MPersistentComposite.h"
#include "MPersistentCompositeOnDisk.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "RWFile.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace disktest;
using objtest::OtherLeaf;
using objtest::TestLeaf;

namespace {

using Lines = std::vector<std::string>;

MPersistentCompositeOnDiskImp* storeOf(MPersistentCompositeOnDisk& h)
{
    return static_cast<MPersistentCompositeOnDiskImp*>(h.imp().get());
}

MPersistentComposite* composite(std::uint32_t key, std::initializer_list<GObject*> children)
{
    auto* c = new MPersistentComposite(key);
    for (GObject* child : children)
        c->append(child);
    return c;
}

bool contains(const Lines& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// ---- Sharing, opening and closing ----------------------------------------------

TEST(DiskCompositeRegistry, HandlesOfOneFileShareOneStoreWithAdjacentEntries)
{
    StoreDir dir;
    const std::string a = dir.name(), b = dir.name();
    auto first = openStore(a);
    auto other = openStore(b);
    auto second = openStore(a);
    EXPECT_EQ(first->imp(), second->imp());
    EXPECT_NE(first->imp(), other->imp());

    add(*first, new TestLeaf(1, 10));
    EXPECT_EQ(listing(*second), (Lines{"L1:10"}));

    // Two entries of the name, the second right after the first, although
    // another file was attached in between.
    std::vector<std::size_t> positions;
    auto owners = MOnDiskRegistry::instance().owners(RWCString(a.c_str()), &positions);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0], first.get());
    EXPECT_EQ(owners[1], second.get());
    EXPECT_EQ(positions[1], positions[0] + 1);
}

// A file the program made itself is claimed by the path it noted, without
// resolving the name again; the same file by another name is still the one
// file while it is claimed.
TEST(DiskCompositeRegistry, AFileTheProgramMadeIsClaimedByItsNotedPath)
{
    StoreDir dir;
    const std::string name = dir.name(), link = dir.name();
    { std::ofstream made(name); }
    std::unique_ptr<char, decltype(&std::free)> full(::realpath(name.c_str(), nullptr), &std::free);
    ASSERT_TRUE(full);
    const std::string resolved = full.get();
    ASSERT_EQ(::symlink(name.c_str(), link.c_str()), 0);

    MOnDiskRegistry& registry = MOnDiskRegistry::instance();
    registry.noteOwnFile(RWCString(name.c_str()), resolved);
    std::string identity, other;
    ASSERT_TRUE(registry.claimFile(RWCString(name.c_str()), identity));
    EXPECT_EQ(identity, resolved);
    EXPECT_FALSE(registry.claimFile(RWCString(link.c_str()), other)) << "the same file through a link";
    registry.releaseFile(RWCString(name.c_str()), identity);
    ASSERT_TRUE(registry.claimFile(RWCString(link.c_str()), other));
    EXPECT_EQ(other, resolved);
    registry.releaseFile(RWCString(link.c_str()), other);
    EXPECT_FALSE(registry.isOpen(RWCString(name.c_str())));
}

TEST(DiskCompositeRegistry, FileClosesWithItsLastHandleAndKeepsTheIndexOnlyWhileClosed)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto one = openStore(path);
    auto two = openStore(path);
    add(*one, new TestLeaf(1, 10));
    add(*one, new OtherLeaf(2, 20));
    add(*one, new TestLeaf(3, 30));
    MPersistentCompositeOnDiskImp* store = storeOf(*one);
    EXPECT_FALSE(store->containsKey(MPersistentCompositeOnDiskImp::indexKey()));

    one->detach();
    EXPECT_TRUE(store->isOpen()) << "the second handle keeps the file open";
    two->detach();
    EXPECT_TRUE(contains(fileKeys(path), "IndexOfRecords"));

    // Reopened: the index is back in the old order, its key and block are
    // gone from the file while it is open.
    auto again = openStore(path);
    EXPECT_EQ(listing(*again), (Lines{"L1:10", "O2:20", "L3:30"}));
    MPersistentCompositeOnDiskImp* reopened = storeOf(*again);
    EXPECT_FALSE(reopened->containsKey(MPersistentCompositeOnDiskImp::indexKey()));
    EXPECT_EQ(reopened->keyCount(), 3u);
    again.reset();
    EXPECT_EQ(fileKeys(path).size(), 4u);
}

// A store opened and only read leaves its file byte for byte as it was; the
// first change after such an open still takes the index out and writes it
// back at the close with the change.
TEST(DiskCompositeRegistry, AStoreOnlyReadLeavesItsFileAsItWas)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    {
        auto h = openStore(path);
        add(*h, new TestLeaf(1, 10));
        add(*h, new OtherLeaf(2, 20));
    }
    const std::string closed = bytes();
    ASSERT_FALSE(closed.empty());
    {
        auto h = openStore(path);
        EXPECT_EQ(listing(*h), (Lines{"L1:10", "O2:20"}));
        EXPECT_FALSE(storeOf(*h)->containsKey(MPersistentCompositeOnDiskImp::indexKey()));
        EXPECT_EQ(storeOf(*h)->keyCount(), 2u);
    }
    EXPECT_EQ(bytes(), closed);
    {
        auto h = openStore(path);
        EXPECT_EQ(listing(*h), (Lines{"L1:10", "O2:20"}));
        add(*h, new TestLeaf(3, 30));
        EXPECT_EQ(storeOf(*h)->keyCount(), 3u);
    }
    EXPECT_TRUE(contains(fileKeys(path), "IndexOfRecords"));
    EXPECT_EQ(fileKeys(path).size(), 4u);
    {
        auto h = openStore(path);
        EXPECT_EQ(listing(*h), (Lines{"L1:10", "O2:20", "L3:30"}));
        std::unique_ptr<GObjectIterator> it(h->newIterator());
        ASSERT_TRUE((*it)());
        it->removeCurrent();
    }
    auto last = openStore(path);
    EXPECT_EQ(listing(*last), (Lines{"O2:20", "L3:30"}));
}

TEST(DiskCompositeStore, CompositesAreStoredAsTheirChildrenPlusAnEmptyObject)
{
    StoreDir dir;
    auto h = openStore(dir.name());
    auto* inner = composite(20, {new TestLeaf(3, 30), new OtherLeaf(4, 40)});
    auto* outer = composite(10, {new TestLeaf(2, 20), inner});
    GCountedPtr keep(outer);
    h->appendRef(keep);
    add(*h, new TestLeaf(5, 50));

    MPersistentCompositeOnDiskImp* store = storeOf(*h);
    EXPECT_EQ(store->recordCount(), 2u) << "one top-level record per stored object";
    EXPECT_EQ(h->entries(), 4) << "leaves only";
    EXPECT_EQ(store->keyCount(), 6u) << "a block for every object of the tree";

    GCountedPtr back = h->fetch(outer);
    ASSERT_TRUE(back);
    EXPECT_NE(back.get(), outer);
    EXPECT_EQ(back->serial(), outer->serial());
    EXPECT_EQ(describe(back.get()), "C10{L2:20,C20{L3:30,O4:40}}");
    EXPECT_TRUE(back->equalTo(outer));
    // Fetched again, another fresh object; everything stays stored.
    EXPECT_NE(h->fetch(outer).get(), back.get());
    EXPECT_EQ(store->keyCount(), 6u);
}

TEST(DiskCompositeStore, LaterChangesInMemoryDoNotReachTheFile)
{
    StoreDir dir;
    auto h = openStore(dir.name());
    GCountedPtr leaf(new TestLeaf(1, 10));
    h->appendRef(leaf);
    static_cast<TestLeaf*>(leaf.get())->value = 99;
    EXPECT_EQ(listing(*h), (Lines{"L1:10"}));
}

// ---- Extract, replace, iterate ------------------------------------------------------

TEST(DiskCompositeStore, ExtractAndFetchMissesLeaveTheFileAlone)
{
    StoreDir dir;
    auto h = openStore(dir.name());
    GCountedPtr a(new TestLeaf(1, 10));
    h->appendRef(a);
    add(*h, new TestLeaf(2, 20));
    MPersistentCompositeOnDiskImp* store = storeOf(*h);

    struct Case {
        const char* name;
        std::function<GCountedPtr()> op;
        const char* expected;
        Lines after;
    } cases[] = {
        {"class id nobody has", [&] { return h->extractByClassId(4242); }, "null", {"L1:10", "L2:20"}},
        {"key nobody has", [&] { return h->extractByKey(77); }, "null", {"L1:10", "L2:20"}},
        {"fetch by key", [&] { return h->fetchByKey(2); }, "L2:20", {"L1:10", "L2:20"}},
        {"extract by object", [&] { return h->extract(a.get()); }, "L1:10", {"L2:20"}},
        {"extract it again", [&] { return h->extract(a.get()); }, "null", {"L2:20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t keysBefore = store->keyCount();
        GCountedPtr got = c.op();
        EXPECT_EQ(describe(got.get()), c.expected);
        EXPECT_EQ(listing(*h), c.after);
        if (!got || std::string(c.name).starts_with("fetch")) {
            EXPECT_EQ(store->keyCount(), keysBefore);
        }
    }
}

TEST(DiskCompositeIterator, RemoveCurrentVisitsEachRecordOnceAndEmptiesTheStore)
{
    StoreDir dir;
    auto h = openStore(dir.name());
    for (std::uint32_t i = 1; i <= 5; ++i)
        add(*h, new TestLeaf(i, i * 10));
    Lines seen;
    {
        MAttachedCompositeIterator it(*h);
        while (it()) {
            seen.push_back(describe(it.current().get()));
            it.removeCurrent();
        }
        EXPECT_FALSE(it.current()) << "past the end";
    }
    EXPECT_EQ(seen, (Lines{"L1:10", "L2:20", "L3:30", "L4:40", "L5:50"}));
    EXPECT_EQ(h->entries(), 0);
    EXPECT_EQ(storeOf(*h)->keyCount(), 0u);
}

TEST(DiskCompositeIterator, ReplaceCurrentKeepsThePlaceAndPreviousWalksBack)
{
    StoreDir dir;
    auto h = openStore(dir.name());
    for (std::uint32_t i = 1; i <= 3; ++i)
        add(*h, new TestLeaf(i, i * 10));
    MAttachedCompositeIterator it(*h);
    EXPECT_EQ(it.key(), nullptr);
    ASSERT_TRUE(it());
    ASSERT_TRUE(it());
    it.replaceCurrent(GCountedPtr(new OtherLeaf(8, 80)));
    EXPECT_EQ(describe(it.current().get()), "O8:80");
    EXPECT_EQ(it.previous(), 1);
    EXPECT_EQ(describe(it.current().get()), "L1:10");
    EXPECT_EQ(it.previous(), 0);
    EXPECT_EQ(listing(*h), (Lines{"L1:10", "O8:80", "L3:30"}));
}

// Replacing a composite record, in a kept store and in one of a single run
// (whose replaced blocks go without being read back): no block of the old
// tree stays, and the rest reads as before.
TEST(DiskCompositeIterator, ReplacingACompositeRecordLeavesNoBlockOfIt)
{
    for (std::int32_t temporary : {0, 1}) {
        SCOPED_TRACE(temporary);
        StoreDir dir;
        auto h = openStore(dir.name(), temporary);
        add(*h, composite(10, {new TestLeaf(2, 20), composite(20, {new TestLeaf(3, 30), new OtherLeaf(4, 40)})}));
        add(*h, new TestLeaf(5, 50));
        // A file of one run keeps no key per record: its records name their blocks.
        ASSERT_EQ(storeOf(*h)->keyCount(), temporary ? 0u : 6u);
        std::vector<GRecord> old; // copies name the same blocks
        std::vector<const GRecord*> pending{storeOf(*h)->index().child(0)};
        while (!pending.empty()) {
            const GRecord* record = pending.back();
            pending.pop_back();
            old.push_back(*record);
            if (const auto* parent = dynamic_cast<const GRecordComposite*>(record))
                for (std::uint32_t i = 0; i < parent->count(); ++i)
                    pending.push_back(parent->child(i));
        }
        ASSERT_EQ(old.size(), 5u);
        {
            MAttachedCompositeIterator it(*h);
            ASSERT_TRUE(it());
            it.replaceCurrent(GCountedPtr(new OtherLeaf(8, 80)));
        }
        MPersistentCompositeOnDiskImp& store = *storeOf(*h);
        EXPECT_EQ(store.keyCount(), temporary ? 0u : 2u);
        const GRecord& replacement = *store.index().child(0);
        for (const GRecord& record : old)
            EXPECT_TRUE(!store.holdsBlock(record) || (record.placed() && record.block() == replacement.block()))
                << "the block of serial " << record.serial() << " stays";
        EXPECT_EQ(listing(*h), (Lines{"O8:80", "L5:50"}));
        EXPECT_EQ(h->errorState(), 0);
    }
}

// A store read record after record finds each record's block beside the one
// found before, and stores records one after another the same way: reads
// must still see each later store, removal and replacement, a copy that
// took a serial of its own, and a reopened file.
TEST(DiskCompositeStore, ReadsAfterManyFollowEveryLaterChange)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto h = openStore(path);
    Lines expected;
    for (std::uint32_t i = 1; i <= 40; ++i) {
        add(*h, new TestLeaf(i, i * 10));
        expected.push_back("L" + std::to_string(i) + ":" + std::to_string(i * 10));
    }
    ASSERT_EQ(listing(*h), expected);
    ASSERT_EQ(listing(*h), expected);

    {
        MAttachedCompositeIterator it(*h);
        ASSERT_TRUE(it());
        it.removeCurrent(); // L1
        ASSERT_TRUE(it());
        it.replaceCurrent(GCountedPtr(new OtherLeaf(2, 21)));
    }
    expected.erase(expected.begin());
    expected[0] = "O2:21";
    EXPECT_EQ(describe(h->extractByKey(7).get()), "L7:70");
    expected.erase(expected.begin() + 5);
    // An object and its copy share a serial: the second is stored under one of its own.
    GCountedPtr twin(new TestLeaf(50, 500));
    h->appendRef(twin);
    h->appendRef(GCountedPtr(static_cast<GObject*>(twin->copy())));
    expected.insert(expected.end(), {"L50:500", "L50:500"});
    EXPECT_EQ(listing(*h), expected);
    EXPECT_EQ(storeOf(*h)->keyCount(), expected.size());

    h.reset();
    auto again = openStore(path);
    EXPECT_EQ(listing(*again), expected);
    EXPECT_EQ(listing(*again), expected);
    EXPECT_EQ(describe(again->extractByKey(3).get()), "L3:30");
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(listing(*again), expected);
}

// ---- Failures -------------------------------------------------------------------------

TEST(DiskCompositeFailure, AFileThatCannotBeCreatedStoresNothing)
{
    StoreDir dir;
    auto h = openStore(dir.path() + "/missing-directory/store.dsk");
    add(*h, new TestLeaf(1, 10));
    EXPECT_EQ(h->entries(), 0);
    EXPECT_EQ(h->errorState(), code(StoreError::notOpen));
    EXPECT_EQ(listing(*h), Lines{});
    // The error is sticky: a second store stays refused.
    add(*h, new TestLeaf(2, 20));
    EXPECT_EQ(h->entries(), 0);
}

TEST(DiskCompositeFailure, ADamagedFileIsRefusedAndLeftAsItWas)
{
    StoreDir dir;
    const std::string path = dir.name();
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a store file at all, just some text";
    }
    const auto before = std::filesystem::file_size(path);
    {
        auto h = openStore(path, 1);
        add(*h, new TestLeaf(1, 10));
        EXPECT_EQ(h->errorState(), code(StoreError::badHeader));
        EXPECT_EQ(h->entries(), 0);
    }
    ASSERT_TRUE(exists(path)) << "never removed: no store accepted it";
    EXPECT_EQ(std::filesystem::file_size(path), before);
}

TEST(DiskCompositeFailure, ErrorStateOfADetachedHandleIsTheLastOneRead)
{
    StoreDir dir;
    MPersistentCompositeOnDisk never;
    EXPECT_EQ(never.errorState(), 0);
    EXPECT_EQ(never.state(), MPersistentCompositeOnDisk::detached);
    // Without a file name there is nowhere to store: an error, not a silent drop.
    add(never, new TestLeaf(1));
    EXPECT_EQ(never.entries(), 0);
    EXPECT_EQ(never.errorState(), code(StoreError::notOpen));

    auto bad = openStore(dir.path() + "/no/such/dir.dsk");
    EXPECT_EQ(bad->errorState(), code(StoreError::notOpen));
    bad->detach();
    EXPECT_EQ(bad->errorState(), code(StoreError::notOpen));
    EXPECT_EQ(bad->state(), MPersistentCompositeOnDisk::detached) << "asking did not attach";
}

TEST(DiskCompositeFailure, ClearEmptiesTheStoreAndClearsTheError)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto h = openStore(path);
    add(*h, new TestLeaf(1, 10));
    add(*h, composite(5, {new TestLeaf(2, 20)}));
    h->clear();
    EXPECT_EQ(h->entries(), 0);
    EXPECT_EQ(storeOf(*h)->keyCount(), 0u);
    add(*h, new TestLeaf(3, 30));
    EXPECT_EQ(listing(*h), (Lines{"L3:30"}));
}

// ---- The record limit -----------------------------------------------------------------

GObject* standIn(RWClassID id)
{
    // Stand-ins with the journal's class ids: only isA matters to the limit.
    switch (id) {
    case GClassId::GPageEnd:
        return new objtest::TestLeafT<GClassId::GPageEnd>(7);
    case GClassId::GStartScanLine:
        return new objtest::TestLeafT<GClassId::GStartScanLine>(7);
    case GClassId::GEndScanLine:
        return new objtest::TestLeafT<GClassId::GEndScanLine>(7);
    case GClassId::GScanLineGraphic:
        return new objtest::TestLeafT<GClassId::GScanLineGraphic>(7);
    default:
        return new TestLeaf(7);
    }
}

TEST(DiskCompositeLimit, OverTheLimitOnlyPageEndsAndScanLineEndsAfterAScanLinePass)
{
    constexpr RWClassID leaf = objtest::leafId, start = GClassId::GStartScanLine,
                        end = GClassId::GEndScanLine, line = GClassId::GScanLineGraphic,
                        pageEnd = GClassId::GPageEnd;
    // Each row starts with two records under a limit of two: the first
    // object of the sequence still fits, everything after it is over.
    struct Case {
        const char* name;
        std::vector<RWClassID> sequence;
        std::vector<int> stored;
    } cases[] = {
        {"any other object is refused", {leaf, leaf}, {1, 0}},
        {"a page end passes", {leaf, pageEnd, pageEnd}, {1, 1, 1}},
        {"scan-line end after a scan-line start", {start, end}, {1, 1}},
        {"scan-line end after a scan line", {line, end}, {1, 1}},
        {"scan-line end after another object", {leaf, end}, {1, 0}},
        {"a refused object is not 'stored before'", {start, leaf, end}, {1, 0, 1}},
        {"a page end is 'stored before'", {start, pageEnd, end}, {1, 1, 0}},
    };
    MPersistentCompositeOnDiskImp::setRecordLimit(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        auto h = openStore(dir.name());
        add(*h, new TestLeaf(1));
        add(*h, new TestLeaf(2));
        for (std::size_t i = 0; i < c.sequence.size(); ++i) {
            int before = h->entries();
            add(*h, standIn(c.sequence[i]));
            EXPECT_EQ(h->entries(), before + c.stored[i]) << "step " << i;
        }
        EXPECT_EQ(h->errorState(), 0) << "a refusal is no error";
    }
    MPersistentCompositeOnDiskImp::setRecordLimit(0);
}

// What one store stored last says nothing about another: a scan line stored
// in one file does not let a scan-line end through in a second.
TEST(DiskCompositeLimit, EachStoreLooksAtWhatItStoredItself)
{
    MPersistentCompositeOnDiskImp::setRecordLimit(2);
    StoreDir dir;
    auto full = openStore(dir.name());
    auto other = openStore(dir.name());
    for (std::uint32_t k = 1; k <= 3; ++k)
        add(*full, new TestLeaf(k));
    add(*other, standIn(GClassId::GStartScanLine));
    const int before = full->entries();
    add(*full, standIn(GClassId::GEndScanLine));
    EXPECT_EQ(full->entries(), before) << "refused: the full store stored no scan line";
    MPersistentCompositeOnDiskImp::setRecordLimit(0);
}

// ---- Stored handles ---------------------------------------------------------------------

TEST(DiskCompositeHandle, StoredFormAndARestoredHandleIsAttached)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto h = openStore(path);
    h->setKey(0x21);
    h->setSerial(0x33);
    add(*h, new TestLeaf(1, 10));

    // GObject part, version, attach state, name, delete flag.
    drvtest::LeBytes body;
    body.objectPart(1, 0x21, 0x33)
        .u32(1)
        .u32(1)
        .u32(static_cast<std::uint32_t>(path.size()))
        .raw(path)
        .u32(0);
    std::string expected = drvtest::LeBytes().object(GClassId::MPersistentCompositeOnDisk, body.out).out;
    std::string bytes = drvtest::storeRecord(h.get());
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(bytes)));
    EXPECT_EQ(bytes.size(), h->recursiveStoreSize());

    // The stored state says detached: the restored handle is attached anyway.
    MPersistentCompositeOnDisk detachedCopy(*h);
    detachedCopy.detach();
    std::unique_ptr<RWCollectable> back(
        drvtest::restoreRecord(drvtest::storeRecord(&detachedCopy), RWStreamFormat::binary));
    auto* restored = dynamic_cast<MPersistentCompositeOnDisk*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->state(), MPersistentCompositeOnDisk::attached);
    EXPECT_EQ(restored->imp(), h->imp());
    EXPECT_EQ(listing(*restored), (Lines{"L1:10"}));
    EXPECT_EQ(MOnDiskRegistry::instance().count(RWCString(path.c_str())), 2u);
}

TEST(DiskCompositeHandle, ARestoredHandleNeverCreatesTheFileItsDataNames)
{
    // A stored handle is outside data (a spooled page, a settings blob): the
    // name it carries may open an existing store but never make a new file.
    StoreDir dir;
    const std::string path = dir.name();
    std::string bytes;
    {
        auto h = openStore(path);
        add(*h, new TestLeaf(1, 10));
        bytes = drvtest::storeRecord(h.get());
    }
    ASSERT_EQ(std::remove(path.c_str()), 0);
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary));
    auto* restored = dynamic_cast<MPersistentCompositeOnDisk*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->state(), MPersistentCompositeOnDisk::detached);
    restored->entries(); // an operation that would attach
    EXPECT_FALSE(RWFile::Exists(path.c_str()));
    EXPECT_EQ(restored->errorState(), code(StoreError::notAStore));
}

TEST(DiskCompositeHandle, RefusedVersionLeavesTheHandleDetachedAndUnnamed)
{
    drvtest::LeBytes body;
    body.objectPart(1, 0, 0).u32(2).u32(1).u32(3).raw("abc").u32(0);
    std::string bytes = drvtest::LeBytes().object(GClassId::MPersistentCompositeOnDisk, body.out).out;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary));
    auto* restored = dynamic_cast<MPersistentCompositeOnDisk*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->state(), MPersistentCompositeOnDisk::detached);
    EXPECT_TRUE(restored->name().isNull());
    EXPECT_FALSE(exists("abc"));
}

TEST(DiskCompositeHandle, DeleteFlagAloneOnItsFileRemovesIt)
{
    StoreDir dir;
    const std::string kept = dir.name(), removed = dir.name();
    {
        auto h = openStore(kept, 0);
        auto g = openStore(removed, 1);
        add(*g, new TestLeaf(1));
    }
    EXPECT_TRUE(exists(kept));
    EXPECT_FALSE(exists(removed));
}

TEST(DiskCompositeLock, TheOnDiskLockIsReentrantAndNotThePageLock)
{
    EXPECT_NE(&MOnDiskLock::section(), &GCriticalSection::globalPageLock());
    MOnDiskLock outer;
    MOnDiskLock inner;
    EXPECT_EQ(MOnDiskLock::section().depth(), 2u);
    EXPECT_FALSE(GCriticalSection::globalPageLock().isHeld());
}

TEST(DiskCompositeLock, ThreadsStoringThroughTheirOwnHandlesLoseNothing)
{
    StoreDir dir;
    const std::string path = dir.name();
    constexpr std::uint32_t perThread = 150;
    auto work = [&](std::uint32_t base) {
        auto h = openStore(path);
        for (std::uint32_t i = 0; i < perThread; ++i) {
            add(*h, new TestLeaf(base + i, i));
            (void)h->fetchByKey(base + i / 2);
        }
    };
    auto keeper = openStore(path);
    std::thread a(work, 1000), b(work, 5000);
    a.join();
    b.join();
    EXPECT_EQ(keeper->entries(), static_cast<int>(2 * perThread));
    for (std::uint32_t i = 0; i < perThread; ++i) {
        EXPECT_EQ(describe(keeper->fetchByKey(1000 + i).get()),
                  "L" + std::to_string(1000 + i) + ":" + std::to_string(i));
        EXPECT_EQ(describe(keeper->fetchByKey(5000 + i).get()),
                  "L" + std::to_string(5000 + i) + ":" + std::to_string(i));
    }
}

} // namespace

// A store of one run names each record's block in its index instead of its
// tree: the records read back after the file was closed and opened again,
// also after a record was replaced and after one was taken out.
TEST(DiskCompositeIterator, RecordsOfAOneRunFileNameTheirBlocksAcrossReopening)
{
    StoreDir dir;
    auto h = openStore(dir.name(), 1);
    add(*h, new TestLeaf(1, 10));
    add(*h, composite(10, {new TestLeaf(2, 20), composite(20, {new TestLeaf(3, 30)})}));
    add(*h, new TestLeaf(4, 40));
    EXPECT_EQ(storeOf(*h)->keyCount(), 0u) << "no key per record";
    h->detach();
    EXPECT_EQ(listing(*h), (Lines{"L1:10", "C10{L2:20,C20{L3:30}}", "L4:40"}));
    {
        MAttachedCompositeIterator it(*h);
        ASSERT_TRUE(it());
        ASSERT_TRUE(it());
        it.replaceCurrent(GCountedPtr(new OtherLeaf(8, 80)));
        ASSERT_TRUE(it());
        it.removeCurrent();
    }
    h->detach();
    EXPECT_EQ(listing(*h), (Lines{"L1:10", "O8:80"}));
    EXPECT_EQ(h->errorState(), 0);
}
