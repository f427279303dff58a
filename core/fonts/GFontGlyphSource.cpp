/*
 * Supplies the class identity and stored form shared by platform glyph sources: the GObject part,
 * then a four-byte version, so a change to saveParts must be matched in restoreParts and
 * binaryStoreSize.
 */
#include "GFontGlyphSource.h"

#include "GStoredFields.h"

GFontGlyphSource::~GFontGlyphSource() = default;

int GFontGlyphSource::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GFontGlyphSource, id);
}

std::uint32_t GFontGlyphSource::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 4;
}

template <typename Out> void GFontGlyphSource::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GFontGlyphSource::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GFontGlyphSource)
