#pragma once
// The abstract base of the stored lookup lists (association lists,
// resource-mapping lists): a composite whose entries enter only through the
// list's own adding operation and through restore.
//
// append is deliberately a no-op here: an object offered to append stays
// with the caller, who must delete it.
//
// Stored form: the MPersistentComposite stored form, then u32 version (1),
// which is read but not checked.

#include "MPersistentComposite.h"

#include <cstdint>

class MEntryList : public MPersistentComposite {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~MEntryList() override;

    std::uint32_t binaryStoreSize() const override;
    /// Restores the composite part, then reads the trailing version word
    /// whatever its value (unless the composite part was refused).
    GSTORED_FORM

    /// Does nothing: `object` stays with the caller.
    void append(GObject* object) override;

    /// A new list of the same class with this key and a fresh serial,
    /// holding a deep copy of every entry (the composite's deep copy would
    /// append through the no-op append and lose them).
    GObject* deepCopy() const override;

protected:
    /// Key 0, a fresh serial, no entries.
    MEntryList() = default;
    /// The given key, a fresh serial, no entries.
    explicit MEntryList(const std::uint32_t& key) : MPersistentComposite(key) {}
    MEntryList(const MEntryList& other) = default;
    MEntryList& operator=(const MEntryList& other) = default;
};
