#pragma once
// Abstract base of the stages that rebuild each row pixel by pixel into
// another form (the dither stage, the palette expander). It keeps the left
// and top of the rectangle given to its constructor, which the converters
// use to place their patterns, and reads the source's rows of 1, 4 or 8
// bits per pixel for them.

#include "GRasterStage.h"

#include <cstdint>
#include <memory>

class GPaletteTable;

class GPixelConverterStage : public GRasterStage {
public:
    explicit GPixelConverterStage(const GRect& rect) noexcept : left_(rect.left()), top_(rect.top()) {}
    ~GPixelConverterStage() override;

    std::int16_t left() const noexcept { return left_; }
    std::int16_t top() const noexcept { return top_; }

protected:
    /// Black (index 0), white (index 1): the palette the converters deliver.
    static std::unique_ptr<GPaletteTable> blackAndWhite();

    /// Takes the source's depth and bounds and sizes the row buffer; no row
    /// stands pending afterwards. false without a source, for a depth other
    /// than 1, 4 or 8, or for a source of no width.
    bool takeSource();
    /// The number of pixels in a source row (after takeSource succeeded).
    std::uint32_t sourcePixels() const noexcept
    {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(sourceRight_) - sourceLeft_);
    }
    /// How many of `palette`'s entries a pixel of the source's depth can
    /// name, and so how many the converter's tables take.
    std::uint32_t usedEntries(const GPaletteTable& palette) const;
    /// Calls `place(byte)` for each value a byte of source pixels has when
    /// it holds `index` at one of its pixel places, the others 0: tables
    /// indexed this way read a pixel still in place in its byte.
    template <typename Place> void forEachPlacement(std::uint32_t index, Place place) const
    {
        for (std::uint32_t j = 0; j < 8 / sourceBitsPerPixel_; ++j)
            place((index << (sourceBitsPerPixel_ * j)) & 0xFF);
    }
    /// Reads the next source row into rowBuffer_. A row the source gives
    /// n times is handed out n times, once a call, each with its own row
    /// number and repeat count 1. false, with the source's status, when
    /// the source has no row left.
    bool nextSourceRow(std::int16_t& rowNumber, std::uint8_t& repeatCount, std::uint8_t& coveredRows,
                       std::int32_t& status);

    std::int16_t left_;
    std::int16_t top_;
    std::unique_ptr<std::uint8_t[]> rowBuffer_;
    std::uint32_t sourceBitsPerPixel_ = 0;
    std::int16_t sourceLeft_ = 0;
    std::int16_t sourceTop_ = 0;
    std::int16_t sourceRight_ = 0;

private:
    std::int16_t nextRowNumber_ = 0;
    std::uint32_t pendingRepeats_ = 0;
};
