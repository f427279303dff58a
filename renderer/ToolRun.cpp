/*
 * Gives one process a private temporary folder and clears it however the run ends. The guard first
 * sweeps folders left by processes that no longer exist, then makes its own, points TMPDIR at it
 * and installs the signal, fatal-error and terminate hooks. Those hooks share
 * removeWatchedAndFolder, which works only from the fixed global buffers, so the folder's path
 * must be copied there before an interrupt can clear it. Output files being written join the same
 * cleaning through watchFile and leave it through forgetFile.
 */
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

constexpr int watchSlots = 8;
// `used` claims the slot, `set` says that its path is complete. The handlers look at `set` alone,
// so a path still being copied is not unlinked.
struct WatchedFile {
    std::atomic<bool> used{false};
    std::atomic<bool> set{false};
    char path[pathRoom];
};
WatchedFile watched[watchSlots];

void say(const char* text)
{
    // write may take only part of the text, so the rest is sent again; an error gives up silently.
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
    // With flag 0 this removes a plain file or a symbolic link itself, while a folder makes it
    // fail and go on below. The depth limit bounds the stack, as each level holds a 4 KiB buffer.
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > 16)
        return;
    // A folder: emptied, read again when removing while reading skipped some.
    for (int pass = 0; pass < 3; ++pass) {
        const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0)
            return;
        alignas(8) char buffer[4096];
        long n = 0;
        // The raw system call fills the stack buffer, where opendir would allocate. Records vary
        // in size, so `length` leads to the next one.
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
        // Only ENOTEMPTY is worth another pass; other errors would come back unchanged.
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

// SIGINT, number 2, ends with 130. _exit runs no destructors or atexit functions, which must not
// run inside a handler.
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
        // Rethrowing is the way to learn the type of the pending exception; all but bad_alloc go
        // on to the abort.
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

/// The process id a run folder's name carries ("qv-TOOL-PID-XXXXXX"), else 0.
long folderOwner(std::string_view name)
{
    for (const std::string_view tool : {"qv-qvjob-", "qv-uisheet-"}) {
        if (!name.starts_with(tool))
            continue;
        name.remove_prefix(tool.size());
        long pid = 0;
        std::size_t i = 0;
        // The bound stops at nine digits, so the id fits a 32-bit pid_t. "qv-qvjob-1234-ab12cd"
        // gives 1234; a tenth digit is not '-', so it gives 0.
        for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i)
            pid = pid * 10 + (name[i] - '0');
        return i > 0 && i < name.size() && name[i] == '-' ? pid : 0;
    }
    return 0;
}

/// Removes the run folders of runs whose process is gone.
void sweepRunFolders(const std::filesystem::path& temporary)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = folderOwner(it->path().filename().string());
        if (pid > 0 && processGone(pid) && it->is_directory(ec)) {
            // A separate error code keeps a failed removal from ending the loop, which tests `ec`.
            std::error_code removed;
            std::filesystem::remove_all(it->path(), removed);
        }
    }
}

} // namespace

const char* exitCodeHelp()
{
    return "Exit status: 0 done; 1 an act of a sheet script was refused; 123 out of\n"
           "memory; 124 a file or folder could not be read or written (the message names\n"
           "it and the reason); 125 the printer failed (its error code and meaning are\n"
           "printed); 126 a refused job text, sheet script or DEVMODE file; 127 a bad\n"
           "command line; 129, 130, 143 ended by SIGHUP, SIGINT, SIGTERM (the run's\n"
           "temporary files and unfinished outputs removed).\n";
}

bool processGone(long pid)
{
    // Signal 0 sends nothing and only tests existence. Another user's live process fails with
    // EPERM, so it does not count as gone. Zero and negative ids address process groups and are
    // refused.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

RunGuard::RunGuard(const char* tool)
{
    std::strncpy(toolName, tool, sizeof toolName - 1);
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (!ec) {
        sweepRunFolders(temporary);
        std::string pattern =
            (temporary / ("qv-" + std::string(tool) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        // mkdtemp fills in the X's within `pattern` and makes the folder. A path too long for the
        // handlers' buffer is not made at all, since they could not remove it.
        if (pattern.size() < pathRoom && ::mkdtemp(pattern.data())) {
            folder_ = pattern;
            std::memcpy(runFolder, folder_.c_str(), folder_.size() + 1);
        }
    }
    if (!folder_.empty()) {
        // Every temporary file of the run (spooled pages, a private state
        // folder) goes into the run's own folder.
        if (const char* previous = std::getenv("TMPDIR")) {
            hadTmp_ = true;
            previousTmp_ = previous;
        }
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Blocking all three during a handler keeps a second signal from starting the cleaning again
    // inside the first.
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, s);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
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
        // Emptied first, so that the hooks no longer walk a folder that remove_all is taking away.
        runFolder[0] = '\0';
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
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
        // The exchange lets one caller win a free slot; the others try the next.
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
    // `set` falls before `used`: otherwise a new owner could copy its path into a slot the
    // handlers still act on.
    watched[slot].set.store(false);
    watched[slot].used.store(false);
}

} // namespace toolrun
