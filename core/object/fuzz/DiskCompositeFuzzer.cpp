// Opens arbitrary bytes as a disk-backed composite file, then lists, reads
// back, stores, removes and closes, and opens the result once more. On the
// first pass a second store of the fuzzer's own and the input's store hold
// handles of each other, so searches cross files and meet a cycle. A file
// that is damaged must be refused or read cleanly, never crash.
//
// The target writes only inside a private directory of its own and leaves
// the working directory alone; names inside the input are stored data and
// open existing store files only.
#include "GPersistableLong.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentCompositeOnDisk.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateDir {
public:
    PrivateDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "diskfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~PrivateDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

RWWString wide(const std::string& s)
{
    return RWWString(s.c_str(), RWWString::ascii);
}

// Searches that match nothing the fuzzer stores (the input may still hold it).
void missEverywhere(MPersistentCompositeOnDisk& h)
{
    const std::uint32_t key = 0xFFFFFFF0u;
    const RWClassID id = GClassId::GBinaryData;
    GPersistableLong probe(1);
    (void)h.fetchByKey(key);
    (void)h.fetchByClassId(id);
    (void)h.fetch(&probe);
    (void)h.extractByKey(key);
    (void)h.extract(&probe);
    (void)h.replaceStoredByKey(key, &probe);
    (void)h.replaceStoredByClassId(id, &probe);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const PrivateDir dir;
    if (dir.path().empty())
        return 0;
    const std::string path = (dir.path() / "input.dsk").string();
    const std::string nestedPath = (dir.path() / "nested.dsk").string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (int pass = 0; pass < 2; ++pass) {
        MPersistentCompositeOnDisk h(wide(path), 0, 0u);
        MAttachedCompositeIterator it(h);
        while (it())
            if (GCountedPtr got = it.current())
                (void)got->recursiveStoreSize();
        (void)h.fetchByKey(1);
        (void)h.extractByClassId(GClassId::GPersistableLong);
        if (pass == 0) {
            MPersistentCompositeOnDisk nested(wide(nestedPath), 1, 0u);
            nested.appendRef(GCountedPtr(new GPersistableLong(5)));
            nested.appendRef(GCountedPtr(new MPersistentCompositeOnDisk(h)));
            h.appendRef(GCountedPtr(new MPersistentCompositeOnDisk(nested)));
            missEverywhere(h);
            missEverywhere(nested);
            nested.clear(); // breaks the cycle, so both stores close
        }
        h.appendRef(GCountedPtr(new GPersistableLong(7)));
        it.reset();
        if (it())
            it.removeCurrent();
        (void)h.entries();
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(nestedPath, ignored);
    return 0;
}
