#include "XlFontData.h"

#include "GSymbolSetValue.h"
#include "RWByteOrder.h"


// ---- Symbol sets -------------------------------------------------------------------

std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept
{
    return symbolSetValueOf(encoding);
}

// ---- Composite glyphs --------------------------------------------------------------

namespace {

/// Calls `visit` (offset of the record, flags, glyph index) for each
/// complete component record; false when the records run past the outline.
template <typename Visit> bool forEachComponent(const std::uint8_t* glyph, std::size_t length, Visit visit)
{
    constexpr std::uint16_t argsAreWords = 0x0001, haveScale = 0x0008, moreComponents = 0x0020,
                            haveXYScale = 0x0040, haveTwoByTwo = 0x0080;
    // Even a broken outline cannot make more components than it has bytes for.
    constexpr std::size_t maxComponents = 0xFFFF;
    if (!glyph || length < 10)
        return true;
    const auto at16 = [&](std::size_t p) { return rwbytes::loadBe16(glyph + p); };
    if (static_cast<std::int16_t>(at16(0)) >= 0)
        return true;
    std::size_t p = 10;
    for (std::size_t n = 0; n < maxComponents; ++n) {
        if (length - p < 4)
            return false;
        const std::uint16_t flags = at16(p);
        const std::uint16_t index = at16(p + 2);
        std::size_t size = 4 + ((flags & argsAreWords) ? 4 : 2);
        if (flags & haveScale)
            size += 2;
        else if (flags & haveXYScale)
            size += 4;
        else if (flags & haveTwoByTwo)
            size += 8;
        if (length - p < size)
            return false;
        visit(p, flags, index);
        p += size;
        if (!(flags & moreComponents))
            return true;
    }
    return true;
}

} // namespace

bool xlCompositeComponents(const std::uint8_t* glyph, std::size_t length, std::vector<std::uint16_t>& out)
{
    return forEachComponent(glyph, length, [&](std::size_t, std::uint16_t, std::uint16_t index) {
        out.push_back(index);
    });
}

void xlClearComponentMetrics(std::uint8_t* glyph, std::size_t length)
{
    constexpr std::uint16_t useMyMetrics = 0x0200;
    (void)forEachComponent(glyph, length, [&](std::size_t p, std::uint16_t flags, std::uint16_t) {
        if (flags & useMyMetrics)
            glyph[p] = static_cast<std::uint8_t>((flags & ~useMyMetrics) >> 8);
    });
}
