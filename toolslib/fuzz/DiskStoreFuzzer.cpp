// Opens arbitrary bytes as a managed file holding an on-disk B-tree and runs
// lookups, changes, a full walk and a clear over it.
#include "DiskExercise.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::error_code ec;
    std::string path = (std::filesystem::temp_directory_path(ec) / "diskstore-fuzz-XXXXXX").string();
    int fd = ec ? -1 : ::mkstemp(path.data());
    if (fd < 0)
        return 0;
    bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written)
        disktest::exerciseDiskStore(path.c_str());
    ::unlink(path.c_str());
    return 0;
}
