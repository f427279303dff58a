/*
 * Stores, restores and compares one signed number as a persistable object. saveParts and
 * restoreParts handle the same fields in the same order, and binaryStoreSize must agree with them.
 * The comparisons check the class id before they cast, so a foreign object or null never reaches
 * the value test.
 */
#include "GPersistableLong.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GPersistableLong)

GPersistableLong::GPersistableLong() noexcept = default;

GPersistableLong::GPersistableLong(std::int32_t value) noexcept : value_(value) {}

GPersistableLong::GPersistableLong(const GPersistableLong& other) noexcept : GObject(), value_(other.value_)
{
}

GPersistableLong::~GPersistableLong() = default;

std::uint32_t GPersistableLong::binaryStoreSize() const
{
    // Four bytes for the version word and four for the value.
    return GObject::binaryStoreSize() + 8;
}

template <typename Out> void GPersistableLong::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, value_);
}

template <typename In> void GPersistableLong::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    // Read into a local, so a failed read leaves value_ as it was.
    std::int32_t value = 0;
    if (gstored::get(in, value))
        value_ = value;
}

GSTORED_FORM_DEFINE(GPersistableLong)

int GPersistableLong::compareTo(const RWCollectable* other) const
{
    if (!other || other->isA() != isA())
        return GObject::compareTo(other);
    const auto* o = dynamic_cast<const GPersistableLong*>(other);
    if (!o)
        return GObject::compareTo(other);
    // Compared, not subtracted: 2147483647 against -1 gives 1, while their difference would
    // overflow 32 bits.
    return value_ > o->value_ ? 1 : (value_ < o->value_ ? -1 : 0);
}

RWBoolean GPersistableLong::isEqual(const RWCollectable* other) const
{
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GPersistableLong*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}

int GPersistableLong::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPersistableLong*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}
