/*
 * Keeps key/value entries in the composite's child list and looks them up by a linear scan.
 * detectByKey does the matching for lookup, replacement and removal, so they agree on which entry
 * a key object means. Additions and removals name the MPersistentComposite methods explicitly,
 * since the inherited append does nothing.
 */
#include "MAssociationList.h"

#include "MPersistentAssociation.h"

GOBJECT_DEFINE(MAssociationList)

MAssociationList::MAssociationList() = default;

MAssociationList::MAssociationList(const std::uint32_t& key) : MEntryList(key) {}

MAssociationList::MAssociationList(const MAssociationList& other) = default;

MAssociationList& MAssociationList::operator=(const MAssociationList& other) = default;

MAssociationList::~MAssociationList() = default;

void MAssociationList::replace(MPersistentAssociation* association)
{
    if (!association)
        return;
    // An association without a key object finds no match here, so it is appended and displaces
    // nothing.
    if (MPersistentAssociation* old = detectByKey(association->key())) {
        if (old == association)
            return;
        // remove hands the entry over to this method, which therefore has to delete it.
        delete MPersistentComposite::remove(old);
    }
    MPersistentComposite::append(association);
}

MPersistentAssociation* MAssociationList::removeAssociation(const MPersistentAssociation* association)
{
    return association ? removeByKey(association->key()) : nullptr;
}

MPersistentAssociation* MAssociationList::removeByKey(const GObject* keyObject)
{
    MPersistentAssociation* found = detectByKey(keyObject);
    if (!found)
        return nullptr;
    GObject* taken = MPersistentComposite::remove(found);
    auto* association = dynamic_cast<MPersistentAssociation*>(taken);
    // The caller gets only associations, so anything else taken out is deleted here and null is
    // returned.
    if (!association)
        delete taken;
    return association;
}

GObject* MAssociationList::findValue(const GObject* keyObject) const
{
    MPersistentAssociation* found = detectByKey(keyObject);
    return found ? found->value() : nullptr;
}

MPersistentAssociation* MAssociationList::findAssociation(const GObject* keyObject) const
{
    return detectByKey(keyObject);
}

MPersistentAssociation* MAssociationList::detectByKey(const GObject* keyObject) const
{
    if (!keyObject)
        return nullptr;
    for (const GCountedPtr& child : children()) {
        auto* association = dynamic_cast<MPersistentAssociation*>(child.get());
        if (association && association->key() && association->key()->equalTo(keyObject))
            return association;
    }
    return nullptr;
}
