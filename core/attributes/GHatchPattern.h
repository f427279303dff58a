#pragma once
// A bitmap made from one of six fixed 8 x 8 hatch patterns and two colours.
// Pattern bits 0 take the first colour (palette index 0), so the hatch
// lines are drawn in the first colour.
//
// The class stores the id of GBitmap (551) and registers under its name
// only, so the id always creates a GBitmap. Stored form: GBitmap's, then a
// second u32 version word (1). Read back by id it restores as a GBitmap
// equal to it (the record's end is skipped); restored into a GHatchPattern
// it reads the second word too, without checking it.

#include "GBitmap.h"
#include "GRGBColor.h"

#include <cstdint>

class GHatchPattern : public GBitmap {
    GOBJECT_DECLARE(GHatchPattern)
public:
    /// The version word that follows GBitmap's stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// An empty handle.
    GHatchPattern() noexcept;
    /// The pattern of `style` (0 horizontal band, 1 vertical band, 2 and 3
    /// diagonals, 4 diagonal cross, any other value the cross of rows 0-1
    /// and columns 0-1): 8 x 8 at 1 bit, a two-colour palette.
    GHatchPattern(std::int32_t style, GRGBColor first, GRGBColor second);
    GHatchPattern(const GHatchPattern& other) noexcept = default;
    GHatchPattern& operator=(const GHatchPattern& other) noexcept = default;
    ~GHatchPattern() override;

    /// GBitmap's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
};
