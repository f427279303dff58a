// The process-wide font-file pool: absent until created, emptied by clear
// (which keeps it usable), fatal on a failing lock.

#include "GFontFilePool.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Atomic because readers are destroyed by whichever thread clears the pool. SetUp resets it, as it
// outlives the single test.
std::atomic<int> deleted{0};

class Reader : public GFontFilePool::Entry {
public:
    ~Reader() override { ++deleted; }
};

class FontFilePool : public ::testing::Test {
protected:
    void SetUp() override { deleted = 0; }
    void TearDown() override { GFontFilePool::destroy(); }
    drvtest::TestPlatformFactory platform_;
};

TEST_F(FontFilePool, AbsentUntilCreatedAndClearKeepsItUsable)
{
    EXPECT_EQ(GFontFilePool::instance(), nullptr);
    GFontFilePool* pool = GFontFilePool::create();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(GFontFilePool::create(), pool);
    EXPECT_EQ(GFontFilePool::instance(), pool);

    for (int i = 0; i < 9; ++i)
        pool->adopt(std::make_unique<Reader>());
    // A null entry is ignored, so the pool holds 9 and not 10.
    pool->adopt(nullptr);
    EXPECT_EQ(pool->entries(), 9u);
    pool->clear();
    EXPECT_EQ(deleted.load(), 9);
    EXPECT_EQ(pool->entries(), 0u);
    pool->adopt(std::make_unique<Reader>());
    EXPECT_EQ(pool->entries(), 1u);

    GFontFilePool::destroy();
    EXPECT_EQ(GFontFilePool::instance(), nullptr);
    // Nine readers went with clear; the tenth, adopted afterwards, goes when the pool is
    // destroyed.
    EXPECT_EQ(deleted.load(), 10);
}

TEST_F(FontFilePool, AdoptAndClearFromSeveralThreads)
{
    GFontFilePool* pool = GFontFilePool::create();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([pool, t] {
            for (int n = 0; n < 200; ++n) {
                pool->adopt(std::make_unique<Reader>());
                // The offset t spreads the clears: thread 0 clears at n = 0, 50, 100 and 150,
                // thread 1 at 49, 99, 149 and 199.
                if ((n + t) % 50 == 0)
                    pool->clear();
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Deletes what was adopted after the last clear, so the total is exact: 4 threads times 200
    // readers. A lost or doubly deleted reader would change it.
    pool->clear();
    EXPECT_EQ(deleted.load(), 800);
}

TEST_F(FontFilePool, AFailingLockIsFatal)
{
    platform_.setNewLockFailure(drvtest::TestLock::Failure::acquire);
    // The pool is created inside the child process, so its lock is made with the failure set and
    // the next check starts without a pool.
    EXPECT_DEATH(GFontFilePool::create()->clear(), "id=301 severity=2 source=ttflpool");
    platform_.setNewLockFailure(drvtest::TestLock::Failure::release);
    EXPECT_DEATH(GFontFilePool::create()->clear(), "id=302 severity=2 source=ttflpool");
}

} // namespace
