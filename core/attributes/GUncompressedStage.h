#pragma once
// Final stage that delivers rows as they are, each padded with zero bytes to
// the row alignment. The padding follows the byte count each row arrives
// with, so rows of any length pass. Works in the consumer's buffer: nothing
// is copied.

#include "GRasterEncoderStage.h"

class GUncompressedStage : public GRasterEncoderStage {
public:
    GUncompressedStage(std::uint16_t alignment, Invert invert) noexcept
        : GRasterEncoderStage(alignment, invert)
    {
    }

    /// The source's row read straight into `row`, inverted when asked, then
    /// zero pad bytes (never inverted) up to the alignment, counted in
    /// `byteCount`. No row before a successful begin().
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// 0 without a source; otherwise sizes the output (the source's
    /// maxRowBytes + alignment) and returns 1.
    [[nodiscard]] int begin() override;
    std::uint32_t maxRowBytes() const override;
};
