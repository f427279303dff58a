// Counted handles: ownership transfer by release and reset, and exact
// reference counts when several threads share one object.

#include "GCountedPtr.h"

#include "GObject.h"
#include "StoredForms.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using drvtest::LeBytes;
using drvtest::storeRecord;
using namespace objtest;

namespace {

TEST(GCountedPtr, SharingAndReleaseTable)
{
    // The last holder deletes the target.
    {
        const int before = TestLeaf::destroyed;
        {
            GCountedPtr a(new TestLeaf(1));
            GCountedPtr b(a);
            EXPECT_EQ(a->references(), 2u);
            EXPECT_TRUE(a == b);
            b = nullptr;
            EXPECT_EQ(a->references(), 1u);
            const auto& alias = a;
            a = alias; // the same target: nothing happens
            EXPECT_EQ(a->references(), 1u);
        }
        EXPECT_EQ(TestLeaf::destroyed, before + 1);
    }
    // release of the last reference hands out the target itself, unreferenced.
    {
        auto* leaf = new TestLeaf(2);
        GCountedPtr a(leaf);
        std::unique_ptr<GObject> owned(a.release());
        EXPECT_EQ(owned.get(), leaf);
        EXPECT_EQ(owned->references(), 0u);
        EXPECT_EQ(a.get(), nullptr);
        EXPECT_EQ(a.release(), nullptr);
    }
    // release of a shared target hands out a copy; the target stays.
    {
        GCountedPtr a(new TestLeaf(3, 30));
        GCountedPtr b(a);
        std::unique_ptr<GObject> owned(a.release());
        EXPECT_NE(owned.get(), b.get());
        EXPECT_TRUE(owned->isEqual(b.get()));
        EXPECT_EQ(owned->references(), 0u);
        EXPECT_EQ(b->references(), 1u);
    }
    // reset takes the new target and hands out the old one as release does.
    {
        auto* first = new TestLeaf(4);
        GCountedPtr a(first);
        std::unique_ptr<GObject> old(a.reset(new TestLeaf(5)));
        EXPECT_EQ(old.get(), first);
        EXPECT_EQ(a->key(), 5u);
        EXPECT_EQ(a->references(), 1u);
    }
    // deepCopyTarget is an unreferenced deep copy.
    {
        GCountedPtr a(new TestLeaf(6, 60));
        std::unique_ptr<GObject> copy(a.deepCopyTarget());
        EXPECT_NE(copy.get(), a.get());
        EXPECT_TRUE(copy->isEqual(a.get()));
        EXPECT_EQ(copy->references(), 0u);
        EXPECT_EQ(GCountedPtr().deepCopyTarget(), nullptr);
    }
}

TEST(GCountedPtr, StoredFormIsTheTargetRecord)
{
    GCountedPtr empty;
    EXPECT_EQ(empty.binaryStoreSize(), 6u);
    EXPECT_EQ(empty.isA(), GClassId::GCountedPtr);
    EXPECT_EQ(empty.isKindOf(GClassId::GObject), 1);
    EXPECT_EQ(empty.isKindOf(GClassId::MPersistentComposite), 0);
    EXPECT_EQ(empty.newSpecies(), nullptr);
    EXPECT_EQ(empty.copy(), nullptr);

    GCountedPtr full(new TestLeaf(7, 70));
    EXPECT_EQ(full.binaryStoreSize(), full->recursiveStoreSize());

    // The body of a GCountedPtr is one record; restoring it holds a new target.
    std::string body = LeBytes().object(leafId, LeBytes().objectPart(1, 7, 9).u32(1).u32(70).out).out;
    std::istringstream is(body);
    RWbistream s(is);
    GCountedPtr restored(new TestLeaf(1));
    restored.restoreGuts(s);
    ASSERT_TRUE(s.good());
    ASSERT_NE(restored.get(), nullptr);
    EXPECT_TRUE(restored->isEqual(full.get()));
    EXPECT_EQ(restored->references(), 1u);

    // A stored GCountedPtr record restores as null.
    std::string record = storeRecord(&full);
    GCountedPtr* p = &full;
    std::istringstream is2(record);
    RWbistream s2(is2);
    s2 >> p;
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(s2.good());
}

TEST(GCountedPtr, ReferenceCountsStayExactUnderFourThreads)
{
    const int before = TestLeaf::destroyed;
    {
        GCountedPtr shared(new TestLeaf(1));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&shared] {
                for (int i = 0; i < 20000; ++i) {
                    GCountedPtr a(shared);
                    GCountedPtr b = a;
                    a = nullptr;
                    GCountedPtr c(std::move(b));
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(shared->references(), 1u);
        EXPECT_EQ(TestLeaf::destroyed, before);
    }
    EXPECT_EQ(TestLeaf::destroyed, before + 1);
}

} // namespace
