/*
 * Keeps one 32-bit number under a key and carries it through copying, comparison and storage.
 * saveParts and restoreParts hold the stored layout once for the stream kinds, and both let
 * GAttribute handle its part first.
 */
#include "GValue32Attribute.h"

#include "AttributeStreamIO.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GValue32Attribute)

GValue32Attribute::GValue32Attribute() = default;

GValue32Attribute::GValue32Attribute(std::uint32_t value, const std::uint32_t& key)
    : GAttribute(key), value_(value)
{
}

GValue32Attribute::GValue32Attribute(const GValue32Attribute& other) = default;

GValue32Attribute& GValue32Attribute::operator=(const GValue32Attribute& other)
{
    // Assigning an object to itself changes nothing.
    if (this != &other) {
        GAttribute::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

GValue32Attribute::~GValue32Attribute() = default;

std::uint32_t GValue32Attribute::binaryStoreSize() const
{
    // Four bytes of version word and four of value; this must change together with saveParts.
    return GAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GValue32Attribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, value_);
}

template <typename In> void GValue32Attribute::restoreParts(In& in)
{
    // Reads in the order saveParts writes. The version word has to be taken before the value,
    // because it decides whether the value is read.
    GAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        attrio::read(in, value_);
}

GSTORED_FORM_DEFINE(GValue32Attribute)

int GValue32Attribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    // The class ids already match here; a failed cast still counts as unequal.
    const auto* o = dynamic_cast<const GValue32Attribute*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}

RWClassID GValue32Attribute::familyId() const
{
    return GClassId::GValue32Attribute;
}

std::int16_t GValue32Attribute::accept(GPeripheral*)
{
    return 0;
}
