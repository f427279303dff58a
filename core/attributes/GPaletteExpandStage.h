#pragma once
// Expands rows of 1, 4 or 8 bits per pixel (palette indices, or grey levels
// when the source has no palette) into 24-bit blue, green, red rows. A
// source row standing several times is delivered that many times, one row
// each.

#include "GPixelConverterStage.h"

#include <cstdint>
#include <memory>

class GPaletteTable;

class GPaletteExpandStage : public GPixelConverterStage {
public:
    explicit GPaletteExpandStage(const GRect& rect);
    ~GPaletteExpandStage() override;

    /// 0 without a source, for a source depth other than 1, 4 or 8, or a
    /// source of no width. Otherwise builds the colour tables and returns 1.
    [[nodiscard]] int begin() override;
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// 3 x the source's width.
    std::uint32_t maxRowBytes() const override;
    /// 24.
    std::uint8_t bitsPerPixel() const override;
    /// Black, white; owned by the stage.
    GPaletteTable* palette() const override;

private:
    void expand(std::uint8_t* out) const noexcept;

    std::unique_ptr<GPaletteTable> palette_;
    std::uint8_t red_[256] = {};
    std::uint8_t green_[256] = {};
    std::uint8_t blue_[256] = {};
};
