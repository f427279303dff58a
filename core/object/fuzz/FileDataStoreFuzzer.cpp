// Opens arbitrary bytes as a file data store and runs every getter and
// setter over it; a value just written must read back unchanged.
#include "FileDataStoreExercise.h"

#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::error_code ec;
    std::string path = (std::filesystem::temp_directory_path(ec) / "filedatastore-fuzz-XXXXXX").string();
    int fd = ec ? -1 : ::mkstemp(path.data());
    if (fd < 0)
        return 0;
    bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    bool sound = !written || filestoreexercise::exercise(path.c_str());
    ::unlink(path.c_str());
    if (!sound)
        __builtin_trap();
    return 0;
}
