#pragma once
// What the players of a spooled page made of its records, kept in memory
// for the players after them instead of being written back into the page
// file and read from it again. Used only for a page that is played once and
// goes with its file (GCommandCompositeOnDisk::newPlayingIterator), so the
// overlay never holds more than that page's records.
//
// Each slot stands for the top-level record at one position and holds one
// of:
//   - a record read back for a player that passed it on unchanged: the
//     players after it take that object instead of reading it again;
//   - the command a player answered in the record's place: what a
//     write-back would have stored there.
// writeInto stores the replacements in the file after all, for a page that
// someone else is about to read (a copy, a search, another iteration).

#include "GCountedPtr.h"

#include <cstdint>
#include <vector>

class MPersistentCompositeOnDisk;

class GPageOverlay {
public:
    /// What a slot holds.
    enum class Kind : std::uint8_t { none, read, replaced };

    /// Keeps `object`, the record at `position` as read back, unless the
    /// slot already holds something.
    void keepRead(std::uint32_t position, const GCountedPtr& object);
    /// Puts `object` in the place of the record at `position` (a null
    /// object empties the slot).
    void replace(std::uint32_t position, const GCountedPtr& object);
    /// What the slot at `position` holds.
    Kind kindAt(std::uint32_t position) const noexcept;
    /// The object at `position`, or null.
    GObject* at(std::uint32_t position) const noexcept;
    /// Hands the object at `position` over and empties the slot.
    GCountedPtr take(std::uint32_t position);
    /// True when no slot holds anything.
    bool empty() const noexcept { return held_ == 0; }
    /// How many slots hold something.
    std::uint32_t held() const noexcept { return held_; }
    /// Stores every replacement in `handle`'s file in its record's place, in
    /// position order, and empties the overlay. Nothing is stored for a
    /// position the file no longer has.
    void writeInto(MPersistentCompositeOnDisk& handle);

private:
    struct Slot {
        GCountedPtr object;
        Kind kind = Kind::none;
    };
    void put(std::uint32_t position, const GCountedPtr& object, Kind kind);

    std::vector<Slot> slots_;
    std::uint32_t held_ = 0;
};
