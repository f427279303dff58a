#pragma once
// Scales its source's rows to the destination rectangle given to it.
// Vertically it skips source rows while shrinking and repeats them (as a
// repeat count) while enlarging; horizontally it picks source pixels of 1,
// 4, 8 or 24 bits. It always delivers a row: once the source runs dry it
// hands on zero rows, so consumers stop by counting rows.

#include "GRectStage.h"

#include <cstdint>
#include <memory>

class GScalingStage : public GRectStage {
public:
    explicit GScalingStage(const GRect& destinationRect);
    ~GScalingStage() override;

    /// 0 without a source, when the source or destination has no width or
    /// height, or when a horizontal scale meets a depth other than 1, 4, 8
    /// or 24. Otherwise sizes the stage and returns 1.
    [[nodiscard]] int begin() override;
    /// The next destination row with its repeat count. A source row that
    /// stands for more than 255 destination rows is delivered several times,
    /// at most 255 rows each.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Skips `count` destination rows and the source rows behind them.
    void skipRows(std::uint16_t count) override;
    std::uint32_t maxRowBytes() const override;

private:
    void skipSource(std::int64_t rows);
    void scaleRow(const std::uint8_t* in, std::uint8_t* out) const noexcept;

    GRect sourceRect_;
    std::int32_t sourceWidth_ = 0;
    std::int32_t destinationWidth_ = 0;
    std::int32_t sourceHeight_ = 0;
    std::int32_t destinationHeight_ = 0;
    std::int64_t vertical_ = 0;
    std::uint8_t bitsPerPixel_ = 0;
    std::uint32_t sourceMaxRowBytes_ = 0;
    std::int16_t rowCounter_ = 0;
    std::unique_ptr<std::uint8_t[]> input_;
    std::int32_t horizontalShrink_ = 0;
    std::int32_t verticalShrink_ = 0;
    std::int32_t horizontalScaling_ = 0;
    std::int32_t verticalScaling_ = 0;
    /// Source pixel of each destination pixel, built once in begin.
    std::unique_ptr<std::uint32_t[]> columns_;
    /// A row standing for more than 255 rows, kept for its later deliveries.
    std::unique_ptr<std::uint8_t[]> held_;
    std::uint32_t heldBytes_ = 0;
    std::int64_t pendingRepeats_ = 0;
};
