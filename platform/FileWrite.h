#pragma once
// Writing a whole buffer to a file descriptor, as the tools' output and
// state files need it: short writes go on, an interrupted write is tried
// again, and a write that takes nothing is a full disk. And making a
// folder with its parents, with the reason of the step that failed.

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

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

} // namespace qvplatform
