#pragma once
// A list of GResourceMapping entries, searched by the printing system's
// code, by the driver's id or by the resource id; the first match in list
// order wins. No two entries share a driver id or a resource id, as long as
// entries enter through addUnique.
//
// append is deliberately a no-op here: an object offered to append stays
// with the caller, who must delete it. Use addUnique to add an entry.
// Children that are not mappings (possible only in damaged input) are kept
// but never match.
//
// Stored form: the MPersistentComposite stored form, then u32 version (1),
// which is read but not checked.

#include "GClassRegistration.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GResourceMapping;

class GResourceMappingList : public MPersistentComposite {
    GOBJECT_DECLARE(GResourceMappingList)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial, no entries.
    GResourceMappingList();
    /// The given key, a fresh serial, no entries.
    explicit GResourceMappingList(const std::uint32_t& key);
    /// As the composite's copy: key, serial and entries shared with the source.
    GResourceMappingList(const GResourceMappingList& other);
    /// As the composite's assignment.
    GResourceMappingList& operator=(const GResourceMappingList& other);
    ~GResourceMappingList() override;

    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Restores the composite part, then reads the trailing version word
    /// whatever its value (unless the composite part was refused).
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    /// As the composite's: same class, key, and entries equal in order.
    int equalTo(const GObject* other) const override;

    /// Does nothing: `object` stays with the caller. Entries are added with addUnique.
    void append(GObject* object) override;

    /// A new list with this key and a fresh serial, holding a deep copy of
    /// every entry (the composite's deep copy would append through the
    /// no-op append and lose them).
    GObject* deepCopy() const override;

    /// Adopts `mapping` as the last entry and returns 1, unless the list
    /// already holds an entry with the same driver id or the same resource
    /// id: then it returns 0, appends nothing, and the caller keeps (and must
    /// delete) the mapping. Null returns 0.
    int addUnique(GResourceMapping* mapping);

    /// The first entry whose system id (unsigned) / driver id (signed) /
    /// resource id equals the argument, owned by the list; null when none.
    GResourceMapping* findBySystemId(std::uint16_t code) const;
    GResourceMapping* findByDriverId(std::int16_t code) const;
    GResourceMapping* findByResourceId(std::uint32_t id) const;

    /// Take out the entry the matching find returns and hand it to the
    /// caller: the entry itself when no one else holds it, else a copy.
    /// Null when nothing matches.
    GResourceMapping* removeBySystemId(std::uint16_t code);
    GResourceMapping* removeByDriverId(std::int16_t code);
    GResourceMapping* removeByResourceId(std::uint32_t id);

private:
    template <typename In> void restoreParts(In& in);
    GResourceMapping* take(GResourceMapping* found);
};
