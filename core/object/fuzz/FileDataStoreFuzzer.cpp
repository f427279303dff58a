// Opens arbitrary bytes as a file data store and runs every getter and
// setter over it; a value just written must read back unchanged.
#include "FileDataStoreExercise.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char path[] = "/tmp/filedatastore-fuzz-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    bool sound = !written || filestoreexercise::exercise(path);
    ::unlink(path);
    if (!sound)
        __builtin_trap();
    return 0;
}
