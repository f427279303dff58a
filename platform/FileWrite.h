#pragma once
// Writing a whole buffer to a file descriptor, as the tools' output and
// state files need it: short writes go on, an interrupted write is tried
// again, and a write that takes nothing is a full disk. And making a
// folder with its parents, with the reason of the step that failed. And
// the process's own descriptors among the names an output may have.

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

namespace qvplatform {

/// Writes all of `bytes` to `fd`; 0, or the system's error.
inline int writeAll(int fd, std::string_view bytes) noexcept
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            return ENOSPC;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

/// Makes the folder `path` and the parents it lacks (as mkdir -p does); 0,
/// or the system's error of the step that failed: EROFS on a read-only
/// disk, ENOTDIR where a file stands in the way, EACCES and the rest.
inline int makeFolders(const std::string& path)
{
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        struct stat st {};
        if (!folder.empty() && folder.back() != '/' && ::stat(folder.c_str(), &st) != 0 &&
            ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (!folder.empty() && folder.back() != '/' && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return ENOTDIR;
        if (end == std::string::npos)
            return 0;
    }
}

/// The descriptor `path` names when it names one of the process's own
/// (/dev/stdout, /dev/fd/N, /proc/self/fd/N); -1 otherwise.
inline int namedDescriptor(const std::filesystem::path& path)
{
    const std::string p = path.lexically_normal().string();
    const struct {
        const char* name;
        int fd;
    } standard[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& s : standard)
        if (p == s.name)
            return s.fd;
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                     std::string("/proc/thread-self/fd/"),
                                     "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
        if (!p.starts_with(prefix) || p.size() == prefix.size() || p.size() > prefix.size() + 9)
            continue;
        int fd = 0;
        for (std::size_t i = prefix.size(); i < p.size(); ++i) {
            if (p[i] < '0' || p[i] > '9')
                return -1;
            fd = fd * 10 + (p[i] - '0');
        }
        return fd;
    }
    return -1;
}

/// The descriptor "/dev/fd/N" (or "-", standard output) names, when it is
/// one of the process's open descriptors; else -1.
inline int outputDescriptor(const std::string& writePath)
{
    const int fd = writePath == "-" ? STDOUT_FILENO : writePath.starts_with("/dev/fd/") ? namedDescriptor(writePath) : -1;
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1 ? fd : -1;
}

} // namespace qvplatform
