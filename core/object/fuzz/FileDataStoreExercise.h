#pragma once
// Opens a file as a file data store and runs every operation over it: reads
// of the names the sample files use (each kind of getter on each name), then
// writes of each kind, each read back at once. Shared by the fuzz target and
// the unit tests of damaged files. Returns false only when a value just
// written reads back differently; a refused or damaged file is no failure.

#include "GFileDataStore.h"
#include "GObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filestoreexercise {

inline bool exercise(const std::string& path)
{
    GFileDataStore store(RWWString(path.c_str(), RWWString::ascii));
    if (!store.isOpen())
        return store.status() != GFileDataStore::Status::ok;

    const std::array<const char*, 6> names = {"Copies", "Owner", "Blob", "Empty", "Layout", "406"};
    for (const char* n : names) {
        const RWWString name(n, RWWString::ascii);
        (void)store.dword(name, 7);
        (void)store.string(name, RWWString());
        std::uint32_t size = 0;
        if (store.binary(name, nullptr, 0, size) && size <= (1u << 20)) {
            std::vector<std::uint8_t> buffer(size + 1);
            (void)store.binary(name, buffer.data(), static_cast<std::uint32_t>(buffer.size()), size);
        }
        std::unique_ptr<GObject> object(store.restoreObject(name));
    }
    for (std::uint32_t number : {0u, 406u}) {
        std::unique_ptr<GObject> object(store.restoreObject(number));
    }

    // Writes over whatever the file held, and a fresh name.
    for (const char* n : {"Copies", "Owner", "Fresh"}) {
        const RWWString name(n, RWWString::ascii);
        if (store.setDword(name, 0xC0FFEEu) && store.dword(name, 7) != 0xC0FFEEu)
            return false;
        const RWWString text(u"t\u00E9xt");
        if (store.setString(name, text) && store.string(name, RWWString()) != text)
            return false;
        const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
        std::uint8_t back[5] = {};
        std::uint32_t size = 0;
        if (store.setBinary(name, bytes, 5) &&
            (!store.binary(name, back, 5, size) || size != 5 || back[4] != 5))
            return false;
    }
    store.close();
    // Whatever the writes left must open again or be refused cleanly.
    GFileDataStore again(RWWString(path.c_str(), RWWString::ascii));
    if (again.isOpen())
        (void)again.dword(RWWString("Fresh", RWWString::ascii), 7);
    return true;
}

} // namespace filestoreexercise
