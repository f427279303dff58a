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

void GColor::saveGuts(RWvostream& s) const
{
    GObject::saveGuts(s);
    gstored::put(s, version());
}

void GColor::saveGuts(RWFile& f) const
{
    GObject::saveGuts(f);
    gstored::put(f, version());
}

template <typename In> void GColor::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    gstored::get(in, ignored);
}

void GColor::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GColor::restoreGuts(RWFile& f)
{
    restoreParts(f);
}
