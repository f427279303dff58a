// What stored data may and may not do to files through a restored
// disk-backed handle, and searches over stores that name each other.

#include "DiskStoreSupport.h"
#include "GFileDataStore.h"
#include "MOnDiskRegistry.h"
#include "MPersistentCompositeOnDisk.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace disktest;
using objtest::TestLeaf;

namespace {

using Lines = std::vector<std::string>;

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The stored form of a handle naming `path` with the given delete flag, as
/// a settings blob or a spooled page would carry it.
std::string storedHandle(const std::string& path, std::uint32_t deleteFlag)
{
    drvtest::LeBytes body;
    body.objectPart(1, 0, 0).u32(1).u32(2).narrow(path).u32(deleteFlag);
    return drvtest::LeBytes().object(GClassId::MPersistentCompositeOnDisk, body.out).out;
}

std::unique_ptr<MPersistentCompositeOnDisk> restoreHandle(const std::string& bytes)
{
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary));
    auto* handle = dynamic_cast<MPersistentCompositeOnDisk*>(back.get());
    if (handle)
        (void)back.release();
    return std::unique_ptr<MPersistentCompositeOnDisk>(handle);
}

/// A store file with one leaf, closed, made by a store of this process.
void writeStore(const std::string& path)
{
    auto h = openStore(path);
    add(*h, new TestLeaf(1, 10));
}

// ---- Files that are no store, or not this process's ------------------------------------

TEST(DiskStoreData, ARestoredHandleNeitherWritesNorRemovesAFileThatIsNoStoreOfItsOwn)
{
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool opens; // the file is a store the handle may read
        StoreError refusal = StoreError::none; // why it is refused
    };
    const Case cases[] = {
        {"an empty file",
         [](const std::string& p) { std::ofstream(p, std::ios::binary).flush(); }, false, StoreError::notAStore},
        {"a text file",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << "not a store"; }, false,
         StoreError::truncated}, // shorter than a header
        {"a named-object store file",
         [](const std::string& p) {
             GFileDataStore s(wide(p));
             s.setDword(wide("Copies"), 3);
         },
         false, StoreError::notAStore}, // a managed file, but its tree is of another kind
        {"a managed file without a tree",
         [](const std::string& p) {
             RWFileManager f(p.c_str());
             (void)f.allocate(40);
         },
         false, StoreError::notAStore},
        {"a store file copied in from elsewhere",
         [](const std::string& p) {
             const std::string original = p + ".orig";
             writeStore(original);
             std::filesystem::copy_file(original, p);
             std::filesystem::remove(original);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreDir dir;
        const std::string path = dir.name();
        c.make(path);
        const std::string before = fileBytes(path);
        {
            auto restored = restoreHandle(storedHandle(path, 1));
            ASSERT_NE(restored, nullptr);
            if (c.opens) {
                EXPECT_EQ(restored->state(), MPersistentCompositeOnDisk::attached);
                EXPECT_EQ(listing(*restored), (Lines{"L1:10"}));
            } else {
                EXPECT_EQ(restored->state(), MPersistentCompositeOnDisk::detached);
                restored->appendRef(GCountedPtr(new TestLeaf(2, 20)));
                EXPECT_EQ(restored->entries(), 0);
                EXPECT_EQ(restored->errorState(), code(c.refusal));
            }
            // Copies of a restored handle are bound by the same rules.
            MPersistentCompositeOnDisk copy(*restored);
            EXPECT_TRUE(copy.fromStoredData());
        }
        ASSERT_TRUE(exists(path));
        if (!c.opens) {
            EXPECT_EQ(fileBytes(path), before);
        }
    }
}

TEST(DiskStoreData, OnlyAStoreFileIsRemovedByAProgramHandleWithTheDeleteFlag)
{
    StoreDir dir;
    const std::string path = dir.name();
    {
        GFileDataStore s(wide(path));
        s.setDword(wide("Copies"), 3);
    }
    const std::string before = fileBytes(path);
    {
        auto h = openStore(path, 1);
        EXPECT_EQ(h->errorState(), code(StoreError::notAStore));
    }
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(fileBytes(path), before);
    GFileDataStore s(wide(path));
    EXPECT_EQ(s.dword(wide("Copies"), 0), 3u);
}

TEST(DiskStoreData, ARestoredHandleRemovesAStoreFileThisProcessCreated)
{
    // A spooled page stores its temporary composite by reference; the copy
    // read back in this process may still clean up after it.
    StoreDir dir;
    const std::string path = dir.name();
    auto creator = openStore(path, 0);
    add(*creator, new TestLeaf(1, 10));
    {
        auto restored = restoreHandle(storedHandle(path, 1));
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->imp(), creator->imp());
    }
    EXPECT_TRUE(exists(path)) << "still named by its creator";
    creator.reset();
    EXPECT_FALSE(exists(path));
}

// ---- Copies ------------------------------------------------------------------------------

TEST(DiskStoreData, ACopyOfADetachedHandleIsAttached)
{
    StoreDir dir;
    const std::string path = dir.name();
    auto h = openStore(path);
    add(*h, new TestLeaf(1, 10));
    MPersistentCompositeOnDisk detached(*h);
    detached.detach();
    MPersistentCompositeOnDisk copy(detached);
    EXPECT_EQ(copy.state(), MPersistentCompositeOnDisk::attached);
    EXPECT_EQ(copy.imp(), h->imp());
    EXPECT_EQ(MOnDiskRegistry::instance().count(RWCString(path.c_str())), 2u);
}

// ---- Stores that name each other ---------------------------------------------------------

TEST(DiskStoreData, SearchesOverStoresHoldingHandlesOfEachOtherEnd)
{
    StoreDir dir;
    auto a = openStore(dir.name("a"));
    auto b = openStore(dir.name("b"));
    add(*a, new TestLeaf(1, 10));
    add(*b, new TestLeaf(2, 20));
    a->appendRef(GCountedPtr(new MPersistentCompositeOnDisk(*b)));
    b->appendRef(GCountedPtr(new MPersistentCompositeOnDisk(*a)));

    const std::uint32_t missingKey = 99;
    const RWClassID missingId = GClassId::GPersistableLong;
    TestLeaf missing(0, 0);
    TestLeaf replacement(7, 70);
    for (MPersistentCompositeOnDisk* h : {a.get(), b.get()}) {
        EXPECT_FALSE(h->fetchByKey(missingKey));
        EXPECT_FALSE(h->fetchByClassId(missingId));
        EXPECT_FALSE(h->fetch(&missing));
        EXPECT_FALSE(h->extractByKey(missingKey));
        EXPECT_FALSE(h->extractByClassId(missingId));
        EXPECT_FALSE(h->extract(&missing));
        EXPECT_EQ(h->replaceStoredByKey(missingKey, &replacement), 0);
        EXPECT_EQ(h->replaceStoredByClassId(missingId, &replacement), 0);
    }
    // A hit in the other store is still found through the proxy.
    EXPECT_EQ(describe(a->fetchByKey(2).get()), "L2:20");
    EXPECT_EQ(describe(b->fetchByKey(1).get()), "L1:10");
    EXPECT_EQ(describe(a->extractByKey(2).get()), "L2:20");
    EXPECT_EQ(listing(*b), (Lines{"D0[2]"}));
    // Break the cycle so both stores close.
    a->clear();
}

} // namespace
