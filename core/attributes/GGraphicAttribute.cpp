/*
 * Adds a version word to the stored form of graphic attributes and supplies their kind and family
 * lookups and a default equality.
 */
#include "GGraphicAttribute.h"

#include "GStoredFields.h"

GGraphicAttribute::~GGraphicAttribute() = default;

std::uint32_t GGraphicAttribute::binaryStoreSize() const
{
    return GAttribute::binaryStoreSize() + 4;
}

template <typename Out> void GGraphicAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GGraphicAttribute::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (restoreRefused())
        return;
    // The word is read but not checked; consuming it puts the stream at the derived class's part.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GGraphicAttribute)

int GGraphicAttribute::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GGraphicAttribute, id);
}

int GGraphicAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Compares keys alone, so objects of different classes with the same key are equal here.
    return other && other->key() == key() ? 1 : 0;
}

RWClassID GGraphicAttribute::familyId() const
{
    return GClassTable::familyId(isA());
}
