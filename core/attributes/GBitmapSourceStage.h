#pragma once
// First stage of every raster chain: delivers the rows of a rectangle of a
// bitmap, converted by one of the extractRow modes (grey, inverted grey,
// blue-green-red, red-green-blue, inverted). The stage keeps its own counted
// handle to the bitmap.
//
// Modes 0, 1 and 4 reduce bitmaps that deliver 24 bits per pixel to 8-bit
// grey (inverted in modes 1 and 4); palette bitmaps keep their rows, with an
// inverted palette in mode 1 and inverted bytes in mode 4.

#include "GBitmap.h"
#include "GRasterStage.h"

#include <cstdint>
#include <memory>

class GPaletteTable;

class GBitmapSourceStage : public GRasterStage {
public:
    /// The rectangle is cut to the bitmap's rows and columns; a rectangle
    /// with nothing inside the bitmap delivers no row.
    GBitmapSourceStage(std::int32_t mode, const GRect& sourceRect, const GBitmap& bitmap);
    ~GBitmapSourceStage() override;

    /// The next row of the rectangle, repeat count and covered rows 1;
    /// byte count 0 once the rectangle's bottom is reached. Status 0.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Moves past `count` rows (never beyond the bottom); they still count
    /// in the row numbers.
    void skipRows(std::uint16_t count) override;
    /// The bitmap's row bytes for the rectangle's columns at its delivered depth.
    std::uint32_t maxRowBytes() const override;
    /// The source rectangle (after cutting to the bitmap).
    GRect bounds() const override;
    /// 8 for grey delivery, else the bitmap's delivered depth.
    std::uint8_t bitsPerPixel() const override;
    /// Null for grey delivery, the inverted palette in mode 1, else the
    /// bitmap's palette.
    GPaletteTable* palette() const override;

private:
    GBitmap bitmap_;
    GRect rect_;
    std::int16_t firstColumn_ = 0;
    std::int16_t endColumn_ = 0;
    std::int16_t nextRow_ = 0;
    std::int16_t rowNumber_ = 0;
    std::uint8_t deliveredBitsPerPixel_ = 0;
    std::int32_t grey_ = 0;
    std::int16_t rowLimit_ = 0;
    std::int32_t mode_ = 0;
    std::unique_ptr<GPaletteTable> invertedPalette_;
};
