/*
 * Hands rows through unencoded: readRow() pulls each one from the source into the caller's buffer,
 * then inverts and pads it there. begin() must have succeeded first, since it sets the ready flag
 * and the size that maxRowBytes() reports.
 */
#include "GUncompressedStage.h"

#include "RasterScan.h"

#include <cstring>

int GUncompressedStage::begin()
{
    ready_ = 0;
    if (!source_)
        return 0;
    ready_ = 1;
    maxRowBytes_ = source_->maxRowBytes() + alignment_;
    return 1;
}

std::uint32_t GUncompressedStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::int32_t GUncompressedStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                         std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::int32_t status = source_->readRow(row, rowNumber, byteCount, repeatCount, coveredRows);
    std::uint32_t n = byteCount;
    // An empty row gets no padding, and the source's status still goes back.
    if (n == 0)
        return status;
    // Inversion comes before the padding, so that the pad bytes stay zero.
    if (invert_)
        rasterScan::copyXor(row, row, n, 0xFF);
    std::uint32_t pad = padFor(n);
    std::memset(row + n, 0, pad);
    byteCount = n + pad;
    return status;
}
