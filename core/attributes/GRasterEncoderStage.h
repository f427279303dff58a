#pragma once
// Base of the output encoders, the last link of every raster chain. An
// encoder pads rows to a byte alignment and can invert every data byte
// (complement all its bits); pad bytes are always zero.

#include "GRasterStage.h"

#include <cstdint>

class GRasterEncoderStage : public GRasterStage {
public:
    /// Whether data bytes are complemented on the way out.
    enum class Invert : std::int32_t { No = 0, Yes = 1 };

    /// `alignment` is in bytes; 0 is taken as 1.
    GRasterEncoderStage(std::uint16_t alignment, Invert invert) noexcept;

    std::uint16_t alignment() const noexcept { return alignment_; }

protected:
    /// 0xFF when inverting, else 0: data bytes leave as `byte ^ xorMask()`.
    std::uint8_t xorMask() const noexcept { return invert_ ? 0xFF : 0x00; }
    /// Bytes of one source row, (bits per pixel x width + 7) / 8; 0 without a
    /// source or when the source's width is negative.
    std::uint32_t sourceRowBytes() const;
    /// Reads the source's next row into `input` and zero-fills it from the
    /// bytes delivered up to `rowBytes`, so that a short row lets no bytes
    /// of the row before through. `byteCount` 0 when the source has no row
    /// left; the source's status either way.
    std::int32_t readPaddedRow(std::uint8_t* input, std::uint32_t rowBytes, std::int16_t& rowNumber,
                               std::uint32_t& byteCount, std::uint8_t& repeatCount,
                               std::uint8_t& coveredRows);
    /// Zero bytes that bring `n` up to a multiple of the alignment.
    std::uint32_t padFor(std::uint32_t n) const noexcept;

    /// Row alignment in bytes, at least 1.
    std::uint16_t alignment_;
    /// Non-zero inverts every data byte.
    std::int32_t invert_;
};
