#include "OutputFile.h"

#include "FileWrite.h"
#include "ToolRun.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolrun {
namespace {

namespace fs = std::filesystem;

/// Whether `entry` is a part file's name of the output whose part files
/// start with `prefix` (".NAME.part-PID-N").
bool isPart(const std::string& entry, const std::string& prefix)
{
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::size_t i = prefix.size();
    const std::size_t pidStart = i;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9')
        ++i;
    if (i == pidStart || i + 1 >= entry.size() || entry[i] != '-')
        return false;
    for (std::size_t j = i + 1; j < entry.size(); ++j)
        if (entry[j] < '0' || entry[j] > '9')
            return false;
    return true;
}

/// Removes the part files of `target` that no run holds any more.
void sweepParts(const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".part-";
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (isPart(it->path().filename().string(), prefix))
            sweepUnlocked(it->path().string());
}

std::atomic<unsigned> partCounter{0};

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    // The process's own descriptors, by whatever name or link leads to them,
    // are written as they stand: reopening one by its name would start a
    // file over or fail on a pipe.
    fs::path target = path == "-" ? fs::path("/dev/stdout") : fs::path(path);
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (const int fd = qvplatform::namedDescriptor(target); fd >= 0 && ::fcntl(fd, F_GETFD) != -1) {
            target_ = writePath_ = "/dev/fd/" + std::to_string(fd);
            return;
        }
        if (!fs::is_symlink(target, ec))
            break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    target_ = target.string();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        writePath_ = target_; // a device or a FIFO takes the bytes as they come
        return;
    }
    sweepParts(target);
    // A name another run has (a process of the same id in another PID
    // namespace or on another host) is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        writePath_ = (target.parent_path() / ("." + target.filename().string() + ".part-" +
                                              std::to_string(::getpid()) + "-" + std::to_string(++partCounter)))
                         .string();
        const int fd = ::open(writePath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            error_ = "cannot create " + path_ + ": " + std::strerror(errno);
            return;
        }
        if (markInUse(fd, writePath_)) {
            partLock_ = fd;
            watchSlot_ = watchFile(writePath_);
            return;
        }
        ::close(fd); // swept before it was marked
    }
    error_ = "cannot create " + path_ + ": no free name for its part file";
}

OutputFile::~OutputFile()
{
    if (!done_)
        discard();
}

std::string OutputFile::commit(Last last)
{
    done_ = true;
    if (inPlace())
        return {};
    if (last == Last::yes && interruptedBeforeLastOutput()) {
        discard();
        endInterrupted(); // the interrupt ends the run here
        return "cannot put the output in place as " + path_ + ": interrupted";
    }
    std::string why;
    struct stat held {}, there {};
    if (partLock_ < 0 || ::fstat(partLock_, &held) != 0 || held.st_nlink == 0 ||
        ::lstat(writePath_.c_str(), &there) != 0 || held.st_dev != there.st_dev || held.st_ino != there.st_ino) {
        why = "cannot put the output in place as " + path_ +
              ": what was written for it was removed before it was finished (its folder removed, or its part file "
              "taken by another run)";
    } else {
        struct stat earlier {};
        if (::stat(target_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
            static_cast<void>(::fchmod(partLock_, earlier.st_mode & 07777));
        if (::rename(writePath_.c_str(), target_.c_str()) != 0) {
            why = "cannot put the output in place as " + path_ + ": " + std::strerror(errno);
            ::unlink(writePath_.c_str());
        }
    }
    forgetFile(watchSlot_);
    watchSlot_ = -1;
    if (partLock_ >= 0)
        ::close(partLock_);
    partLock_ = -1;
    return why;
}

void OutputFile::discard()
{
    done_ = true;
    if (!inPlace() && partLock_ >= 0)
        ::unlink(writePath_.c_str());
    forgetFile(watchSlot_);
    watchSlot_ = -1;
    if (partLock_ >= 0)
        ::close(partLock_);
    partLock_ = -1;
}

std::string OutputFile::write(const std::string& path, std::string_view bytes, Last last)
{
    OutputFile out(path);
    if (!out.error().empty())
        return out.error();
    int fd = qvplatform::outputDescriptor(out.writePath());
    fd = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0)
                 : out.inPlace() ? ::open(out.writePath().c_str(), O_WRONLY | O_CLOEXEC)
                                 : ::fcntl(out.partLock_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return "cannot create " + path + ": " + std::strerror(errno);
    int error = qvplatform::writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        out.discard();
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return out.commit(last);
}

} // namespace toolrun
