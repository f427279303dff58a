#include "GPcl5eDownloadedFontList.h"

#include "GDownloadedFontRef.h"
#include "GFont.h"
#include "GFontImp.h"

const GDownloadedFontList::Entry*
GPcl5eDownloadedFontList::match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds) const
{
    return firstServing(info, request, kinds, ScalableRule::scalabilityOne);
}

GDownloadedFontRef* GPcl5eDownloadedFontList::findFor(GFont& font)
{
    const Entry* e = match(font.info(), font.request(), font.downloadKinds());
    return e ? font.setDownloadedFont(e->reference->clone()) : nullptr;
}

GDownloadedFontRef* GPcl5eDownloadedFontList::findFor(const GFontInfo& info, const GFontRequest& request)
{
    const Entry* e = match(info, request, GFontImp::trueTypeData | GFontImp::bitmapGlyphs);
    return e ? e->reference : nullptr;
}
