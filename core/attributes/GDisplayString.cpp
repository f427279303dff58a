/*
 * Implements construction, copying, comparison and the stored form of a display string. Saving and
 * restoring are templates, so one body describes the layout for each kind of stream, and
 * GSTORED_FORM_DEFINE comes after both bodies. The size, save and restore methods describe the
 * same bytes and must change together.
 */
#include "GDisplayString.h"

#include "AttributeStreamIO.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GDisplayString)

GDisplayString::GDisplayString() = default;

GDisplayString::GDisplayString(std::uint16_t stringId, const char* text, const char* resourceLibrary)
    : stringId_(stringId), text_(text ? text : ""), resourceLibrary_(resourceLibrary ? resourceLibrary : "")
{
}

GDisplayString::GDisplayString(const GDisplayString& other) = default;

GDisplayString& GDisplayString::operator=(const GDisplayString& other)
{
    if (this != &other) {
        GObject::operator=(other);
        stringId_ = other.stringId_;
        text_ = other.text_;
        resourceLibrary_ = other.resourceLibrary_;
    }
    return *this;
}

GDisplayString::~GDisplayString() = default;

std::uint32_t GDisplayString::binaryStoreSize() const
{
    // 4 bytes are the version word and 2 the string id; each string reports its own stored size.
    return GObject::binaryStoreSize() + 4 + resourceLibrary_.binaryStoreSize() + text_.binaryStoreSize() + 2;
}

template <typename Out> void GDisplayString::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    resourceLibrary_.saveOn(out);
    text_.saveOn(out);
    gstored::put(out, stringId_);
}

template <typename In> void GDisplayString::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // The base part is already restored here; a version that is not accepted leaves the id and
    // both strings untouched.
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    resourceLibrary_.restoreFrom(in);
    text_.restoreFrom(in);
    attrio::read(in, stringId_);
}

GSTORED_FORM_DEFINE(GDisplayString)

int GDisplayString::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Cheap checks come first; the string comparisons run only for equal class ids and keys.
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GDisplayString*>(other);
    return o && o->stringId_ == stringId_ && o->text_ == text_ && o->resourceLibrary_ == resourceLibrary_ ? 1
                                                                                                          : 0;
}
