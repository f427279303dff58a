#pragma once
// Identity table of one restore operation: the objects read so far, by
// number. An object is entered before its body is read, so a reference to
// it from inside its own body (a cycle) can be recognised and refused.
// Objects of a skipped record hold an entry without object, so the numbers
// of later records stay those the writer gave.

#include <cstddef>
#include <cstdint>
#include <limits>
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
    /// The lowest number a reference record has named so far: a reader
    /// can tell whether the records it read refer only to objects among
    /// themselves.
    std::size_t lowestReference = std::numeric_limits<std::size_t>::max();
    /// Objects numbered for records named rather than read (at most
    /// maxNamed in one outermost record, so a few bytes of input cannot
    /// grow the table without bound).
    std::size_t named = 0;
    static constexpr std::size_t maxNamed = 4096;
};
