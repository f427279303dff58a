/*
 * Decides which character codes, earlier downloads and symbol sets a font can use, and reads the
 * parts of composite glyphs. Both findFor overloads search through match, which first picks one
 * record kind and then applies that kind's own size rule. A hit for a GFont is attached as a
 * cloned handle that shares the record with the list. The glyph and symbol-set functions keep no
 * state and depend only on their arguments.
 */
#include "GZephrinFonts.h"

#include "GDeviceFontDescription.h"
#include "GFont.h"
#include "GFontImp.h"

#include <array>
#include <utility>

// ---- Code map -------------------------------------------------------------------

void GZephrinCodeMap::clear()
{
    GCharCodeMap::clear();
    // The free count is kept apart from the base map, so it must be refilled whenever the codes
    // start over.
    remaining_ = capacity;
}

void GZephrinCodeMap::nextCode()
{
    // Calls can go on after the codes run out; without the test the unsigned count would wrap to a
    // huge value.
    if (remaining_ > 0)
        --remaining_;
    const std::uint16_t current = next();
    // From 0xFEFF on the code sticks at 0xFFFF. A plain increment would enter the identity range
    // at 0xFF00 and finally wrap to 0.
    if (current == 0xFFFF || current >= lastMappedCode)
        setNext(0xFFFF);
    else if (current == 8191)
        setNext(8448);
    else
        setNext(static_cast<std::uint16_t>(current + 1));
}

// ---- Record handle -----------------------------------------------------------------

GZephrinDownloadedFontRef::GZephrinDownloadedFontRef(GPrinterLanguage* backEnd)
    : GDownloadedFontRef(new GZephrinDownloadedFont(backEnd))
{
}

GZephrinDownloadedFontRef::GZephrinDownloadedFontRef(GZephrinDownloadedFont* record) noexcept
    : GDownloadedFontRef(record)
{
}

GDownloadedFontRef* GZephrinDownloadedFontRef::clone() const
{
    // The new handle points at the same record, so no second download record comes into being.
    return new GZephrinDownloadedFontRef(record());
}

GZephrinDownloadedFont* GZephrinDownloadedFontRef::record() const noexcept
{
    return static_cast<GZephrinDownloadedFont*>(font());
}

std::uint32_t GZephrinDownloadedFontRef::userValue() const noexcept
{
    return record()->userValue();
}

void GZephrinDownloadedFontRef::setUserValue(std::uint32_t value) noexcept
{
    record()->setUserValue(value);
}

// ---- Downloaded-font list --------------------------------------------------------------

namespace {

bool sameSize(const GFontInfo& a, const GFontRequest& ra, const GFontInfo& b, const GFontRequest& rb)
{
    // Every field must match exactly; nothing is rounded or scaled to fit.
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
    // The request flag outranks the kinds, and TrueType outranks bitmap. With both kind bits set
    // and no flag, 3 is chosen and only entries of that kind are considered.
    const std::int32_t wanted = (request.requestFlags & GFontRequest::noGlyphPreparation) ? 1
                                : trueType                                                ? 3
                                                                                          : 2;
    for (const Entry* e = first(); e; e = e->next) {
        const GDownloadedFontRef* ref = e->reference;
        if (!ref || ref->kind() != wanted || e->info.faceName != info.faceName || e->info.italic != info.italic ||
            e->info.weight != info.weight || e->info.characterSet != info.characterSet)
            continue;
        bool qualifies = false;
        if (wanted == 1) {
            const GDeviceFontDescription* d = ref->description();
            // A scalable description serves any size; without one, the entry must have been made
            // for the same size, weight, angle and scale.
            qualifies = (d && d->scalability() != 0) || sameSize(e->info, e->request, info, request);
        } else if (wanted == 3) {
            // Outlines can be scaled, so height and angle are not compared, only the writing
            // direction.
            qualifies = trueType && e->info.vertical == info.vertical;
        } else {
            // Bitmap glyphs are fixed at one size and rotation, so the full comparison applies.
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
    // The font receives its own handle, and the list keeps the one it searched.
    return font.setDownloadedFont(e->reference->clone());
}

GDownloadedFontRef* GZephrinDownloadedFontList::findFor(const GFontInfo& info, const GFontRequest& request)
{
    const Entry* e = match(info, request, GFontImp::trueTypeData | GFontImp::bitmapGlyphs);
    return e ? e->reference : nullptr;
}

void GZephrinDownloadedFontList::unloadEncoding(std::int32_t encoding)
{
    // Entries stay linked here; only their records are told to unload.
    for (const Entry* e = first(); e; e = e->next)
        if (e->reference && e->reference->encoding() == encoding &&
            e->reference->kind() != GDownloadedFont::residentFont)
            e->reference->unload();
}

// ---- Composite glyphs --------------------------------------------------------------

bool xlCompositeComponents(const std::uint8_t* glyph, std::size_t length, std::vector<std::uint16_t>& out)
{
    constexpr std::uint16_t argsAreWords = 0x0001, haveScale = 0x0008, moreComponents = 0x0020,
                            haveXYScale = 0x0040, haveTwoByTwo = 0x0080;
    // Even a broken outline cannot make more components than it has bytes for.
    constexpr std::size_t maxComponents = 0xFFFF;
    // An outline too short for the 10-byte glyph header, or a null one, counts as having no
    // components, not as broken.
    if (!glyph || length < 10)
        return true;
    const auto at16 = [&](std::size_t p) { return static_cast<std::uint16_t>((glyph[p] << 8) | glyph[p + 1]); };
    // The header starts with a signed big-endian contour count, and a negative one marks a
    // composite: bytes FF FF read as -1.
    if (static_cast<std::int16_t>(at16(0)) >= 0)
        return true;
    std::size_t p = 10;
    for (std::size_t n = 0; n < maxComponents; ++n) {
        // The subtraction cannot wrap, because p starts at 10 with length at least 10 and moves on
        // only after its record is known to fit.
        if (length - p < 4)
            return false;
        const std::uint16_t flags = at16(p);
        const std::uint16_t index = at16(p + 2);
        // Flags and index take 4 bytes, followed by the arguments and an optional transform. Flags
        // 0x0029 mean word arguments, one scale and more to come: 4 + 4 + 2 = 10 bytes, so a
        // record at 10 is followed by one at 20.
        std::size_t size = 4 + ((flags & argsAreWords) ? 4 : 2);
        if (flags & haveScale)
            size += 2;
        else if (flags & haveXYScale)
            size += 4;
        else if (flags & haveTwoByTwo)
            size += 8;
        // Checking before the push keeps a cut-off record's index out of the result.
        if (length - p < size)
            return false;
        out.push_back(index);
        p += size;
        if (!(flags & moreComponents))
            return true;
    }
    return true;
}

// ---- Symbol sets -------------------------------------------------------------------

std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept
{
    // Encoding 3, for example, gives 621, which is 19 x 32 + 13, or set 19 with letter M. Ids 20
    // and 21 share one value.
    static constexpr std::array<std::pair<std::int32_t, std::uint16_t>, 23> table{{
        {1, 1},     {2, 2},     {3, 621},   {4, 629},     {5, 293},     {6, 180},   {7, 295},   {8, 296},
        {9, 310},   {12, 620},  {14, 306},  {15, 628},    {16, 590},    {17, 619},  {18, 579},  {19, 643},
        {20, 616},  {21, 616},  {22, 584},  {23, 596},    {53, 18540},  {54, 18604}, {55, 460},
    }};
    for (const auto& [id, value] : table)
        if (id == encoding)
            return value;
    return 0;
}
