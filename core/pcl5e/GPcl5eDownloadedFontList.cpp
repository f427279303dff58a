/*
 * Answers font lookups and unload requests by giving the base class's searches this back-end's
 * rules. Both findFor forms go through match, which fixes the scalability rule in one place. One
 * form attaches a clone to the font, the other lends the list's own handle.
 */
#include "GPcl5eDownloadedFontList.h"

#include "GDownloadedFontRef.h"
#include "GPcl5eDownloadedFont.h"
#include "GFont.h"
#include "GFontImp.h"

const GDownloadedFontList::Entry*
GPcl5eDownloadedFontList::match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds,
                                std::uint32_t fontSource, std::int32_t textEncoding) const
{
    return firstServing(info, request, kinds, ScalableRule::scalabilityOne, fontSource, textEncoding);
}

GDownloadedFontRef* GPcl5eDownloadedFontList::findFor(GFont& font, std::int32_t textEncoding)
{
    // Here the font's own kinds, source and encoding narrow the search.
    const Entry* e = match(font.info(), font.request(), font.downloadKinds(), fontSourceOf(font), textEncoding);
    return e ? font.setDownloadedFont(e->reference->clone()) : nullptr;
}

GDownloadedFontRef* GPcl5eDownloadedFontList::findFor(const GFontInfo& info, const GFontRequest& request)
{
    const Entry* e = match(info, request, GFontImp::trueTypeData | GFontImp::bitmapGlyphs);
    return e ? e->reference.get() : nullptr;
}

std::uint32_t GPcl5eDownloadedFontList::unloadOldestBefore(std::uint32_t sequence, const GPcl5eDownloadedFont* keep)
{
    // Strictly older: with a limit of 7, a record at 7 stays.
    return unloadOldestWhere(
        [&](const GDownloadedFontRef& ref) { return ref.sequence() < sequence && ref.font() != keep; });
}
