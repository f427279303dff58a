#pragma once
// What a raster operation leaves on the page, for a printer whose language
// cannot carry the operation: the back-end draws the result instead.
//
// A raster operation (a ternary operation of the brush's pattern P, the
// source S and the page D, bit by bit, 1 white) gives, for one source
// pixel, either a colour of its own or a colour that depends on the page.
// An image drawn with it becomes masks, one per colour it paints, each
// painting its colour where the mask's bit is 0 and leaving the page
// elsewhere. Where the result depends on the page and the page is not
// known, it is taken as white paper; an image drawn with an operation just
// before at the same place is known (an icon's mask, then its picture).
//
// Values; made and used by one back-end call at a time.

#include "GBitmap.h"
#include "GRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class RasterOperationResult {
public:
    using Rgb = std::array<std::uint8_t, 3>;

    /// Operation `code` (a ternary raster operation) with a solid brush of
    /// colour `brush`.
    RasterOperationResult(std::uint8_t code, const Rgb& brush) noexcept : code_(code), brush_(brush) {}

    /// The operation gives the source itself: a plain copy.
    bool isSourceCopy() const noexcept;
    /// The colour the operation gives for `source` over `page`.
    Rgb over(const Rgb& source, const Rgb& page) const noexcept;
    /// True when the result for `source` is the page itself (nothing drawn).
    bool keepsPage(const Rgb& source) const noexcept;
    /// True when the result for `source` does not depend on the page.
    bool ignoresPage(const Rgb& source) const noexcept;

    /// One image's result, a source pixel a cell: the colour painted or,
    /// for none, the page left as it was.
    struct Layer {
        GRect destination;
        std::int32_t width = 0, height = 0;
        std::vector<std::optional<Rgb>> cells;
    };
    /// The result of `source` of `bitmap` drawn on `destination`; `before`
    /// (may be null) is the layer drawn just before, which tells the page
    /// where it lies at the same place with the same cells. Empty when the
    /// bitmap's pixels cannot be read.
    std::optional<Layer> layerOf(const GBitmap& bitmap, const GRect& source, const GRect& destination,
                                 const Layer* before) const;

    /// A mask of `layer` for one colour: 1 bit a cell, 0 where the colour
    /// is painted, palette {colour, white}.
    struct Mask {
        Rgb colour{};
        GBitmap bitmap;
    };
    /// The layer's masks, one per colour it paints.
    static std::vector<Mask> masksOf(const Layer& layer);

private:
    std::uint8_t code_;
    Rgb brush_;
};
