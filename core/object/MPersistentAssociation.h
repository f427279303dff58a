#pragma once
// A pair of a key object and a value object, the entry of an
// MAssociationList. The association owns both objects outright (they are
// not shared through counted references) and deletes them with itself.
//
// Note: key() here returns the key object. The 32-bit key of the GObject
// part is GObject::key().
//
// Stored form: the GObject part, u32 version (1), the key object and the
// value object as polymorphic records (null records when absent).

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class MPersistentAssociation : public GObject {
    GOBJECT_DECLARE(MPersistentAssociation)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial, no key or value object.
    MPersistentAssociation();
    /// Adopts `keyObject` and `value` (either may be null); the given key and
    /// a fresh serial.
    MPersistentAssociation(GObject* keyObject, GObject* value, const std::uint32_t& key);
    /// Key 0 and a fresh serial (not the source's), with copies of the
    /// source's key and value objects.
    MPersistentAssociation(const MPersistentAssociation& other);
    /// Unless `other` is this object: deletes this association's key and
    /// value objects and takes copies of the source's. Key and serial stay.
    MPersistentAssociation& operator=(const MPersistentAssociation& other);
    /// Deletes the key and value objects.
    ~MPersistentAssociation() override;

    /// The key object, owned by the association; null when absent.
    GObject* key() const noexcept { return keyObject_; }
    /// The value object, owned by the association; null when absent.
    GObject* value() const noexcept { return value_; }

    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word. Otherwise replaces the key object
    /// and then the value object by the ones read (null when a record holds
    /// no persistable object).
    GSTORED_FORM

    /// 1 for the same object; otherwise 1 only for the same class id, equal
    /// keys, and equal key objects and equal value objects. An association
    /// missing its key or value object equals no other association.
    int equalTo(const GObject* other) const override;
    /// The key's and the value's serials too.
    void clearEmbeddedSerials() override;

private:
    GObject* keyObject_ = nullptr;
    GObject* value_ = nullptr;
};
