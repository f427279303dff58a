// The page lock: re-entry by its owner is counted, so the section is free
// for other threads only after the owner left as often as it entered.

#include "GCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(GCriticalSection, LeaveWithoutEnterDoesNothing)
{
    GCriticalSection section;
    section.leave();
    EXPECT_EQ(section.isHeld(), 0);
    section.enter();
    EXPECT_EQ(section.depth(), 1u);
    section.leave();
    EXPECT_EQ(section.isHeld(), 0);
}

TEST(GCriticalSection, NestedEnterKeepsOtherThreadsOutUntilTheLastLeave)
{
    GCriticalSection section;
    section.enter();
    section.enter(); // a page filter holds it, a disk iterator enters again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        section.enter();
        entered = true;
        section.leave();
    });
    section.leave();
    EXPECT_EQ(section.depth(), 1u);
    EXPECT_EQ(section.isHeld(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load()); // still held once by this thread
    section.leave();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(section.isHeld(), 0);
}

TEST(GCriticalSection, LeaveByAnotherThreadDoesNothing)
{
    GCriticalSection section;
    section.enter();
    std::thread other([&] {
        EXPECT_EQ(section.depth(), 0u);
        section.leave();
    });
    other.join();
    EXPECT_EQ(section.depth(), 1u);
    EXPECT_EQ(section.isHeld(), 1);
    section.leave();
}

TEST(GCriticalSection, GlobalPageLockIsOneObject)
{
    GCriticalSection& lock = GCriticalSection::globalPageLock();
    EXPECT_EQ(&lock, &GCriticalSection::globalPageLock());
    lock.enter();
    EXPECT_EQ(GCriticalSection::globalPageLock().depth(), 1u);
    lock.leave();
}

} // namespace
