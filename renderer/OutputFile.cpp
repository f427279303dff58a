/*
 * Picks where an output's bytes go, then puts them under the final name in one step or drops them.
 * The constructor resolves links and sets target_ and writePath_; when the two are equal the
 * output is in place, and commit() and discard() leave the file system alone. Otherwise the caller
 * creates and fills the part file, closes it and calls commit(). done_ records that either call
 * was made, and without one the destructor discards. write() runs the whole sequence for bytes
 * already in memory.
 */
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

namespace renderer {
namespace {

namespace fs = std::filesystem;

/// The file `path` leads to through symbolic links (a link's target
/// relative to the link's folder); the path itself when it is no link.
fs::path linkTarget(const fs::path& path)
{
    fs::path at = path;
    std::error_code ec;
    // The limit of 40 hops ends a loop of links; the link reached by then is returned as it is.
    for (int hops = 0; hops < 40 && fs::is_symlink(at, ec); ++hops) {
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

/// The process id in a part file's name ".NAME.part-PID-N" of `name`, else 0.
long partOwner(const std::string& entry, const std::string& prefix)
{
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    // With the prefix ".a.prn.part-", the entry ".a.prn.part-812-3" gives 812. The bound on pid
    // stops the sum long before it could overflow, and a longer number then fails the test for
    // '-'.
    long pid = 0;
    std::size_t i = prefix.size();
    for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (entry[i] - '0');
    if (i == prefix.size() || i + 1 >= entry.size() || entry[i] != '-')
        return 0;
    for (std::size_t j = i + 1; j < entry.size(); ++j)
        if (entry[j] < '0' || entry[j] > '9')
            return 0;
    return pid;
}

/// Removes the part files of `target` that runs whose process is gone left.
void sweepParts(const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".part-";
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = partOwner(it->path().filename().string(), prefix);
        // This process's own part files are left alone, since another OutputFile here may still be
        // writing one.
        if (pid > 0 && pid != ::getpid() && toolrun::processGone(pid)) {
            std::error_code removed;
            fs::remove(it->path(), removed);
        }
    }
}

// Keeps part names apart when one process writes the same target more than once, from several
// threads too.
std::atomic<unsigned> partCounter{0};

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    if (path == "-") {
        target_ = writePath_ = "/dev/stdout";
        return;
    }
    const fs::path target = linkTarget(path);
    target_ = target.string();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        writePath_ = target_; // a device or a FIFO takes the bytes as they come
        return;
    }
    sweepParts(target);
    // The part file sits in the target's folder because rename() cannot cross file systems.
    // Process 812 writing /tmp/a.prn first gets /tmp/.a.prn.part-812-1.
    writePath_ = (target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(::getpid()) +
                                          "-" + std::to_string(++partCounter)))
                     .string();
    watchSlot_ = toolrun::watchFile(writePath_);
}

OutputFile::~OutputFile()
{
    if (!done_)
        discard();
}

std::string OutputFile::commit()
{
    done_ = true;
    if (inPlace())
        return {};
    struct stat earlier {};
    // The rename brings the part file's own mode along, so the earlier file's is copied first; a
    // failure here does not stop the commit.
    if (::stat(target_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
        static_cast<void>(::chmod(writePath_.c_str(), earlier.st_mode & 07777));
    std::string why;
    if (::rename(writePath_.c_str(), target_.c_str()) != 0) {
        why = "cannot put the output in place as " + path_ + ": " + std::strerror(errno);
        ::unlink(writePath_.c_str());
    }
    toolrun::forgetFile(watchSlot_);
    watchSlot_ = -1;
    return why;
}

void OutputFile::discard()
{
    done_ = true;
    if (!inPlace())
        ::unlink(writePath_.c_str());
    toolrun::forgetFile(watchSlot_);
    watchSlot_ = -1;
}

std::string OutputFile::write(const std::string& path, std::string_view bytes)
{
    OutputFile out(path);
    // O_EXCL refuses a name that already exists, so a part file is always a new one. In place
    // nothing is created.
    const int flags = out.inPlace() ? O_WRONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    const int fd = ::open(out.writePath().c_str(), flags, 0666);
    if (fd < 0)
        return "cannot create " + path + ": " + std::strerror(errno);
    int error = qvplatform::writeAll(fd, bytes);
    // Some write errors show up only at close, so its result counts too, but an earlier error is
    // the one reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        out.discard();
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return out.commit();
}

} // namespace renderer
