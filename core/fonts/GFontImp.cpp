#include "GFontImp.h"

GFontImp::~GFontImp() = default;

RWCollectable* GFontImp::newSpecies() const
{
    return new GFontImp;
}

RWCollectable* GFontImp::copy() const
{
    return new GFontImp(*this);
}

RWClassID GFontImp::isA() const
{
    return GClassId::GFontImp;
}

int GFontImp::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GFontImp, id);
}
