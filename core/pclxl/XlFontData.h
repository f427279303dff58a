#pragma once
// Font data the PCL XL back-end reads or writes: symbol-set values and the
// components of TrueType composite outlines.

#include <cstddef>
#include <cstdint>
#include <vector>

/// The PCL symbol-set value of an encoding id (set number x 32 + letter - 64);
/// 0 for an encoding without one.
std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept;

/// The component glyph indexes of a TrueType glyph outline (`glyf` bytes),
/// appended to `out` in order; nothing for a simple glyph. False when the
/// component records run past the outline (the complete ones are kept).
bool xlCompositeComponents(const std::uint8_t* glyph, std::size_t length, std::vector<std::uint16_t>& out);

/// Clears the use-my-metrics flag of every complete component record of a
/// TrueType composite outline (`glyf` bytes, changed in place); nothing for
/// a simple glyph.
void xlClearComponentMetrics(std::uint8_t* glyph, std::size_t length);
