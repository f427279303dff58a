// Opens arbitrary bytes as a disk-backed composite file, then lists, reads
// back, stores, removes and closes, and opens the result once more. A file
// that is damaged must be refused or read cleanly, never crash.
#include "GPersistableLong.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentCompositeOnDisk.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Relative names that a damaged index may hold land in a private directory.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("diskfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::filesystem::current_path(d);
        return d;
    }();
    static const struct Cleanup {
        ~Cleanup() { std::filesystem::remove_all(dir, ignored); }
        mutable std::error_code ignored;
    } cleanup;
    const std::string path = (dir / "input.dsk").string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (int pass = 0; pass < 2; ++pass) {
        MPersistentCompositeOnDisk h(RWWString(path.c_str(), RWWString::ascii), 0, 0u);
        MAttachedCompositeIterator it(h);
        while (it())
            if (GCountedPtr got = it.current())
                (void)got->recursiveStoreSize();
        (void)h.fetchByKey(1);
        (void)h.extractByClassId(GClassId::GPersistableLong);
        h.appendRef(GCountedPtr(new GPersistableLong(7)));
        it.reset();
        if (it())
            it.removeCurrent();
        (void)h.entries();
    }
    std::filesystem::remove(path);
    return 0;
}
