#include "StateStore.h"

#include "QvStateDirectory.h"
#include "winshim/control.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace winshim {
namespace {

std::mutex& dirMutex()
{
    static std::mutex m;
    return m;
}

std::string& dirOverride()
{
    static std::string s;
    return s;
}

std::recursive_mutex& lockMutex()
{
    static std::recursive_mutex m;
    return m;
}

thread_local int lockDepth = 0;
// Guarded by lockMutex. The lock file stays open between outermost locks:
// opening it (and checking its folder) was most of a short lock's cost.
int lockFd = -1;
bool lockTaken = false;
std::string lockDir;  ///< the state folder lockFd was opened in
std::string askedDir; ///< the state folder of the lock being taken
pid_t lockPid = 0;    ///< a child must not share its parent's open lock
std::uint64_t generation = 0;

void closeLockFile()
{
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = -1;
}

// The open lock file of the current state folder, or -1.
int openLockFile()
{
    stateDirInto(askedDir);
    const pid_t pid = ::getpid();
    if (lockFd >= 0 && askedDir == lockDir && pid == lockPid) {
        // A lock file removed with its folder would exclude no one.
        struct stat st {};
        if (::fstat(lockFd, &st) == 0 && st.st_nlink > 0)
            return lockFd;
    }
    closeLockFile();
    lockDir = askedDir;
    lockPid = pid;
    if (!makeDirectories(lockDir))
        return lockFd;
    const std::string path = lockDir + "/.lock";
    // Made as any file is: a folder its group shares lets the group lock it.
    lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kStateFileMode);
    // A read-only state folder is locked through its lock file opened for
    // reading (flock needs no write): its readers still exclude a writer
    // that reaches the same folder another way, and they change nothing.
    if (lockFd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    return lockFd;
}

std::mutex& failureMutex()
{
    static std::mutex m;
    return m;
}

std::vector<StateWriteFailure>& failures()
{
    static std::vector<StateWriteFailure> list;
    return list;
}

thread_local int trialDepth = 0;

} // namespace

std::string fileKind(mode_t mode)
{
    return S_ISLNK(mode)    ? "a symbolic link"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISSOCK(mode) ? "a socket"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                            : "not a regular file";
}

namespace {

std::string tooLarge(std::size_t limit)
{
    return limit % (1u << 20) == 0 ? "larger than " + std::to_string(limit >> 20) + " MB"
                                   : "larger than " + std::to_string(limit) + " bytes";
}

} // namespace

StateWriteTrial::StateWriteTrial()
{
    ++trialDepth;
}

StateWriteTrial::~StateWriteTrial()
{
    --trialDepth;
}

void noteStateWriteFailure(const std::string& path, int error)
{
    if (trialDepth > 0)
        return;
    std::lock_guard<std::mutex> g(failureMutex());
    for (const StateWriteFailure& f : failures())
        if (f.path == path)
            return;
    failures().push_back({path, error});
}

std::vector<StateWriteFailure> takeStateWriteFailures()
{
    std::lock_guard<std::mutex> g(failureMutex());
    std::vector<StateWriteFailure> taken;
    taken.swap(failures());
    return taken;
}

void setStateDir(const std::string& path)
{
    std::lock_guard<std::mutex> g(dirMutex());
    dirOverride() = path;
}

std::string stateDir()
{
    {
        std::lock_guard<std::mutex> g(dirMutex());
        if (!dirOverride().empty())
            return dirOverride();
    }
    return qvstate::defaultStateDirectory();
}

void stateDirInto(std::string& out)
{
    {
        std::lock_guard<std::mutex> g(dirMutex());
        if (!dirOverride().empty()) {
            out.assign(dirOverride());
            return;
        }
    }
    out = qvstate::defaultStateDirectory();
}

void statePathInto(std::string& out, std::string_view relative)
{
    stateDirInto(out);
    out += '/';
    out += relative;
}

std::string statePath(std::string_view relative)
{
    std::string path;
    statePathInto(path, relative);
    return path;
}

bool makeDirectories(const std::string& path)
{
    // Asked at every outermost state lock, where the folder nearly always
    // exists: one stat instead of the library's walk of the path.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    std::error_code made;
    std::filesystem::create_directories(path, made);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return true;
    // The system's reason, for the message that names the folder.
    errno = made ? made.value() : ENOTDIR;
    return false;
}

StateLock::StateLock()
{
    lockMutex().lock();
    if (lockDepth++ == 0) {
        lockTaken = false;
        if (openLockFile() >= 0) {
            int r;
            while ((r = ::flock(lockFd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            std::uint64_t stored = 0;
            if (r != 0) {
                closeLockFile();
            } else {
                lockTaken = true;
                generation = ::pread(lockFd, &stored, sizeof stored, 0) == static_cast<ssize_t>(sizeof stored)
                                 ? stored
                                 : 0;
            }
        }
    }
    held_ = lockTaken;
}

StateLock::~StateLock()
{
    if (--lockDepth == 0 && lockTaken) {
        ::flock(lockFd, LOCK_UN);
        lockTaken = false;
    }
    lockMutex().unlock();
}

std::uint64_t stateGeneration()
{
    return generation;
}

void noteStateChange()
{
    if (lockDepth == 0 || !lockTaken)
        return;
    ++generation;
    static_cast<void>(::pwrite(lockFd, &generation, sizeof generation, 0));
}

FileStamp stampOf(const std::string& path)
{
    struct stat st {};
    FileStamp stamp;
    if (::lstat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

StateFileRead readStateFileChecked(const std::string& path, std::size_t limit)
{
    StateFileRead read;
    // Never opened through a link, and never left waiting for a FIFO's writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0)
            read.refusal = S_ISLNK(st.st_mode) ? fileKind(st.st_mode) : std::strerror(error);
        return read;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
        read.refusal = !S_ISREG(st.st_mode) ? fileKind(st.st_mode) : tooLarge(limit);
        ::close(fd);
        return read;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > limit) {
            read.refusal = n < 0 ? std::strerror(errno) : tooLarge(limit);
            ::close(fd);
            return read;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    read.bytes = std::move(bytes);
    return read;
}

std::optional<std::string> readStateFile(const std::string& path, std::size_t limit)
{
    return readStateFileChecked(path, limit).bytes;
}

std::string damagedName(const std::string& path, const std::string* same)
{
    for (int n = 0; n < 100; ++n) {
        const std::string name = path + ".damaged" + (n == 0 ? std::string() : "-" + std::to_string(n));
        if (same)
            if (const auto there = readStateFile(name); there && *there == *same)
                return name;
        if (!stampOf(name).exists)
            return name;
    }
    return {};
}

std::string moveAside(const std::string& path, const FileStamp& stamp, std::string& moved)
{
    if (stampOf(path) != stamp)
        return "it changed since";
    moved = damagedName(path, nullptr);
    if (moved.empty())
        return "no free name beside it";
    if (::rename(path.c_str(), moved.c_str()) != 0) {
        moved.clear();
        return std::strerror(errno);
    }
    noteStateChange();
    return {};
}

bool holdsBytes(const std::string& path, std::string_view bytes)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != bytes.size())
        return false;
    const std::optional<std::string> there = readStateFile(path, bytes.size());
    return there && *there == bytes;
}

bool writeStateFile(const std::string& path, std::string_view bytes, RecordFailure record)
{
    static std::atomic<unsigned> serial{0};
    // A run that changes nothing writes nothing, so it works on a read-only
    // state folder; and with nothing written no other process's change is
    // lost, lock or not.
    if (holdsBytes(path, bytes))
        return true;
    const auto failed = [&](int error) {
        if (record == RecordFailure::yes)
            noteStateWriteFailure(path, error);
        errno = error;
        return false;
    };
    // Without the lock file another process could write between our read
    // and this write: refuse rather than lose its change.
    if (lockDepth == 0 || !lockTaken)
        return failed(ENOLCK);
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && !makeDirectories(path.substr(0, slash)))
        return failed(errno);
    const std::string temp =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kStateFileMode);
    if (fd < 0)
        return failed(errno);
    std::size_t done = 0;
    errno = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    int error = done == bytes.size() ? 0 : errno != 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return failed(error);
    }
    noteStateChange();
    return true;
}

} // namespace winshim
