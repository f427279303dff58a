#include "XlFontData.h"

#include "GSymbolSetValue.h"


// ---- Symbol sets -------------------------------------------------------------------

std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept
{
    return symbolSetValueOf(encoding);
}

// ---- Composite glyphs --------------------------------------------------------------

bool xlCompositeComponents(const std::uint8_t* glyph, std::size_t length, std::vector<std::uint16_t>& out)
{
    constexpr std::uint16_t argsAreWords = 0x0001, haveScale = 0x0008, moreComponents = 0x0020,
                            haveXYScale = 0x0040, haveTwoByTwo = 0x0080;
    // Even a broken outline cannot make more components than it has bytes for.
    constexpr std::size_t maxComponents = 0xFFFF;
    if (!glyph || length < 10)
        return true;
    const auto at16 = [&](std::size_t p) {
        return static_cast<std::uint16_t>((glyph[p] << 8) | glyph[p + 1]);
    };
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
        out.push_back(index);
        p += size;
        if (!(flags & moreComponents))
            return true;
    }
    return true;
}
