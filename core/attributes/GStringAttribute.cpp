/*
 * Keeps one narrow string under a key and carries it through comparison, storage and peripheral
 * dispatch. Saving writes the base part, the version word and the string, and restoring consumes
 * them in that same order, so the two templates must change together.
 */
#include "GStringAttribute.h"

#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GStringAttribute)

GStringAttribute::GStringAttribute() = default;

GStringAttribute::GStringAttribute(const char* text, const std::uint32_t& key)
    : GAttribute(key), value_(text ? text : "")
{
}

GStringAttribute::GStringAttribute(const RWCString& text, const std::uint32_t& key)
    : GAttribute(key), value_(text)
{
}

GStringAttribute::GStringAttribute(const GStringAttribute& other) = default;

GStringAttribute& GStringAttribute::operator=(const GStringAttribute& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

GStringAttribute::~GStringAttribute() = default;

void GStringAttribute::setValue(const RWCString& text)
{
    value_ = text;
}

void GStringAttribute::setValue(const char* text)
{
    value_ = RWCString(text ? text : "");
}

std::uint32_t GStringAttribute::binaryStoreSize() const
{
    // The 4 is the version word. The string's own size already counts its length word, so "abc"
    // adds 4 + 4 + 3 = 11 bytes to the base part.
    return GAttribute::binaryStoreSize() + 4 + value_.binaryStoreSize();
}

template <typename Out> void GStringAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    value_.saveOn(out);
}

template <typename In> void GStringAttribute::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        value_.restoreFrom(in);
}

GSTORED_FORM_DEFINE(GStringAttribute)

int GStringAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Serial and changed flag take no part, so two separately built attributes with the same key
    // and text are equal.
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GStringAttribute*>(other);
    return o && o->value_ == value_ ? 1 : 0;
}

std::int16_t GStringAttribute::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitStringAttribute(this) : 0;
}
