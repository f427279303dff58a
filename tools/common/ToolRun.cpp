#include "ToolRun.h"

#include "GFatalError.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace toolrun {
namespace {

// What the handlers use is kept in fixed room: they may run at any point of
// the run, allocation included.
constexpr std::size_t pathRoom = 4096;
char toolName[32] = "tool";
char runFolder[pathRoom] = "";

// Set once a RunGuard is made: interrupts are then the guard's to handle.
std::atomic<bool> guarded{false};
bool interruptsHeld = false;

constexpr int watchSlots = 8;
struct WatchedFile {
    std::atomic<bool> used{false};
    std::atomic<bool> set{false};
    char path[pathRoom];
};
WatchedFile watched[watchSlots];

void say(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Removes `name` in the folder `parent`, and what it holds, with system
// calls only (safe in a signal handler); folders nest a few levels at most.
void removeTree(int parent, const char* name, int depth)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > 16)
        return;
    // A folder: emptied, read again when removing while reading skipped some.
    for (int pass = 0; pass < 3; ++pass) {
        const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0)
            return;
        alignas(8) char buffer[4096];
        long n = 0;
        while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < n;) {
                struct Entry {
                    std::uint64_t inode;
                    std::int64_t offset;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* e = reinterpret_cast<const Entry*>(buffer + at);
                at += e->length;
                if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0)
                    removeTree(dir, e->name, depth + 1);
            }
        }
        ::close(dir);
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY)
            return;
    }
}

void removeWatchedAndFolder()
{
    for (WatchedFile& w : watched)
        if (w.set.load())
            ::unlink(w.path);
    if (runFolder[0] != '\0')
        removeTree(AT_FDCWD, runFolder, 0);
}

void onSignal(int signal)
{
    removeWatchedAndFolder();
    ::_exit(128 + signal);
}

void onFatalError(std::uint16_t id)
{
    if (id == 101)
        endOutOfMemory();
    removeWatchedAndFolder(); // the abort that follows leaves nothing either
}

void onTerminate()
{
    // An allocation that failed where no one catches it.
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            endOutOfMemory();
        } catch (...) {
        }
    }
    removeWatchedAndFolder();
    std::abort();
}

/// Whether `name` is a run folder's ("qv-TOOL-PID-XXXXXX").
bool isRunFolder(std::string_view name)
{
    for (const std::string_view tool : {"qv-qvjob-", "qv-uisheet-"}) {
        if (!name.starts_with(tool))
            continue;
        name.remove_prefix(tool.size());
        std::size_t i = 0;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9')
            ++i;
        return i > 0 && i + 7 == name.size() && name[i] == '-';
    }
    return false;
}

/// Removes the run folders no run holds.
void sweepRunFolders(const std::filesystem::path& temporary)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec))
        if (isRunFolder(it->path().filename().string()))
            sweepUnlocked(it->path().string());
}

sigset_t interruptSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, s);
    return set;
}

/// The run's folder in `temporary`, made and marked in use; its lock in `lock`.
std::string makeRunFolder(const std::string& temporary, const char* tool, int& lock, std::string& why)
{
    const std::string pattern = temporary + "/qv-" + tool + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (pattern.size() >= pathRoom) {
        why = "its name is too long";
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = pattern;
        if (!::mkdtemp(folder.data())) {
            why = std::strerror(errno);
            return {};
        }
        lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock >= 0 && markInUse(lock, folder))
            return folder;
        why = lock < 0 ? std::strerror(errno) : "another run removed it as it was made";
        if (lock >= 0)
            ::close(lock);
        lock = -1;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return {};
}

} // namespace

std::string exitCodeHelp()
{
    std::string help = "Exit status:\n";
    for (const EndingCode& e : endings)
        help += "  " + std::to_string(e.code) + " " + e.meaning + "\n";
    return help + "  129, 130, 143 ended by SIGHUP, SIGINT, SIGTERM (the run's temporary files and\n"
                  "      unfinished outputs removed)\n";
}

bool markInUse(int fd, const std::string& path)
{
    // Where a disk keeps no locks nothing there is swept either: the run
    // goes on unmarked.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A sweep that took the lock first removed what it locked.
    struct stat held {}, there {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

void sweepUnlocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {}, there {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 &&
        held.st_dev == there.st_dev && held.st_ino == there.st_ino &&
        (S_ISDIR(held.st_mode) || S_ISREG(held.st_mode))) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ::close(fd);
}

bool interruptedBeforeLastOutput()
{
    if (!guarded.load() || interruptsHeld)
        return false;
    const sigset_t set = interruptSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    interruptsHeld = true;
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&pending, s))
            return true;
    return false;
}

void endInterrupted()
{
    if (!interruptsHeld)
        return;
    interruptsHeld = false;
    const sigset_t set = interruptSignals();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

RunGuard::RunGuard(const char* tool)
{
    std::strncpy(toolName, tool, sizeof toolName - 1);
    // An unset or empty TMPDIR means the platform's own folder.
    const char* given = std::getenv("TMPDIR");
    const std::string temporary = given && *given ? given : "/tmp";
    sweepRunFolders(temporary);
    std::string why;
    folder_ = makeRunFolder(temporary, tool, lock_, why);
    if (folder_.empty()) {
        error_ = "cannot make a folder for the run's temporary files in " + temporary +
                 (given && *given ? " ($TMPDIR)" : "") + ": " + why;
    } else {
        std::memcpy(runFolder, folder_.c_str(), folder_.size() + 1);
        // Every temporary file of the run (spooled pages, a private state
        // folder) goes into the run's own folder.
        if (given) {
            hadTmp_ = true;
            previousTmp_ = given;
        }
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    action.sa_mask = interruptSignals();
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    // Past a file-size limit a write fails (EFBIG) and is said, with what
    // was begun removed, rather than the process killed mid-write.
    ::signal(SIGXFSZ, SIG_IGN);
    guarded.store(true);
    setFatalErrorEnd(&onFatalError);
    std::set_terminate(&onTerminate);
}

RunGuard::~RunGuard()
{
    if (!folder_.empty()) {
        if (hadTmp_)
            ::setenv("TMPDIR", previousTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        runFolder[0] = '\0';
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    if (lock_ >= 0)
        ::close(lock_);
}

void endOutOfMemory()
{
    say(toolName);
    say(": out of memory: the run stopped; what it had begun writing is removed and files written before are "
        "as they were\n");
    removeWatchedAndFolder();
    ::_exit(exitOutOfMemory);
}

int watchFile(const std::string& path)
{
    if (path.size() >= pathRoom)
        return -1;
    for (int i = 0; i < watchSlots; ++i) {
        bool expected = false;
        if (!watched[i].used.compare_exchange_strong(expected, true))
            continue;
        std::memcpy(watched[i].path, path.c_str(), path.size() + 1);
        watched[i].set.store(true);
        return i;
    }
    return -1;
}

void forgetFile(int slot)
{
    if (slot < 0 || slot >= watchSlots)
        return;
    watched[slot].set.store(false);
    watched[slot].used.store(false);
}

} // namespace toolrun
