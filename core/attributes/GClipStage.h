#pragma once
// Cuts its source's rows to the box of a clip that keeps the inside of its
// shape: rows above the box are skipped, and each row is moved left to the
// box's left edge (by whole bytes and bits) and cut at its right edge. Rows
// below the box are still delivered; the consumer stops at its row count.

#include "GRasterStage.h"

#include <cstdint>

class GClip;

class GClipStage : public GRasterStage {
public:
    /// `clip` stays the caller's and must outlive the stage.
    explicit GClipStage(const GClip* clip) noexcept : clip_(clip) {}

    /// 0 (nothing to cut, or cannot cut) without a source or clip, for a
    /// clip that keeps the outside or has no box, when the box misses the
    /// source's rectangle or covers it whole. Otherwise 1.
    [[nodiscard]] int begin() override;
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// The source's + 1: the bit shift reads one byte past the row.
    std::uint32_t maxRowBytes() const override;
    /// The clipped rectangle once begun, so later stages size their rows by
    /// it; the source's before.
    GRect bounds() const override;

    std::uint8_t endMask() const noexcept { return endMask_; }

private:
    const GClip* clip_;
    GRect clipped_;
    std::int32_t firstRead_ = 0;
    std::int32_t rowOffset_ = 0;
    std::int32_t columnOffset_ = 0;
    std::uint32_t clippedRowBytes_ = 0;
    std::uint8_t bitsPerPixel_ = 0;
    std::uint8_t bitShift_ = 0;
    std::uint8_t endMask_ = 0;
};
