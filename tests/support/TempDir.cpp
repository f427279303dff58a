#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ftw.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace drvtest {
namespace {

namespace fs = std::filesystem;

enum class Scope { test, suite, program };

struct Managed {
    std::string path;
    Scope scope;
};

// Never destroyed: the exit hook, registered before their first use, runs
// after static objects made later are gone.
std::mutex& registryMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

std::vector<Managed>& registry()
{
    static auto* managed = new std::vector<Managed>;
    return *managed;
}

// The folders alive in this process, in a table a signal handler reads
// without locks: a run ended by Ctrl-C, a kill or an abort (a sanitizer's
// report) still takes its folders with it. Only the process that made a
// folder removes it: a death test's child shares the table, not the folders.
struct LiveFolder {
    std::atomic<char*> path{nullptr};
    std::atomic<pid_t> owner{0};
};
constexpr std::size_t liveCapacity = 1024;
LiveFolder liveFolders[liveCapacity];
constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

int unlinkEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void removeLiveAndEnd(int signal)
{
    const pid_t self = ::getpid();
    for (LiveFolder& f : liveFolders)
        if (char* path = f.path.load(); path && f.owner.load() == self)
            ::nftw(path, unlinkEntry, 16, FTW_DEPTH | FTW_PHYS);
    // The handler was reset: the signal ends the process as it would have.
    ::raise(signal);
}

// Catches the fatal signals a program leaves at their default.
void installSignalCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : fatalSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO) != 0)
                continue;
            struct sigaction cleanup {};
            cleanup.sa_handler = removeLiveAndEnd;
            cleanup.sa_flags = SA_RESETHAND;
            sigemptyset(&cleanup.sa_mask);
            ::sigaction(signal, &cleanup, nullptr);
        }
    });
}

// Threads that note and forget folders at once take turns: one must not free
// a path another is still comparing. The signal handler only reads.
std::mutex& liveMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

void noteLive(const std::string& path)
{
    installSignalCleanup();
    char* copy = ::strdup(path.c_str());
    const std::lock_guard<std::mutex> hold(liveMutex());
    for (int round = 0; round < 2; ++round) {
        for (LiveFolder& f : liveFolders) {
            char* none = nullptr;
            if (f.path.compare_exchange_strong(none, copy)) {
                f.owner.store(::getpid());
                return;
            }
        }
        // Full: folders their makers removed themselves free their places.
        for (LiveFolder& f : liveFolders)
            if (char* held = f.path.load(); held && f.owner.load() == ::getpid() && ::access(held, F_OK) != 0 &&
                                            f.path.compare_exchange_strong(held, nullptr))
                std::free(held);
    }
    std::free(copy); // the folder still goes at its scope's end
}

void noteGone(const std::string& path)
{
    const std::lock_guard<std::mutex> hold(liveMutex());
    for (LiveFolder& f : liveFolders) {
        char* held = f.path.load();
        if (held && f.owner.load() == ::getpid() && path == held && f.path.compare_exchange_strong(held, nullptr)) {
            std::free(held);
            return;
        }
    }
}

void removeQuietly(const std::string& path)
{
    noteGone(path);
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string childMarker(pid_t parent)
{
    return "-child" + std::to_string(parent) + "-";
}

// Folders that death-test children of this process left behind.
void sweepChildLeftovers() noexcept
{
    try {
        std::error_code ec;
        const fs::path dir = fs::temp_directory_path(ec);
        if (ec)
            return;
        const std::string marker = childMarker(::getpid());
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("drvtest-", 0) == 0 && name.find(marker) != std::string::npos)
                found.push_back(entry.path());
        }
        for (const fs::path& p : found)
            fs::remove_all(p, ec);
    } catch (...) {
        // Cleaning up must never end the run.
    }
}

// Removes the managed folders of scopes that have ended.
void removeManaged(bool all, Scope scope)
{
    std::vector<std::string> doomed;
    {
        std::lock_guard guard(registryMutex());
        auto& managed = registry();
        for (auto it = managed.begin(); it != managed.end();) {
            if (all || it->scope == scope) {
                doomed.push_back(it->path);
                it = managed.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::string& path : doomed)
        removeQuietly(path);
}

void atProgramExit() noexcept
{
    try {
        removeManaged(true, Scope::program);
    } catch (...) {
    }
    sweepChildLeftovers();
}

// Registered while the library loads: a parent whose death-test children
// left folders removes them at exit, even when it never made one itself.
[[maybe_unused]] const int exitHookInstalled = std::atexit(&atProgramExit);

class TempDirSweeper : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        removeManaged(false, Scope::test);
        sweepChildLeftovers();
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { removeManaged(false, Scope::suite); }
};

void installSweeper()
{
    static std::once_flag once;
    std::call_once(once, [] { ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirSweeper); });
}

Scope currentScope()
{
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    if (unit->current_test_info())
        return Scope::test;
    if (unit->current_test_suite())
        return Scope::suite;
    return Scope::program;
}

} // namespace

std::string makeUnmanagedTempDir(const std::string& tag)
{
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec);
    if (ec)
        return {};
    std::string name = "drvtest-" + tag;
    if (::testing::internal::InDeathTestChild())
        name += childMarker(::getppid()) + "XXXXXX";
    else
        name += "-XXXXXX";
    std::string templ = (dir / name).string();
    if (!::mkdtemp(templ.data()))
        return {};
    noteLive(templ);
    return templ;
}

std::string makeTempDir(const std::string& tag)
{
    std::string path = makeUnmanagedTempDir(tag);
    if (path.empty() || ::testing::internal::InDeathTestChild())
        return path; // the parent removes a child's folders
    installSweeper();
    std::lock_guard guard(registryMutex());
    registry().push_back({path, currentScope()});
    return path;
}

TempDir::TempDir(const std::string& tag) : path_(makeUnmanagedTempDir(tag)) {}

TempDir::~TempDir()
{
    if (!path_.empty())
        removeQuietly(path_);
}

} // namespace drvtest
