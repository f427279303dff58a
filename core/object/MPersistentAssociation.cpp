/*
 * Owns a key object and a value object through raw pointers, so copying, assignment, restore and
 * destruction each handle both explicitly. Copies are made with each object's own copy method, and
 * two associations never share a part through copying. The stored form writes the key record
 * before the value record, and restore reads them in that order.
 */
#include "MPersistentAssociation.h"

#include "GStoredFields.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(MPersistentAssociation)

namespace {

GObject* copyOf(const GObject* obj)
{
    return obj ? static_cast<GObject*>(obj->copy()) : nullptr;
}

} // namespace

MPersistentAssociation::MPersistentAssociation() = default;

MPersistentAssociation::MPersistentAssociation(GObject* keyObject, GObject* value, const std::uint32_t& key)
    : GObject(key), keyObject_(keyObject), value_(value)
{
}

MPersistentAssociation::MPersistentAssociation(const MPersistentAssociation& other)
    : GObject(), keyObject_(copyOf(other.keyObject_)), value_(copyOf(other.value_))
{
}

MPersistentAssociation& MPersistentAssociation::operator=(const MPersistentAssociation& other)
{
    if (this != &other) {
        // Copy first: the source's objects may be reachable from ours.
        GObject* keyObject = copyOf(other.keyObject_);
        GObject* value = copyOf(other.value_);
        delete keyObject_;
        delete value_;
        keyObject_ = keyObject;
        value_ = value;
    }
    return *this;
}

MPersistentAssociation::~MPersistentAssociation()
{
    delete keyObject_;
    delete value_;
}

std::uint32_t MPersistentAssociation::binaryStoreSize() const
{
    // The 4 is the version word that saveParts writes between the GObject part and the two
    // records.
    const StoreSizeScope sizes(this);
    return GObject::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(keyObject_) +
           RWCollectable::recordStoreSize(value_);
}

template <typename Out> void MPersistentAssociation::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(keyObject_);
    out << static_cast<const RWCollectable*>(value_);
}

template <typename In> void MPersistentAssociation::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // Returning here leaves the present key and value objects in place, because they are deleted
    // only after the version is accepted.
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    delete keyObject_;
    keyObject_ = GObject::restoreChild(in, Holding::owned);
    delete value_;
    value_ = GObject::restoreChild(in, Holding::owned);
}

GSTORED_FORM_DEFINE(MPersistentAssociation)

void MPersistentAssociation::clearEmbeddedSerials()
{
    for (GObject* part : {keyObject_, value_})
        if (part)
            part->clearSerials();
}

int MPersistentAssociation::equalTo(const GObject* other) const
{
    // Identity is tested first, because an association lacking a part would fail the later test
    // even against itself.
    if (other == this)
        return 1;
    // GObject::key() is spelled out because this class's own key() returns the key object, not the
    // number.
    if (!other || other->isA() != isA() || other->GObject::key() != GObject::key())
        return 0;
    const auto* o = dynamic_cast<const MPersistentAssociation*>(other);
    if (!o || !keyObject_ || !value_ || !o->keyObject_ || !o->value_)
        return 0;
    // Compares through the parts' notEqualTo, where 0 means equal; the value objects are compared
    // only if the key objects match.
    return keyObject_->notEqualTo(o->keyObject_) == 0 && value_->notEqualTo(o->value_) == 0 ? 1 : 0;
}
