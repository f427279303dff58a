/*
 * Wraps a GBitmapFontImp in a font handle: glyph calls fetch the implementation through the base
 * class, check its type and forward to it. Storing and restoring run the base part first and then
 * a version word, so the size, save and restore methods have to change together.
 */
#include "GBitmapFont.h"

#include "GDataBuffer.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GBitmapFont)

GBitmapFont::GBitmapFont() noexcept = default;

GBitmapFont::GBitmapFont(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request,
                         GRenderSession* session)
    : GFont(new GBitmapFontImp(fontHandle, info, request), session)
{
}

GBitmapFont::GBitmapFont(GBitmapFontImp* implementation, GRenderSession* session) noexcept
    : GFont(implementation, session)
{
}

GBitmapFont::GBitmapFont(const GBitmapFont& other) noexcept = default;

GBitmapFont::~GBitmapFont() = default;

GBitmapFontImp* GBitmapFont::bitmapImplementation() const noexcept
{
    // Null both when there is no implementation and when it is of another kind; the forwarding
    // methods test for that.
    return dynamic_cast<GBitmapFontImp*>(implementation());
}

std::uint32_t GBitmapFont::renderGlyph(std::uint16_t code, std::int32_t cache, GGlyphMetrics& metrics,
                                       GDataBuffer*& bitmap) const
{
    // Cleared first, so the caller finds null rather than an old pointer when there is nothing to
    // forward to.
    bitmap = nullptr;
    GBitmapFontImp* imp = bitmapImplementation();
    return imp ? imp->renderGlyph(code, cache, metrics, bitmap) : 0;
}

std::int32_t GBitmapFont::glyphBox(std::uint16_t code, GGlyphMetrics& metrics) const
{
    GBitmapFontImp* imp = bitmapImplementation();
    return imp ? imp->glyphBox(code, metrics) : 0;
}

std::uint32_t GBitmapFont::binaryStoreSize() const
{
    return GFont::binaryStoreSize() + 4;
}

template <typename Out> void GBitmapFont::saveParts(Out& out) const
{
    GFont::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GBitmapFont::restoreParts(In& in)
{
    GFont::restoreGuts(in);
    if (gstored::good(in))
        (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GBitmapFont)
