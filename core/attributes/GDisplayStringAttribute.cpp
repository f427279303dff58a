/*
 * Wraps a display string in an attribute by delegating to the embedded object: copying,
 * comparison, storing and serial clearing each handle the attribute part and then call on the
 * string. The string is saved as a complete object record behind this class's version word, so its
 * own layout can change without touching the code here.
 */
#include "GDisplayStringAttribute.h"

#include "GStoredFields.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GDisplayStringAttribute)

GDisplayStringAttribute::GDisplayStringAttribute() = default;

GDisplayStringAttribute::GDisplayStringAttribute(std::uint16_t stringId, const char* text,
                                                 const char* resourceLibrary, const std::uint32_t& key)
    : GAttribute(key), displayString_(stringId, text, resourceLibrary)
{
}

GDisplayStringAttribute::GDisplayStringAttribute(std::uint16_t stringId, const char* text,
                                                 const char* resourceLibrary)
    : displayString_(stringId, text, resourceLibrary)
{
}

GDisplayStringAttribute::GDisplayStringAttribute(const GDisplayStringAttribute& other) = default;

GDisplayStringAttribute& GDisplayStringAttribute::operator=(const GDisplayStringAttribute& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        // The embedded object's own assignment also copies its key and serial.
        displayString_ = other.displayString_;
    }
    return *this;
}

GDisplayStringAttribute::~GDisplayStringAttribute() = default;

void GDisplayStringAttribute::setDisplayString(const GDisplayString& value)
{
    // Only the embedded object is assigned; the attribute's changed flag stays as it is.
    displayString_ = value;
}

std::uint32_t GDisplayStringAttribute::binaryStoreSize() const
{
    // The embedded string goes out as a whole record, header included.
    return GAttribute::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(&displayString_);
}

template <typename Out> void GDisplayStringAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    displayString_.recursiveSaveOn(out);
}

template <typename In> void GDisplayStringAttribute::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    // The record is read straight into the embedded object, so pointers handed out by
    // displayString() stay valid. Without an accepted version no record is read.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        RWCollectable::recursiveRestoreFrom(in, &displayString_);
}

GSTORED_FORM_DEFINE(GDisplayStringAttribute)

int GDisplayStringAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GDisplayStringAttribute*>(other);
    // The keys compared above are the attributes' own; the embedded strings compare theirs in
    // their equalTo, so a difference there also gives 0.
    return o && displayString_.equalTo(&o->displayString_) ? 1 : 0;
}

void GDisplayStringAttribute::clearEmbeddedSerials()
{
    displayString_.clearSerials();
}

std::int16_t GDisplayStringAttribute::accept(GPeripheral*)
{
    return 0;
}
