/*
 * Walks the component records of a composite TrueType glyph and collects their glyph indexes,
 * ending early at truncated data.
 */
#include "GPcl5eGlyphComponents.h"

std::vector<std::uint16_t> compositeComponents(std::span<const std::uint8_t> glyph)
{
    constexpr std::uint16_t argumentsAreWords = 1u << 0, haveScale = 1u << 3, moreComponents = 1u << 5,
                            haveXYScale = 1u << 6, haveTwoByTwo = 1u << 7;
    std::vector<std::uint16_t> out;
    const auto at16 = [&](std::size_t p) {
        return static_cast<std::uint16_t>((glyph[p] << 8) | glyph[p + 1]);
    };
    // The first word is the signed contour count, negative for composites; the records start after
    // the 10-byte header.
    if (glyph.size() < 10 || static_cast<std::int16_t>(at16(0)) >= 0)
        return out;
    std::size_t p = 10;
    // Each record takes at least 6 bytes, which bounds the loop.
    while (glyph.size() - p >= 4) {
        const std::uint16_t flags = at16(p);
        const std::uint16_t index = at16(p + 2);
        std::size_t words = 2 + ((flags & argumentsAreWords) ? 2 : 1);
        if (flags & haveTwoByTwo)
            words += 4;
        if (flags & haveXYScale)
            words += 2;
        if (flags & haveScale)
            words += 1;
        // Keeps p within the glyph, so the unsigned subtraction in the loop condition cannot wrap.
        if (glyph.size() - p < 2 * words)
            break;
        out.push_back(index);
        p += 2 * words;
        if (!(flags & moreComponents))
            break;
    }
    return out;
}
