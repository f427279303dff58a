#include "MAssociationList.h"

#include "MPersistentAssociation.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <type_traits>

GOBJECT_DEFINE(MAssociationList)

MAssociationList::MAssociationList() = default;

MAssociationList::MAssociationList(const std::uint32_t& key) : MPersistentComposite(key) {}

MAssociationList::MAssociationList(const MAssociationList& other) = default;

MAssociationList& MAssociationList::operator=(const MAssociationList& other)
{
    MPersistentComposite::operator=(other);
    return *this;
}

MAssociationList::~MAssociationList() = default;

std::uint32_t MAssociationList::binaryStoreSize() const
{
    return MPersistentComposite::binaryStoreSize() + 4;
}

void MAssociationList::saveGuts(RWvostream& s) const
{
    MPersistentComposite::saveGuts(s);
    s << version();
}

void MAssociationList::saveGuts(RWFile& f) const
{
    MPersistentComposite::saveGuts(f);
    f.Write(version());
}

template <typename In> void MAssociationList::restoreParts(In& in)
{
    MPersistentComposite::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    if constexpr (std::is_same_v<In, RWFile>)
        in.Read(ignored);
    else
        in >> ignored;
}

void MAssociationList::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void MAssociationList::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int MAssociationList::equalTo(const GObject* other) const
{
    return MPersistentComposite::equalTo(other);
}

void MAssociationList::append(GObject*) {}

GObject* MAssociationList::deepCopy() const
{
    auto* result = new MAssociationList(key());
    for (const GCountedPtr& child : children())
        if (GObject* copy = child->deepCopy())
            result->MPersistentComposite::append(copy);
    return result;
}

void MAssociationList::replace(MPersistentAssociation* association)
{
    if (!association)
        return;
    if (MPersistentAssociation* old = detectByKey(association->key())) {
        if (old == association)
            return;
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
