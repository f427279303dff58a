#pragma once
// Runs every operation of the disk allocator and the on-disk B-tree over a
// file that may be damaged, in both key configurations the system uses.
// Shared by the unit tests and the fuzz target: it must end, without a
// crash, whatever the file holds.

#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"

#include <cstdio>
#include <cstring>

namespace disktest {

inline void ignoreEntry(const char*, RWoffset, void*) {}

inline void exerciseDiskStore(const char* path)
{
    for (unsigned keyLength : {16u, 48u}) {
        RWFileManager file(path);
        RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, keyLength, keyLength == 48 ? 1 : 0);
        if (keyLength == 16)
            tree.setComparison(std::strncmp);
        else
            tree.setComparison(std::memcmp);
        char key[48] = {};
        char found[48];
        RWoffset value = RWNIL;
        for (unsigned i = 0; i < 48; ++i) {
            std::snprintf(key, sizeof key, "%x", (i * 37u) % 61u);
            tree.findKeyAndValue(key, found, value);
            RWoffset block = file.allocate(i * 5);
            if (tree.insertKeyAndValue(key, block) != 1)
                file.deallocate(block);
            if (i % 3 == 0 && tree.removeKeyAndValue(key, value))
                file.deallocate(value);
            if (i % 5 == 0)
                tree.replaceValue(key, i);
        }
        tree.applyToKeyAndValue(ignoreEntry, nullptr);
        file.blockSize(tree.baseLocation());
        tree.clear();
    }
}

} // namespace disktest
