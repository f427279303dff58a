// Opens arbitrary bytes as a managed file holding an on-disk B-tree and runs
// lookups, changes, a full walk and a clear over it.
#include "DiskExercise.h"

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char path[] = "/tmp/diskstore-fuzz-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written)
        disktest::exerciseDiskStore(path);
    ::unlink(path);
    return 0;
}
