/*
 * Supplies what the colour classes share: the kind test and a stored part holding just a version
 * word.
 */
#include "GColor.h"

#include "GStoredFields.h"

GColor::~GColor() = default;

int GColor::isKindOf(RWClassID id) const
{
    return id == isA() || GClassTable::isKindOf(GClassId::GColor, id);
}

std::uint32_t GColor::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 4;
}

template <typename Out> void GColor::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GColor::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // After a refusal in the GObject part, no version word is read.
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GColor)
