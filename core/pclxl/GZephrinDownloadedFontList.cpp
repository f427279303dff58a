/*
 * Looks for an entry that can serve a font again and unloads entries by last use or by encoding.
 * Both findFor overloads go through match; the one given a GFont narrows by its kinds, source and
 * encoding and attaches a clone.
 */
#include "GZephrinDownloadedFontList.h"

#include "GDownloadedFontRef.h"
#include "GFont.h"
#include "GFontImp.h"

const GDownloadedFontList::Entry*
GZephrinDownloadedFontList::match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds,
                                  std::uint32_t fontSource, std::int32_t textEncoding) const
{
    return firstServing(info, request, kinds, ScalableRule::scalabilityNonZero, fontSource, textEncoding);
}

GDownloadedFontRef* GZephrinDownloadedFontList::findFor(GFont& font, std::int32_t textEncoding)
{
    const Entry* e = match(font.info(), font.request(), font.downloadKinds(), fontSourceOf(font), textEncoding);
    if (!e)
        return nullptr;
    return font.setDownloadedFont(e->reference->clone());
}

GDownloadedFontRef* GZephrinDownloadedFontList::findFor(const GFontInfo& info, const GFontRequest& request)
{
    const Entry* e = match(info, request, GFontImp::trueTypeData | GFontImp::bitmapGlyphs);
    return e ? e->reference.get() : nullptr;
}

std::uint32_t GZephrinDownloadedFontList::unloadOldestBefore(std::uint32_t sequence, const RWCString& keep)
{
    // The comparison is strict, so an entry whose sequence equals the limit stays loaded.
    return unloadOldestWhere(
        [&](const GDownloadedFontRef& ref) { return ref.sequence() < sequence && ref.name() != keep; });
}

void GZephrinDownloadedFontList::unloadEncoding(std::int32_t encoding)
{
    // Resident entries are skipped even when their encoding matches.
    for (const Entry& e : entryList())
        if (e.reference->encoding() == encoding && e.reference->kind() != GDownloadedFont::residentFont)
            e.reference->unload();
}

