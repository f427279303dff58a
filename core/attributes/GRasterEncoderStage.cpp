/*
 * Gives encoders shared row arithmetic: the bytes a source row fills, a row read with its tail
 * cleared, and the padding up to the alignment.
 */
#include "GRasterEncoderStage.h"

#include <cstring>

GRasterEncoderStage::GRasterEncoderStage(std::uint16_t alignment, Invert invert) noexcept
    : alignment_(alignment ? alignment : 1), invert_(static_cast<std::int32_t>(invert))
{
}

std::uint32_t GRasterEncoderStage::sourceRowBytes() const
{
    if (!source_)
        return 0;
    // A reversed rectangle would give a negative size; it delivers nothing.
    std::int32_t width = source_->bounds().width();
    if (width <= 0)
        return 0;
    // The + 7 rounds up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2.
    return (static_cast<std::uint32_t>(source_->bitsPerPixel()) * static_cast<std::uint32_t>(width) + 7) / 8;
}

std::int32_t GRasterEncoderStage::readPaddedRow(std::uint8_t* input, std::uint32_t rowBytes,
                                                std::int16_t& rowNumber, std::uint32_t& byteCount,
                                                std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    const std::int32_t status = source_->readRow(input, rowNumber, byteCount, repeatCount, coveredRows);
    // A count of 0 means no row, so the buffer is left alone.
    if (byteCount != 0 && byteCount < rowBytes)
        std::memset(input + byteCount, 0, rowBytes - byteCount);
    return status;
}

std::uint32_t GRasterEncoderStage::padFor(std::uint32_t n) const noexcept
{
    std::uint32_t rest = n % alignment_;
    // With alignment 4, 10 bytes need 2 more and 8 need none.
    return rest ? alignment_ - rest : 0;
}
