#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

void removeQuietly(const std::string& path)
{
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
