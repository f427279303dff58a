#pragma once
// A stored lookup table: a composite whose children are
// MPersistentAssociation entries with pairwise distinct key objects
// (compared with equalTo). Lists arrive in stored configuration and are
// read; entries enter only through replace and restore.
//
// append is deliberately a no-op here: an object offered to append stays
// with the caller, who must delete it. Use replace to add an entry.
//
// Children that are not associations (possible only in damaged input) are
// kept but never match a lookup.
//
// Stored form: MEntryList's.

#include "GClassRegistration.h"
#include "MEntryList.h"

#include <cstdint>

class MPersistentAssociation;

class MAssociationList : public MEntryList {
    GOBJECT_DECLARE(MAssociationList)
public:
    /// Key 0, a fresh serial, no entries.
    MAssociationList();
    /// The given key, a fresh serial, no entries.
    explicit MAssociationList(const std::uint32_t& key);
    /// As the composite's copy: key, serial and entries shared with the source.
    MAssociationList(const MAssociationList& other);
    /// As the composite's assignment.
    MAssociationList& operator=(const MAssociationList& other);
    ~MAssociationList() override;

    using MPersistentComposite::replace;
    /// Adopts `association` as the entry for its key object: an entry with
    /// an equal key object is removed and deleted first. Null is ignored;
    /// an association already in the list changes nothing.
    void replace(MPersistentAssociation* association);
    /// Takes out the entry whose key object equals `association`'s key
    /// object and hands it to the caller (a copy when it is shared); null
    /// when there is none.
    MPersistentAssociation* removeAssociation(const MPersistentAssociation* association);
    using MPersistentComposite::removeByKey;
    /// Takes out the entry whose key object equals `keyObject`, as
    /// removeAssociation does.
    MPersistentAssociation* removeByKey(const GObject* keyObject);
    /// The value object of the entry whose key object equals `keyObject`,
    /// owned by that entry; null when there is none.
    GObject* findValue(const GObject* keyObject) const;
    /// The entry itself (owned by the list) whose key object equals
    /// `keyObject`; null when there is none.
    MPersistentAssociation* findAssociation(const GObject* keyObject) const;
    /// The first entry whose key object's equalTo(keyObject) holds; every
    /// lookup above uses it. Entries without a key object never match.
    MPersistentAssociation* detectByKey(const GObject* keyObject) const;
};
