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

std::uint32_t GZephrinDownloadedFontList::unloadOldestExcept(const RWCString& keep)
{
    const Entry* oldest = nullptr;
    for (const Entry* e = first(); e; e = e->next) {
        GDownloadedFontRef* r = e->reference;
        if (!r || r->memory() == 0 ||
            (r->kind() != GDownloadedFont::trueTypeFont && r->kind() != GDownloadedFont::bitmapFont) ||
            r->name() == keep)
            continue;
        if (!oldest || r->sequence() < oldest->reference->sequence())
            oldest = e;
    }
    if (!oldest)
        return 0;
    const std::uint32_t freed = oldest->reference->memory();
    oldest->reference->unload();
    return freed;
}
