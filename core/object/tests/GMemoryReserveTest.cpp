// The memory reserve, in a program whose operator new can be told to fail:
// installing and removing the handler, drawing the reserve when memory runs
// out, and the fatal end when nothing more can be found.

#include "GMemoryReserve.h"
#include "FailingAllocator.h"
#include "GDriverServerHook.h"
#include "GOSFactory.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <new>
#include <unistd.h>

using drvtest::TestPlatformFactory;
using objtest::failAllocations;

namespace {

std::atomic<int> releases{0};
std::atomic<int> shutdowns{0};

void say(const char* text, std::size_t length)
{
    static_cast<void>(::write(STDERR_FILENO, text, length));
}

std::int32_t releaseSomething()
{
    ++releases;
    say("server released memory\n", 23);
    return 1;
}

std::int32_t releaseNothing()
{
    ++releases;
    return 0;
}

void beginShutdown()
{
    ++shutdowns;
    say("server shutdown begun\n", 22);
}

const GDriverServerHook::Calls generousServer{&releaseSomething, &beginShutdown, nullptr, nullptr, nullptr};
const GDriverServerHook::Calls emptyServer{&releaseNothing, &beginShutdown, nullptr, nullptr, nullptr};

// Where death tests put their allocation, so it cannot be left out.
std::uint8_t* volatile keep = nullptr;

void sentinelHandler()
{
    throw std::bad_alloc();
}

class GMemoryReserveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        releases = 0;
        shutdowns = 0;
        previous = std::set_new_handler(&sentinelHandler);
    }
    void TearDown() override
    {
        failAllocations(0);
        removeMemoryReserve();
        installMemoryReserveSize(1024);
        GDriverServerHook::install(nullptr);
        std::set_new_handler(previous);
        platform.reset();
    }
    // Puts the reserve size back to the load-time value for the next test.
    void installMemoryReserveSize(std::uint32_t size)
    {
        if (!GOSFactory::instance())
            return;
        installMemoryReserve(size);
        removeMemoryReserve();
    }

    std::unique_ptr<TestPlatformFactory> platform;
    std::new_handler previous = nullptr;
};

TEST_F(GMemoryReserveTest, NothingHappensBeforeThePlatformExists)
{
    ASSERT_EQ(GOSFactory::instance(), nullptr);
    installMemoryReserve(1024);
    EXPECT_EQ(memoryReserveInstalled(), 0);
    EXPECT_EQ(memoryReserveHeld(), 0);
    EXPECT_EQ(std::get_new_handler(), &sentinelHandler);
}

TEST_F(GMemoryReserveTest, InstallTwiceRemoveOnceRestoresTheFirstHandler)
{
    platform = std::make_unique<TestPlatformFactory>();
    installMemoryReserve(1024);
    EXPECT_EQ(memoryReserveInstalled(), 1);
    EXPECT_NE(std::get_new_handler(), &sentinelHandler);
    installMemoryReserve(2048);
    EXPECT_EQ(memoryReserveSize(), 2048u);
    installMemoryReserve(0); // keeps the size, takes a new block
    EXPECT_EQ(memoryReserveSize(), 2048u);
    EXPECT_EQ(memoryReserveHeld(), 1);

    removeMemoryReserve();
    EXPECT_EQ(std::get_new_handler(), &sentinelHandler);
    EXPECT_EQ(memoryReserveInstalled(), 0);
    EXPECT_EQ(memoryReserveHeld(), 0);
    removeMemoryReserve(); // a second remove is harmless
    EXPECT_EQ(std::get_new_handler(), &sentinelHandler);
}

TEST_F(GMemoryReserveTest, RemoveWithoutInstallChangesNothing)
{
    removeMemoryReserve();
    EXPECT_EQ(std::get_new_handler(), &sentinelHandler);
}

TEST_F(GMemoryReserveTest, FailedAllocationDrawsTheReserveAndSucceeds)
{
    platform = std::make_unique<TestPlatformFactory>();
    GDriverServerHook::install(&generousServer);
    installMemoryReserve(1024);

    failAllocations(1);
    keep = new std::uint8_t[64];
    ASSERT_NE(keep, nullptr);
    delete[] keep;
    EXPECT_EQ(releases.load(), 1);
    EXPECT_EQ(shutdowns.load(), 0);
    EXPECT_EQ(memoryReserveHeld(), 1); // taken again after the server released
}

TEST_F(GMemoryReserveTest, ExhaustionDrawsTheReserveThenEndsWith101)
{
    platform = std::make_unique<TestPlatformFactory>();
    GDriverServerHook::install(&generousServer);
    installMemoryReserve(1024);
    // The reserve is given back and the server releases, but memory stays
    // exhausted: taking the reserve again fails and finds no block.
    EXPECT_EXIT(
        {
            failAllocations(-1);
            keep = new std::uint8_t[64];
        },
        ::testing::KilledBySignal(SIGABRT),
        "server released memory\n.*\\(Error id = 101\\).*id=101 severity=2 source=newhndlr line=448\n"
        "server shutdown begun\n$");
}

TEST_F(GMemoryReserveTest, ServerThatReleasesNothingEndsWith101)
{
    platform = std::make_unique<TestPlatformFactory>();
    GDriverServerHook::install(&emptyServer);
    installMemoryReserve(1024);
    EXPECT_EXIT(
        {
            failAllocations(1);
            keep = new std::uint8_t[64];
        },
        ::testing::KilledBySignal(SIGABRT),
        "server shutdown begun\n.*id=101 severity=2 source=gbnewhnd line=148\nserver shutdown begun\n$");
}

TEST_F(GMemoryReserveTest, NoServerEndsWith101)
{
    platform = std::make_unique<TestPlatformFactory>();
    installMemoryReserve(1024);
    EXPECT_EXIT(
        {
            failAllocations(1);
            keep = new std::uint8_t[64];
        },
        ::testing::KilledBySignal(SIGABRT), "id=101 severity=2 source=gbnewhnd line=148\n$");
}

} // namespace
