#pragma once
// The record from which a bitmap is made, passed by value. The field order
// is the one the rendering side fills in.

#include "GRect.h"

#include <cstdint>

class GPaletteTable;

struct GBitmapDescription {
    /// Non-zero: the bitmap frees `bits` (which must come from new[]).
    std::int32_t ownsBits = 0;
    /// The pixel rows, or run-length data for compression codes 1 and 2.
    std::uint8_t* bits = nullptr;
    /// Bytes at `bits`; no read goes beyond them.
    std::uint32_t byteSize = 0;
    /// Rows are padded to a multiple of this many bytes; 0 counts as 1.
    std::uint8_t rowAlignment = 1;
    /// left, top, right, bottom; width = right - left, height = bottom - top.
    GRect bounds;
    /// 1, 4, 8, 16, 24 or 32, per plane.
    std::uint8_t bitsPerPixel = 0;
    /// 1, or 3 for planar colour.
    std::uint8_t planes = 1;
    /// 1: colour bytes (and masks) are red, green, blue; else blue, green, red.
    std::int32_t channelOrder = 0;
    /// 0 plain rows, 1 4-bit run-length, 2 8-bit run-length, other values
    /// compressed bits the consumer expands.
    std::int32_t compression = 0;
    /// Adopted by the bitmap (null for none).
    GPaletteTable* palette = nullptr;
    /// Non-zero: the first stored row is the bottom row.
    std::int32_t bottomUp = 0;
    /// For 16 and 32 bits per pixel: non-zero when the three masks are given.
    std::int32_t masksGiven = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    /// Banded storage: 0 means contiguous rows.
    std::uint16_t bandStep = 0;
    std::int16_t rowsPerBand = 0;
    /// Carried, stored, copied and compared; no other meaning in the core.
    std::uint32_t bandExtra = 0;
};
