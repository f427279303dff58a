#pragma once
// Writing a whole buffer to a file descriptor, as the tools' output and
// state files need it: short writes go on, an interrupted write is tried
// again, and a write that takes nothing is a full disk.

#include <cerrno>
#include <cstddef>
#include <string_view>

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

} // namespace qvplatform
