#pragma once
// Identity table of one restore operation: the objects read so far, by
// number. An object is entered before its body is read, so a reference to
// it from inside its own body (a cycle) can be recognised and refused.

#include <cstdint>
#include <vector>

class RWCollectable;

class RWReadTable {
public:
    struct Entry {
        RWCollectable* object = nullptr;
        bool reading = false; ///< its body is being read
    };
    std::vector<Entry> entries;
    unsigned depth = 0;
};
