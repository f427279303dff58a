#include "GFont.h"

GFont::GFont(GFontImp* implementation, GRenderSession* session) noexcept
    : implementation_(implementation), session_(session)
{
}

GFont::~GFont() = default;

RWCollectable* GFont::newSpecies() const
{
    return new GFont;
}

RWCollectable* GFont::copy() const
{
    return new GFont(*this);
}

RWClassID GFont::isA() const
{
    return GClassId::GFont;
}

int GFont::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GFont, id);
}

void GFont::setFontNumber(std::uint16_t number) noexcept
{
    if (GFontImp* imp = implementation())
        imp->setFontNumber(number);
}

std::uint16_t GFont::fontNumber() const noexcept
{
    const GFontImp* imp = implementation();
    return imp ? imp->fontNumber() : std::uint16_t{0};
}

void GFont::setFontHandle(std::uint32_t handle) noexcept
{
    if (GFontImp* imp = implementation())
        imp->setFontHandle(handle);
}

std::uint32_t GFont::fontHandle() const noexcept
{
    const GFontImp* imp = implementation();
    return imp ? imp->fontHandle() : 0u;
}

GRenderSession* GFont::setSession(GRenderSession* session) noexcept
{
    GRenderSession* previous = session_;
    session_ = session;
    return previous;
}
