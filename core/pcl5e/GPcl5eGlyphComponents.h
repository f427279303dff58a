#pragma once
// The component glyphs of a composite TrueType glyph, as the download of
// PCL 5e asks for them: the shared walk of the fonts' composite records.

#include "GlyfComponents.h"

#include <cstdint>
#include <span>
#include <vector>

/// The glyph indexes of the whole component records in order; empty for a
/// simple glyph.
inline std::vector<std::uint16_t> compositeComponents(std::span<const std::uint8_t> glyph)
{
    return glyfcomponents::readComponents(glyph).glyphs();
}
