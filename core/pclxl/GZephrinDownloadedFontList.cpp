#include "GZephrinDownloadedFontList.h"

#include "GDeviceFontDescription.h"
#include "GDownloadedFontRef.h"
#include "GFont.h"
#include "GFontImp.h"

namespace {

bool sameSize(const GFontInfo& a, const GFontRequest& ra, const GFontInfo& b, const GFontRequest& rb)
{
    return a.height == b.height && ra.requestedItalic == rb.requestedItalic &&
           ra.requestedWeight == rb.requestedWeight && a.vertical == b.vertical &&
           ra.orientationAngle.degrees() == rb.orientationAngle.degrees() && a.xScale == b.xScale &&
           a.yScale == b.yScale;
}

} // namespace

const GDownloadedFontList::Entry* GZephrinDownloadedFontList::match(const GFontInfo& info,
                                                                    const GFontRequest& request,
                                                                    std::uint16_t kinds) const
{
    const bool trueType = (kinds & GFontImp::trueTypeData) != 0;
    const bool bitmap = (kinds & GFontImp::bitmapGlyphs) != 0;
    const std::int32_t wanted = (request.requestFlags & GFontRequest::noGlyphPreparation) ? 1
                                : trueType                                                ? 3
                                                                                          : 2;
    for (const Entry* e = first(); e; e = e->next) {
        const GDownloadedFontRef* ref = e->reference;
        if (!ref || ref->kind() != wanted || e->info.faceName != info.faceName ||
            e->info.italic != info.italic || e->info.weight != info.weight ||
            e->info.characterSet != info.characterSet)
            continue;
        bool qualifies = false;
        if (wanted == 1) {
            const GDeviceFontDescription* d = ref->description();
            qualifies = (d && d->scalability() != 0) || sameSize(e->info, e->request, info, request);
        } else if (wanted == 3) {
            qualifies = trueType && e->info.vertical == info.vertical;
        } else {
            qualifies = bitmap && sameSize(e->info, e->request, info, request);
        }
        if (qualifies)
            return e;
    }
    return nullptr;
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
