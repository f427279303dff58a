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

void GFontGlyphSource::saveGuts(RWvostream& s) const
{
    GObject::saveGuts(s);
    gstored::put(s, version());
}

void GFontGlyphSource::saveGuts(RWFile& f) const
{
    GObject::saveGuts(f);
    gstored::put(f, version());
}

void GFontGlyphSource::restoreGuts(RWvistream& s)
{
    GObject::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GFontGlyphSource::restoreGuts(RWFile& f)
{
    GObject::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}
