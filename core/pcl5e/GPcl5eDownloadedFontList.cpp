#include "GPcl5eDownloadedFontList.h"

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

const GDownloadedFontList::Entry*
GPcl5eDownloadedFontList::match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds) const
{
    const bool trueType = (kinds & GFontImp::trueTypeData) != 0;
    const bool bitmap = (kinds & GFontImp::bitmapGlyphs) != 0;
    const std::int32_t expected = (request.requestFlags & GFontRequest::noGlyphPreparation) ? 1
                                  : trueType                                                ? 3
                                                                                            : 2;
    for (const Entry* e = first(); e; e = e->next) {
        const GDownloadedFontRef* ref = e->reference;
        if (!ref || e->info.faceName != info.faceName || e->info.italic != info.italic ||
            e->info.weight != info.weight || e->info.characterSet != info.characterSet ||
            ref->kind() != expected)
            continue;
        bool serves = false;
        if (expected == GDownloadedFont::residentFont) {
            const GDeviceFontDescription* d = ref->description();
            serves = (d && d->scalability() == 1) || sameSize(e->info, e->request, info, request);
        } else if (expected == GDownloadedFont::trueTypeFont) {
            serves = trueType && e->info.vertical == info.vertical;
        } else {
            serves = bitmap && sameSize(e->info, e->request, info, request);
        }
        if (serves)
            return e;
    }
    return nullptr;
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
