#include "GZephrinDownloadedFontList.h"

#include "GDownloadedFontRef.h"
#include "GFont.h"
#include "GFontImp.h"

const GDownloadedFontList::Entry*
GZephrinDownloadedFontList::match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds) const
{
    return firstServing(info, request, kinds, ScalableRule::scalabilityNonZero);
}

GDownloadedFontRef* GZephrinDownloadedFontList::findFor(GFont& font)
{
    const Entry* e = match(font.info(), font.request(), font.downloadKinds());
    if (!e)
        return nullptr;
    return font.setDownloadedFont(e->reference->clone());
}

GDownloadedFontRef* GZephrinDownloadedFontList::findFor(const GFontInfo& info, const GFontRequest& request)
{
    const Entry* e = match(info, request, GFontImp::trueTypeData | GFontImp::bitmapGlyphs);
    return e ? e->reference : nullptr;
}

void GZephrinDownloadedFontList::unloadEncoding(std::int32_t encoding)
{
    for (const Entry* e = first(); e; e = e->next)
        if (e->reference && e->reference->encoding() == encoding &&
            e->reference->kind() != GDownloadedFont::residentFont)
            e->reference->unload();
}

