#include "ResidentFonts.h"

#include "GBitmapFont.h"
#include "GBitmapFontImp.h"
#include "GDeviceFontList.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GObjectIterator.h"
#include "ResidentFontMetrics.h"
#include "StandInRenderer.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace renderer {

std::optional<GDeviceFontDescription> residentFontNamed(GObject* lists, const std::string& name,
                                                        std::uint16_t weight, bool installedOnly)
{
    // An object that is not a device-font list gives a null cast, so the loop ends at once and a
    // composite falls through to its children. For a real list, descriptionAt returning 0 marks
    // the end.
    const auto search = [&](GObject* o) -> std::optional<GDeviceFontDescription> {
        const auto* list = dynamic_cast<const GDeviceFontList*>(o);
        GDeviceFontDescription d;
        for (std::uint32_t i = 0; list && list->descriptionAt(i, d) != 0; ++i)
            if (d.weight() == weight && d.italic() == 0 && (!installedOnly || d.location() != 0) &&
                d.namesFace(name))
                return d;
        return std::nullopt;
    };
    if (auto found = search(lists))
        return found;
    if (!lists || !lists->isComposite())
        return std::nullopt;
    std::unique_ptr<GObjectIterator> it(lists->newIterator());
    while (it && (*it)())
        if (auto found = search(it->key()))
            return found;
    return std::nullopt;
}

std::optional<GDeviceFontDescription> nearestResidentFont(GObject* lists, const std::string& name,
                                                          std::uint16_t weight)
{
    static constexpr std::string_view bold = " Bold";
    // Only a weight of 0 is derived from the name: "Arial Bold" gives 700 and "Arial" 400, while
    // an explicit weight stands whatever the name says.
    if (weight == 0)
        weight = name.ends_with(bold) ? 700 : 400;
    const std::int32_t family = residentFamily(name);
    std::optional<GDeviceFontDescription> first;
    std::optional<GDeviceFontDescription> same;
    const auto search = [&](GObject* o) {
        const auto* list = dynamic_cast<const GDeviceFontList*>(o);
        GDeviceFontDescription d;
        // The test on same stops the scan at the first face of the right kind; first keeps the
        // earliest usable face across the lists as the fallback.
        for (std::uint32_t i = 0; list && list->descriptionAt(i, d) != 0 && !same; ++i) {
            if (d.weight() != weight || d.italic() != 0 || d.faceName().length() == 0)
                continue;
            if (!first)
                first = d;
            // The mask drops the low pitch bits, so a family of 0x12 compares as 0x10. A name of
            // unknown kind has family 0 and must not match here, which leaves the choice to first.
            if (family != 0 && (d.family() & 0xF0) == family)
                same = d;
        }
    };
    search(lists);
    if (lists && lists->isComposite()) {
        std::unique_ptr<GObjectIterator> it(lists->newIterator());
        while (!same && it && (*it)())
            search(it->key());
    }
    return same ? same : first;
}

GFont* residentFont(const GDeviceFontDescription& d, const std::string& face, std::int16_t height,
                    std::int16_t resolution, GRenderSession* session, const ResidentFontStyle& style)
{
    // A zero or negative height becomes 1 before any size is derived from it.
    height = std::max<std::int16_t>(height, 1);
    GFontInfo info{};
    info.faceName = face.c_str();
    info.xResolution = resolution;
    info.yResolution = resolution;
    info.height = height;
    // Provisional ascent, 75 for a height of 100. It has to be set before residentGlyphSource,
    // which overwrites it and the average and widest advances when it has a file.
    info.ascent = static_cast<std::int16_t>(height * 3 / 4);
    info.weight = d.weight();
    info.italic = d.italic();
    info.characterSet = d.defaultSymbolSet();
    info.xScale = 1.0f;
    info.yScale = 1.0f;
    info.extraValue1 = d.fixedPitch() != 0 ? 1 : 0;
    info.averageCharWidth = StandInGlyphSource::advanceFor(height);
    info.maxCharWidth = height;
    info.firstChar = 0x20;
    info.lastChar = 0xFF;
    info.defaultChar = 0x20;
    info.breakChar = 0x20;
    GFontRequest request{};
    request.requestedWeight = style.requestedWeight != 0 ? style.requestedWeight : d.weight();
    request.requestedItalic = style.requestedItalic;
    request.requestValue1 = d.defaultSymbolSet();
    // The printer's own widths where a metric-compatible face is known.
    std::unique_ptr<SfntGlyphSource> metrics(residentGlyphSource(face, d.weight(), height, info));
    auto* font = new GBitmapFont(style.glyphHandle, info, request, session);
    if (GBitmapFontImp* imp = font->bitmapImplementation()) {
        // The cast gives both arms one pointer type, and release gives up the local hold so the
        // source outlives this function.
        imp->setGlyphSource(metrics ? static_cast<GFontGlyphSource*>(metrics.release())
                                    : new StandInGlyphSource(height));
        // The glyphs come from the file the handle names from the first on.
        if (auto* r = dynamic_cast<StandInGlyphRasterizer*>(imp->rasterizer())) {
            r->setSize(height, 1.0f, 1.0f);
            r->setPoolHandle(style.glyphHandle);
        }
    }
    return font;
}

} // namespace renderer
