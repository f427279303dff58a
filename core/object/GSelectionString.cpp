/*
 * Implements a keyed record of a text and a 16-bit code, with copying, storing, restoring and
 * comparison. Assignment copies the GObject part and leaves the rest to assign, which can also be
 * called alone to change the content but not the identity. The save and restore templates must
 * agree on text before code.
 */
#include "GSelectionString.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GSelectionString)

GSelectionString::GSelectionString() = default;

GSelectionString::GSelectionString(const char* text, std::int16_t code, const std::uint32_t& key)
    : GObject(key), code_(code), text_(text)
{
}

GSelectionString::GSelectionString(const GSelectionString& other) = default;

GSelectionString& GSelectionString::operator=(const GSelectionString& other)
{
    if (this != &other) {
        GObject::operator=(other);
        assign(other);
    }
    return *this;
}

GSelectionString::~GSelectionString() = default;

void GSelectionString::assign(const GSelectionString& other)
{
    code_ = other.code_;
    text_ = other.text_;
}

std::uint32_t GSelectionString::binaryStoreSize() const
{
    // The 10 bytes are version 4, text length 4 and code 2, so a 5-byte text adds 15 to the
    // GObject part.
    return GObject::binaryStoreSize() + rwbytes::clampTo<std::uint32_t>(text_.length()) + 10;
}

template <typename Out> void GSelectionString::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    text_.saveOn(out);
    gstored::put(out, code_);
}

template <typename In> void GSelectionString::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    RWCString text;
    std::int16_t code = 0;
    if (!gstored::get(in, text) || !gstored::get(in, code))
        return;
    // Reached only when both reads succeeded, so a new text is never paired with the old code.
    text_ = std::move(text);
    code_ = code;
}

GSTORED_FORM_DEFINE(GSelectionString)

int GSelectionString::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    // The code is compared before the text, so differing codes avoid the byte comparison.
    const auto* o = dynamic_cast<const GSelectionString*>(other);
    return o && o->code_ == code_ && o->text_ == text_ ? 1 : 0;
}
