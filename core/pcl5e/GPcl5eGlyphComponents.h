#pragma once
// The component glyphs of a composite TrueType glyph, read from its `glyf`
// bytes (outside data: every record is bounds-checked, and a record cut
// short ends the walk with the components read before it).

#include <cstdint>
#include <span>
#include <vector>

/// The glyph indexes of the components in order; empty for a simple glyph
/// (numberOfContours 0 or more) or fewer than 10 bytes.
std::vector<std::uint16_t> compositeComponents(std::span<const std::uint8_t> glyph);
