/*
 * Keeps one signed 16-bit number, also usable as a flag, under a key. Copying, comparison and the
 * stored form each deal with the GAttribute part and then add the value. A peripheral receives the
 * setting through accept().
 */
#include "GValueAttribute.h"

#include "AttributeStreamIO.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GValueAttribute)

GValueAttribute::GValueAttribute() = default;

GValueAttribute::GValueAttribute(std::int16_t value, const std::uint32_t& key)
    : GAttribute(key), value_(value)
{
}

GValueAttribute::GValueAttribute(const GValueAttribute& other) = default;

GValueAttribute& GValueAttribute::operator=(const GValueAttribute& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

GValueAttribute::~GValueAttribute() = default;

std::int16_t GValueAttribute::setValue(std::int16_t value) noexcept
{
    value_ = value;
    return value_;
}

std::int16_t GValueAttribute::setBool(std::int32_t flag) noexcept
{
    // Comparing with zero, not narrowing, keeps large flags true: 65536 cut to 16 bits would
    // become 0, but here it stores 1.
    value_ = flag != 0 ? 1 : 0;
    return value_;
}

std::uint32_t GValueAttribute::binaryStoreSize() const
{
    // Four bytes of version word and two of value; this must match what saveParts writes.
    return GAttribute::binaryStoreSize() + 6;
}

template <typename Out> void GValueAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, value_);
}

template <typename In> void GValueAttribute::restoreParts(In& in)
{
    // The base part comes first, as in saveParts, so that the stream stands at this class's
    // version word when it is checked.
    GAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        attrio::read(in, value_);
}

GSTORED_FORM_DEFINE(GValueAttribute)

int GValueAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Differing class ids end the comparison, so an object of a derived class with its own id is
    // unequal even with the same key and value.
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GValueAttribute*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}

RWClassID GValueAttribute::familyId() const
{
    return GClassId::GValueAttribute;
}

std::int16_t GValueAttribute::accept(GPeripheral* peripheral)
{
    // Without a peripheral the answer is 0, and nothing is visited.
    return peripheral ? peripheral->visitValueAttribute(this) : 0;
}
