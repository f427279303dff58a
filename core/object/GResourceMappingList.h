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
// Stored form: MEntryList's.

#include "GClassRegistration.h"
#include "MEntryList.h"

#include <cstdint>

class GResourceMapping;

class GResourceMappingList : public MEntryList {
    GOBJECT_DECLARE(GResourceMappingList)
public:
    /// Key 0, a fresh serial, no entries.
    GResourceMappingList();
    /// The given key, a fresh serial, no entries.
    explicit GResourceMappingList(const std::uint32_t& key);
    /// As the composite's copy: key, serial and entries shared with the source.
    GResourceMappingList(const GResourceMappingList& other);
    /// As the composite's assignment.
    GResourceMappingList& operator=(const GResourceMappingList& other);
    ~GResourceMappingList() override;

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
    GResourceMapping* take(GResourceMapping* found);
};
