#include "WinshimFixture.h"

#include "QvStateDirectory.h"
#include "winshim/control.h"
#include "winshim/kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using winshimtest::WinshimTest;

TEST(MulDiv, MatchesTheOriginalRounding)
{
    // The exact quotient is rounded to the nearest whole number, halves away from zero: 7 * -1 / 2
    // is -3.5 and gives -4, while 4 / 3 gives 1 and 5 / 3 gives 2. The product is taken in 64
    // bits. A zero divisor or a result outside INT gives -1, which is also an ordinary result, as
    // the second row shows.
    struct Case {
        const char* edge;
        INT a, b, c, expected;
    } cases[] = {
        {"half rounds up", 1, 1, 2, 1},
        {"half rounds away from zero below zero", -1, 1, 2, -1},
        {"negative divisor half", 1, 1, -2, -1},
        {"both negative", -7, -1, 2, 4},
        {"minus three and a half", 7, -1, 2, -4},
        {"below half rounds down", 4, 1, 3, 1},
        {"above half rounds up", 5, 1, 3, 2},
        {"dots to micrometres", 1200, 25400, 600, 50800},
        {"product needs 64 bits", INT_MAX, 2, 2, INT_MAX},
        {"result over INT_MAX", INT_MAX, 2, 1, -1},
        {"INT_MIN itself fits", INT_MIN, 1, 1, INT_MIN},
        {"minus INT_MIN overflows", INT_MIN, -1, 1, -1},
        {"divisor 0", 600, 25400, 0, -1},
        {"zero product", 0, 5, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(Semaphore, KeepsItsMaximum)
{
    HANDLE s = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    ASSERT_NE(s, nullptr);
    // A value no count can have, so it shows below that the refused release did not write to it.
    LONG previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous)); // already at the maximum
    EXPECT_EQ(GetLastError(), 298u);
    EXPECT_EQ(previous, -1);
    // Takes the single unit, so the infinite wait returns at once and the next one, with no time
    // allowed, runs out.
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    // The count before the release is reported, not the one after it.
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_TRUE(CloseHandle(s));
    // The second close finds no object and reports 6, the same code a wait on a closed handle
    // leaves in the next test group.
    EXPECT_FALSE(CloseHandle(s));
    EXPECT_EQ(GetLastError(), 6u);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);

    // An initial count above the maximum is refused with 87 and no handle.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 2, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
}

TEST(Semaphore, ReleaseFromAnotherThreadWakesTheWaiter)
{
    HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    std::thread t([s] { ReleaseSemaphore(s, 1, nullptr); });
    // Either order works: a release that comes before the wait stays in the count.
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    // Joined before the close, so the thread has finished with the handle.
    t.join();
    CloseHandle(s);
}

TEST(Handles, AClosedHandleNeverComesBack)
{
    // Objects of one size: an address-based table hands the freed address
    // straight back to the next object.
    std::vector<HANDLE> seen;
    // Each semaphore is closed before the next is made, which gives a reused address its best
    // chance to appear. The new handle is compared with all earlier ones.
    for (int i = 0; i < 64; ++i) {
        HANDLE s = CreateSemaphoreW(nullptr, 1, 1, nullptr);
        ASSERT_NE(s, nullptr);
        for (HANDLE old : seen)
            ASSERT_NE(s, old) << i;
        seen.push_back(s);
        ASSERT_TRUE(CloseHandle(s));
    }
    // The first handle must still be unknown after 63 later ones were made.
    EXPECT_EQ(WaitForSingleObject(seen.front(), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), 6u);
}

TEST(Handles, CloseWhileAnotherThreadWaitsFreesNothingUnderIt)
{
    // Delays of 0, 1 and 2 ms take turns, so the close can land before, at the start of or during
    // the 30 ms wait. The count is 0 and nothing releases it, so the waiter can never get the
    // semaphore.
    for (int round = 0; round < 20; ++round) {
        HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
        // Timed out, or the handle was already gone: never a freed object.
        std::thread waiter([s] { EXPECT_NE(WaitForSingleObject(s, 30), WAIT_OBJECT_0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
        EXPECT_TRUE(CloseHandle(s));
        waiter.join();
    }
}

class NamedSemaphore : public WinshimTest {
protected:
    // Runs `body` in a child process on the same state; its exit status.
    template <class Body>
    int inChild(Body body)
    {
        // The child leaves through _exit, so it does not go on with the parent's tests or run its
        // exit handlers. Its findings travel only in the exit status, so bodies return 0 or a
        // failure number instead of using test assertions.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body());
        int status = -1;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, which no body returns, so it cannot pass for
        // success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::u16string name = u"QvTest\\lock one";
};

TEST_F(NamedSemaphore, OneNameIsOneSemaphoreInTheProcess)
{
    HANDLE a = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
    ASSERT_NE(a, nullptr);
    // A newly made semaphore leaves 0, while one that already existed leaves 183. This is how a
    // caller tells the two apart, as both return a handle.
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE b = CreateSemaphoreW(nullptr, 0, 5, name.c_str()); // count and maximum are the first creator's
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), 183u);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    // The unit taken through a is missing for b as well, so the handles share one count, and it is
    // not the 0 of 5 that b asked for.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    bool got = false;
    std::thread other([&] { got = WaitForSingleObject(b, 2000) == WAIT_OBJECT_0; });
    // Gives the thread time to be waiting already, so that the release has to wake it. The result
    // is the same if it starts late.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ReleaseSemaphore(a, 1, nullptr));
    // The join comes before the flag is read, so the two threads do not touch it at the same time.
    other.join();
    EXPECT_TRUE(got);
    EXPECT_FALSE(ReleaseSemaphore(a, 1, nullptr)); // b holds the one unit
    EXPECT_EQ(GetLastError(), 298u);
    // The unit was taken through b by a thread that has ended, and this thread may return it: the
    // handle holds the unit, not the thread.
    EXPECT_TRUE(ReleaseSemaphore(b, 1, nullptr));
    CloseHandle(a);
    CloseHandle(b);

    HANDLE other2 = CreateSemaphoreW(nullptr, 1, 1, u"QvTest other");
    EXPECT_EQ(GetLastError(), 0u); // another name, another semaphore
    // The unit is free at once, so nothing was shared with the semaphore used above.
    EXPECT_EQ(WaitForSingleObject(other2, 0), WAIT_OBJECT_0);
    CloseHandle(other2);
}

TEST_F(NamedSemaphore, ExcludesOtherProcessesAndComesBackWhenOneDies)
{
    HANDLE a = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
    ASSERT_NE(a, nullptr);
    // The parent holds the only unit while the first child tries, so that child must see the name
    // as existing and then time out.
    ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(inChild([&] {
                  HANDLE c = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
                  // The error code is read before the wait, which could replace it.
                  return c && GetLastError() == 183u && WaitForSingleObject(c, 20) == WAIT_TIMEOUT ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(ReleaseSemaphore(a, 1, nullptr));
    // The child takes the unit and ends without giving it back.
    EXPECT_EQ(inChild([&] {
                  HANDLE c = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
                  return c && WaitForSingleObject(c, 0) == WAIT_OBJECT_0 ? 0 : 1;
              }),
              0);
    // No time is allowed, so the unit must already be back when the ended child has been
    // collected.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    CloseHandle(a);
}

TEST_F(NamedSemaphore, UnitsGivenBackAndTakenAgainStillExclude)
{
    HANDLE s = CreateSemaphoreW(nullptr, 2, 2, u"QvTest two");
    ASSERT_NE(s, nullptr);
    // Repeated because a release must leave nothing behind: a unit that stayed taken would fail
    // the next round's waits.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
        ASSERT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
        EXPECT_EQ(inChild([&] {
                      HANDLE c = CreateSemaphoreW(nullptr, 2, 2, u"QvTest two");
                      return c && WaitForSingleObject(c, 0) == WAIT_TIMEOUT ? 0 : 1;
                  }),
                  0);
        LONG previous = -1;
        // Both units go back in one call, and the count before it was 0.
        ASSERT_TRUE(ReleaseSemaphore(s, 2, &previous));
        EXPECT_EQ(previous, 0);
        // Both units are free again, for another process too.
        EXPECT_EQ(inChild([&] {
                      HANDLE c = CreateSemaphoreW(nullptr, 2, 2, u"QvTest two");
                      return c && WaitForSingleObject(c, 0) == WAIT_OBJECT_0 &&
                                     WaitForSingleObject(c, 0) == WAIT_OBJECT_0
                                 ? 0
                                 : 1;
                  }),
                  0);
    }
    // In each round the last child ended while holding both units, so the rounds after it also
    // relied on their return.
    CloseHandle(s);
}

TEST_F(NamedSemaphore, RefusesWhatItCannotKeep)
{
    // The initial count fits, so it is the maximum of 5000 that is refused, with the same code as
    // a wrong pair of counts.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 5000, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    std::filesystem::create_directories(state_.path() + "/kernel");
    // Twenty digits, more than 64 bits can hold. The stream is a temporary, so the file is closed
    // before the semaphore is opened.
    std::ofstream(state_.path() + "/kernel/damaged.sem") << "99999999999999999999";
    HANDLE d = CreateSemaphoreW(nullptr, 1, 1, u"damaged"); // nobody holds it: made anew
    ASSERT_NE(d, nullptr);
    // One unit and no more: the counts come from this call and not from the damaged text.
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_TIMEOUT);
    CloseHandle(d);
}

// What stands where a semaphore's file belongs (a FIFO, a link, a folder)
// is moved aside, said, and the file made again: it is never waited on.
TEST_F(NamedSemaphore, AnotherFileInItsPlaceIsMovedAsideAndTheFileMadeAgain)
{
    const struct {
        const char* what;
        const char16_t* name;
        // A plain function pointer is enough, since the lambdas capture nothing. Each puts its
        // kind of object at the path given.
        void (*make)(const std::string&);
    } others[] = {
        {"a FIFO", u"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a symbolic link", u"link", [](const std::string& p) { std::filesystem::create_symlink("elsewhere", p); }},
        {"a folder", u"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        const std::u16string name(other.name);
        // The names are plain ASCII, so copying unit by unit gives the file name, such as
        // kernel/fifo.sem.
        const std::string file = state_.path() + "/kernel/" + std::string(name.begin(), name.end()) + ".sem";
        std::filesystem::create_directories(state_.path() + "/kernel");
        other.make(file);
        // Taken now, because the path will hold a regular file later. The link itself is looked at
        // and not its target, which does not exist.
        const auto type = std::filesystem::symlink_status(file).type();
        ::testing::internal::CaptureStderr();
        ::alarm(60); // waiting on the FIFO ends the test, failed
        HANDLE s = CreateSemaphoreW(nullptr, 1, 1, other.name);
        ::alarm(0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
        CloseHandle(s);
        EXPECT_NE(said.find(file + " is damaged: it is not a semaphore's file (" + other.what + "); it is moved to " +
                            file + ".damaged and the file made again\n"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        // The old object keeps its type under the new name, so it was moved and not copied or
        // followed.
        EXPECT_EQ(std::filesystem::symlink_status(file + ".damaged").type(), type);
    }
}

// On a read-only state folder the lock file and a named semaphore are
// opened for reading: the reader still holds both against a writer that
// reaches the same folder another way, a change that writes nothing new
// is done, and one that would write is refused.
TEST_F(NamedSemaphore, AReadOnlyStateFolderStillLocksAgainstWriters)
{
    // Stored while the folder can be written, so that the child can later set the same value
    // without a change.
    ASSERT_TRUE(winshim::setSystemValue("System", "UserName", "kept"));
    // Made by the parent first, so the semaphore's file exists before the child sees the folder as
    // read-only.
    HANDLE a = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
    ASSERT_NE(a, nullptr);
    // Two pipes set the order: over held the child says it has the unit, over checked the parent
    // says it has tried to take it.
    int held[2], checked[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(checked), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(held[0]);
        ::close(checked[1]);
        const char* folder = state_.path().c_str();
        // The child gets its own mount namespace and makes it private, so the mount stays out of
        // the parent's view. The folder is bound onto itself and then remounted, as the read-only
        // flag takes effect only in the second step. Status 77 means the system did not allow
        // this.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        HANDLE c = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
        if (!c || WaitForSingleObject(c, 2000) != WAIT_OBJECT_0)
            ::_exit(1);
        char byte = 'h';
        // The child keeps the unit until the parent's byte arrives, so the parent's attempt falls
        // within that time. Each later check has its own exit status, which tells where a failure
        // happened.
        if (::write(held[1], &byte, 1) != 1 || ::read(checked[0], &byte, 1) != 1 || !ReleaseSemaphore(c, 1, nullptr))
            ::_exit(2);
        // Taken after the semaphore is given back, to check the state lock by itself on the
        // read-only folder.
        winshim::StateHold hold;
        if (!hold.held())
            ::_exit(3);
        if (!winshim::setSystemValue("System", "UserName", "kept"))
            ::_exit(4);
        ::_exit(winshim::setSystemValue("System", "UserName", "changed") ? 5 : 0);
    }
    ::close(held[1]);
    ::close(checked[0]);
    char byte = 0;
    // The parent has closed its own writing end, so if the child ends early this read returns 0
    // instead of waiting for ever.
    const bool childHeld = ::read(held[0], &byte, 1) == 1;
    if (childHeld) {
        EXPECT_EQ(WaitForSingleObject(a, 50), WAIT_TIMEOUT) << "a reader holds it";
        EXPECT_EQ(::write(checked[1], "c", 1), 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ::close(held[0]);
    ::close(checked[1]);
    // Looked at before the expectations below, which cannot hold when the mount was refused.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private read-only mount here";
    EXPECT_TRUE(childHeld);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The child released the unit before it went on, so it is free again here.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    WCHAR user[32];
    DWORD size = 32;
    ASSERT_TRUE(GetUserNameW(user, &size));
    // Read through the parent's writable view, so a change that had slipped through would show.
    EXPECT_EQ(std::u16string(user), u"kept");
}

TEST_F(WinshimTest, WithoutTheLockFileNothingIsWritten)
{
    ASSERT_TRUE(winshim::setSystemValue("System", "UserName", "before"));
    std::filesystem::remove(state_.path() + "/.lock");
    // The old path is removed first because a folder cannot be made over a file.
    std::filesystem::create_directory(state_.path() + "/.lock"); // cannot be opened as the lock
    EXPECT_FALSE(winshim::setSystemValue("System", "UserName", "after"));
    WCHAR name[32];
    DWORD size = 32;
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"before"); // reading still works
}

TEST(Kernel, LastErrorBelongsToTheThread)
{
    SetLastError(1801);
    // Neither 0 nor 1801, so the check below also shows that the thread ran. Its own code starts
    // at 0, and the 5 it sets must not reach this thread.
    DWORD seen = 99;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(5);
    }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 1801u);
}

TEST(Kernel, CriticalSectionLetsItsOwnerEnterAgain)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner is counted, so two entries need two leaves before another thread can enter. With
    // one leave missing, the join below would hang instead of failing a check.
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    bool entered = false;
    std::thread([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&cs);
}

TEST_F(WinshimTest, SystemValuesComeFromTheState)
{
    // The language used when the state holds no LangID.
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    Sleep(3000);
    // The log holds the milliseconds asked for, one entry for each call.
    EXPECT_EQ(winshim::sleepLog(), std::vector<DWORD>{3000});

    // Values are stored as text; the language is read back from its hexadecimal form.
    ASSERT_TRUE(winshim::setSystemValue("System", "LangID", "0x0411"));
    ASSERT_TRUE(winshim::setSystemValue("System", "UserName", "a-user-name-of-17c"));
    ASSERT_TRUE(winshim::setSystemValue("Time", "Bias", "-60"));
    ASSERT_TRUE(winshim::setSystemValue("Time", "Dst", "1"));
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);

    WCHAR name[17];
    DWORD size = 17;
    EXPECT_FALSE(GetUserNameW(name, &size)); // 18 characters and the NUL
    EXPECT_EQ(GetLastError(), 122u);
    // On failure the size becomes what is needed, 18 characters and the NUL. A buffer of exactly
    // that size then succeeds.
    EXPECT_EQ(size, 19u);
    size = 19;
    WCHAR longer[19];
    EXPECT_TRUE(GetUserNameW(longer, &size));
    EXPECT_EQ(std::u16string_view(longer), u"a-user-name-of-17c");

    _timeb t{};
    _ftime(&t);
    EXPECT_EQ(t.timezone, -60);
    EXPECT_EQ(t.dstflag, 1);
}

TEST_F(WinshimTest, AnsiCodePageLocaleLeavesNumbersAlone)
{
    ASSERT_TRUE(winshim::setSystemValue("System", "AnsiLocale", "C.UTF-8"));
    // Copied into a string, because later setlocale calls may overwrite the text behind the
    // returned pointer.
    const std::string ctypeBefore = std::setlocale(LC_CTYPE, nullptr);
    crt_setlocale(LC_ALL, ".ACP");
    // The request is logged but "C" is applied, since a German decimal comma would change how
    // numbers are printed and parsed.
    crt_setlocale(LC_NUMERIC, "de_DE");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    const auto log = winshim::localeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].category, LC_ALL);
    EXPECT_EQ(log[0].asked, ".ACP");
    EXPECT_EQ(log[0].applied, "C.UTF-8");
    EXPECT_EQ(log[1].applied, "C");
    // The locale belongs to the whole process, so the earlier setting is put back for later tests.
    std::setlocale(LC_CTYPE, ctypeBefore.c_str());
}

TEST(StateDirectory, OneResolverForEveryStandIn)
{
    const char* ctest = std::getenv("QV_STATE_DIR");
    ASSERT_NE(ctest, nullptr) << "CTest sets QV_STATE_DIR so no test can reach the user's state";
    // Copied before the environment is changed, as the pointer from getenv may not survive that.
    const std::string saved = ctest;
    EXPECT_EQ(winshim::stateDir(), saved);
    // QV_STATE_DIR takes precedence, so it has to go before the XDG folder can be seen to count.
    unsetenv("QV_STATE_DIR");
    setenv("XDG_STATE_HOME", "/nowhere/xdg", 1);
    EXPECT_EQ(qvstate::defaultStateDirectory(), "/nowhere/xdg/qv");
    EXPECT_EQ(winshim::stateDir(), "/nowhere/xdg/qv");
    unsetenv("XDG_STATE_HOME");
    // Put back, so later tests in this process use the test folder again.
    setenv("QV_STATE_DIR", saved.c_str(), 1);
}

TEST_F(WinshimTest, ProfilesReadLikeTheOriginal)
{
    {
        // The inner block closes the stream, so the whole file is on disk before the first read.
        std::ofstream ini(state_ / "win.ini");
        ini << "[intl]\nsDecimal = ,\niCountry=49abc\niMeasure=\niDigits=x\niNeg=-5\n"
               "[Other]\nsDecimal=;\n[QVFonts]\nAddPtSizeToName=0\n";
    }
    // The default passed is 7, which no key in the file holds, so a 7 means the default was used.
    // Digits are read up to the first other character, so 49abc gives 49, while x gives 0 and not
    // the default.
    struct IntCase {
        const char* edge;
        const char* section;
        const char* key;
        UINT expected;
    } ints[] = {
        {"section name without case", "Intl", "iCountry", 49},
        {"missing key gives the default", "Intl", "iDate", 7},
        {"empty value gives the default", "intl", "iMeasure", 7},
        {"no digits gives 0", "INTL", "iDigits", 0},
        {"sign kept", "intl", "iNeg", static_cast<UINT>(-5)},
        {"missing section", "Nothing", "iCountry", 7},
        {"key name without case", "qvfonts", "addptsizetoname", 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(GetProfileIntA(c.section, c.key, 7), c.expected);
    }

    char buf[128];
    EXPECT_EQ(GetProfileStringA("Intl", "sDecimal", ".", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, ",");
    // The count leaves out the NUL: a buffer of 5 takes 4 characters and the terminator.
    EXPECT_EQ(GetProfileStringA("Intl", "sThousand", "default text", buf, 5), 4u); // cut to size - 1
    EXPECT_STREQ(buf, "defa");
    // A null key asks for the section's key names, each ended by a NUL, with one more NUL after
    // the last. The one name has 15 characters, so 16 are counted and 17 bytes are compared.
    EXPECT_EQ(GetProfileStringA("QVFonts", nullptr, "", buf, sizeof buf), 16u);
    EXPECT_EQ(std::string(buf, 17), std::string("AddPtSizeToName\0", 17));

    ASSERT_TRUE(WriteProfileStringA("Intl", "sDecimal", "."));
    // The key is found under another case, and the value set under Intl replaces the one in
    // [intl].
    EXPECT_EQ(GetProfileStringA("intl", "SDECIMAL", "", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, ".");
    EXPECT_EQ(GetProfileIntA("Intl", "iCountry", 0), 49u) << "other keys survive the rewrite";
    // A line break in a key or value would split the entry into two lines of the file, so both are
    // refused.
    EXPECT_FALSE(WriteProfileStringA("Intl", "bad\nkey", "x"));
    EXPECT_FALSE(WriteProfileStringA("Intl", "k", "two\nlines"));
}

// win.ini is kept parsed between calls; a file changed behind the stand-in's
// back must still be read again.
TEST_F(WinshimTest, ProfileSeesWinIniChangedOnDisk)
{
    // The stream closes when the lambda returns, so the next read finds the complete text.
    const auto write = [](const std::filesystem::path& path, const char* text) {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    };
    const auto winIni = state_ / "win.ini";
    // The missing file is read on purpose: its absence must not be remembered once the file is
    // made.
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 7u) << "no file yet";
    write(winIni, "[intl]\niMeasure=0\n");
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 0u) << "file made after a read";
    write(winIni, "[intl]\niMeasure=1\niDigits=2\n");
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 1u) << "rewritten in place";
    const auto other = state_ / "win.ini.new";
    // The text has the same length as the one before, so the size alone cannot reveal the
    // replacement.
    write(other, "[intl]\niMeasure=0\niDigits=2\n");
    std::filesystem::rename(other, winIni);
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 0u) << "replaced by another process";
    ASSERT_TRUE(WriteProfileStringA("intl", "iMeasure", "1"));
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 1u) << "own write";
    {
        // The hold spans read, write and read, so the value kept from the first read must not
        // outlive the write.
        winshim::StateHold hold;
        EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 1u);
        ASSERT_TRUE(WriteProfileStringA("intl", "iMeasure", "0"));
        EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 0u) << "own write inside a hold";
    }
    // Written between the two holds, so what was read in the first may not be reused in the
    // second.
    write(winIni, "[intl]\niMeasure=1\niTime=1\n");
    {
        winshim::StateHold hold;
        EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 1u) << "changed between two holds";
    }
    std::filesystem::remove(winIni);
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 7u) << "file removed";
}
