// The fatal-error reporter: which severities end the process, that the
// driver server is put into shutdown first, and that a fatal error raised
// during that shutdown cannot recurse.

#include "GFatalError.h"
#include "GDriverServerHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

std::atomic<int> shutdowns{0};

void announceShutdown()
{
    ++shutdowns;
    static const char text[] = "server shutdown begun\n";
    static_cast<void>(::write(STDERR_FILENO, text, sizeof text - 1));
}

// A shutdown that meets a failing lock, as a server table lock would.
void failingShutdown()
{
    announceShutdown();
    reportFatalError(2, 301, "drvrsrvr", 1, "");
}

std::int32_t releaseNothing()
{
    return 0;
}

const GDriverServerHook::Calls announcingServer{&releaseNothing, &announceShutdown, nullptr, nullptr, nullptr};
const GDriverServerHook::Calls failingServer{&releaseNothing, &failingShutdown, nullptr, nullptr, nullptr};

class GFatalErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GDriverServerHook::install(&announcingServer);
        shutdowns = 0;
    }
    void TearDown() override { GDriverServerHook::install(nullptr); }
};

TEST_F(GFatalErrorTest, OtherSeveritiesReturnWithoutEffect)
{
    for (std::int32_t severity : {0, 3, -1}) {
        SCOPED_TRACE(severity);
        reportFatalError(severity, 301, "osfactry", 578, "");
    }
    EXPECT_EQ(shutdowns.load(), 0);
}

TEST_F(GFatalErrorTest, SeverityOneEndsAtOnce)
{
    EXPECT_EXIT(
        reportFatalError(1, 501, "drvrsrvr", 300, ""), ::testing::KilledBySignal(SIGABRT),
        "Error id = 501  \\(No error string table, yet\\.\\.\\.\\).*id=501 severity=1 source=drvrsrvr "
        "line=300\n$");
}

TEST_F(GFatalErrorTest, SeverityTwoShutsTheServerDownFirst)
{
    EXPECT_EXIT(reportFatalError(2, 302, "ftdtabse", 12, ""), ::testing::KilledBySignal(SIGABRT),
                "cannot continue.*\\(Error id = 302\\).*id=302 severity=2 source=ftdtabse line=12\n"
                "server shutdown begun\n$");
}

TEST_F(GFatalErrorTest, FatalErrorDuringShutdownEndsWithoutRecursion)
{
    GDriverServerHook::install(&failingServer);
    EXPECT_EXIT(reportFatalError(2, 101, "newhndlr", 448, ""), ::testing::KilledBySignal(SIGABRT),
                "source=newhndlr line=448\nserver shutdown begun\n.*source=drvrsrvr line=1\n$");
}

} // namespace

// A tool ends on its own terms: its end is called with the id after the
// report and the shutdown, and abort follows only when it returns.
void endWithTheId(std::uint16_t id)
{
    ::_exit(id == 101 ? 42 : 43);
}

void endThatReturns(std::uint16_t) {}

TEST_F(GFatalErrorTest, AnInstalledEndTakesThePlaceOfAbort)
{
    setFatalErrorEnd(&endWithTheId);
    EXPECT_EXIT(reportFatalError(2, 101, "gbnewhnd", 148, ""), ::testing::ExitedWithCode(42),
                "id=101 severity=2 source=gbnewhnd line=148\nserver shutdown begun\n$");
    EXPECT_EXIT(reportFatalError(1, 501, "drvrsrvr", 300, ""), ::testing::ExitedWithCode(43), "id=501");
    setFatalErrorEnd(&endThatReturns);
    EXPECT_EXIT(reportFatalError(1, 501, "drvrsrvr", 300, ""), ::testing::KilledBySignal(SIGABRT), "id=501");
    setFatalErrorEnd(nullptr);
}
