#pragma once
// Where a glyph bitmap sits relative to its origin. Bitmaps are 1 bit per
// pixel, most significant bit first, each row padded to 32 bits.

#include <cstdint>

struct GGlyphMetrics {
    std::int16_t left = 0;   ///< left edge relative to the origin
    std::int16_t top = 0;    ///< top edge relative to the origin, upward
    std::int16_t width = 0;  ///< pixels
    std::int16_t height = 0; ///< rows

    friend bool operator==(const GGlyphMetrics&, const GGlyphMetrics&) = default;

    /// Bytes of one padded row of a bitmap `width` pixels wide (0 for a
    /// negative width).
    static constexpr std::uint32_t rowBytes(std::int64_t width) noexcept
    {
        return width <= 0 ? 0u : static_cast<std::uint32_t>((width + 31) / 32 * 4);
    }
};
