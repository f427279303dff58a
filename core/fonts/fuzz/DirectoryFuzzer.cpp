// Reads fuzz input as a mass-storage directory file: the head, the list
// the printer's added fonts are built from, and every entry with hidden
// ones included.

#include "GMassStorage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gmassstorage::MemorySource source(data, size);
    const std::vector<std::uint8_t> head = gmassstorage::readHead(source);
    if (head.empty())
        return 0;
    std::unique_ptr<GDeviceFontList> list(GMassStorageFontDevice::listOf(source, head, 6));
    std::size_t bytes = 0;
    gmassstorage::forEachEntry(source, head, false, [&](const gmassstorage::Entry& e) {
        bytes += e.faceName.size() + e.selectionString.size() + e.codes.size();
    });
    return bytes == static_cast<std::size_t>(-1) ? 1 : 0;
}
