/*
 * Stores, restores and compares one unsigned number as a persistable object. The base part, the
 * version and the value are written and read in that order, so a change to one side needs the same
 * change on the other and in binaryStoreSize. Comparisons look at the value only after the class
 * ids match.
 */
#include "GPersistableULong.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GPersistableULong)

GPersistableULong::GPersistableULong() noexcept = default;

GPersistableULong::GPersistableULong(std::uint32_t value) noexcept : value_(value) {}

GPersistableULong::GPersistableULong(const GPersistableULong& other) noexcept
    : GObject(), value_(other.value_)
{
}

GPersistableULong::~GPersistableULong() = default;

std::uint32_t GPersistableULong::binaryStoreSize() const
{
    // The version word and the value take four bytes each.
    return GObject::binaryStoreSize() + 8;
}

template <typename Out> void GPersistableULong::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, value_);
}

template <typename In> void GPersistableULong::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    // value_ changes only after a successful read.
    std::uint32_t value = 0;
    if (gstored::get(in, value))
        value_ = value;
}

GSTORED_FORM_DEFINE(GPersistableULong)

int GPersistableULong::compareTo(const RWCollectable* other) const
{
    if (!other || other->isA() != isA())
        return GObject::compareTo(other);
    const auto* o = dynamic_cast<const GPersistableULong*>(other);
    if (!o)
        return GObject::compareTo(other);
    // The operands are unsigned, so 4294967295 against 1 gives 1; a signed comparison would take
    // the first for -1 and reverse the order.
    return value_ > o->value_ ? 1 : (value_ < o->value_ ? -1 : 0);
}

RWBoolean GPersistableULong::isEqual(const RWCollectable* other) const
{
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GPersistableULong*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}

int GPersistableULong::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPersistableULong*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}
