/*
 * Narrows a raster source to a clip's box, rewriting each row in the caller's buffer. begin works
 * out the offsets, shift and mask once, and readRow applies them to every row. Until begin has
 * returned 1, readRow delivers nothing and bounds answers as the base stage does.
 */
#include "GClipStage.h"

#include "GClip.h"

#include <cstring>

int GClipStage::begin()
{
    // Cleared first, so an early return leaves the stage refusing reads even after an earlier
    // success.
    ready_ = 0;
    if (!source_ || !clip_ || clip_->region() != 0)
        return 0;
    GRect box;
    if (!clip_->bounds(box))
        return 0;
    const GRect sourceRect = source_->bounds();
    sourceRect.intersection(box, clipped_);
    if (clipped_.isEmpty() || clipped_ == sourceRect)
        return 0;
    // Edges far apart wrap the 16-bit sizes; such rectangles are not cut.
    if (sourceRect.width() <= 0 || sourceRect.height() <= 0 || clipped_.width() <= 0 ||
        clipped_.height() <= 0)
        return 0;
    bitsPerPixel_ = source_->bitsPerPixel();
    const std::uint64_t bpp = bitsPerPixel_;
    rowOffset_ = clipped_.top() - sourceRect.top();
    columnOffset_ = clipped_.left() - sourceRect.left();
    const std::uint64_t offsetBits = static_cast<std::uint64_t>(columnOffset_) * bpp;
    const std::uint64_t widthBits = static_cast<std::uint64_t>(clipped_.width()) * bpp;
    // At 1 bit per pixel, a box 3 columns in and 10 wide gives shift 3, 2 row bytes and end mask
    // 0xC0.
    bitShift_ = static_cast<std::uint8_t>(offsetBits % 8);
    clippedRowBytes_ = static_cast<std::uint32_t>((widthBits + 7) / 8);
    // 0 means the last byte is full and needs no masking.
    endMask_ = widthBits % 8 ? static_cast<std::uint8_t>(0xFFu << (8 - widthBits % 8)) : 0;
    maxRowBytes_ = source_->maxRowBytes() + 1;
    // A source that claims fewer bytes than its rectangle needs cannot be cut.
    if (offsetBits / 8 + clippedRowBytes_ + 1 > static_cast<std::uint64_t>(maxRowBytes_))
        return 0;
    firstRead_ = 0;
    ready_ = 1;
    return 1;
}

std::uint32_t GClipStage::maxRowBytes() const
{
    return maxRowBytes_;
}

GRect GClipStage::bounds() const
{
    return ready_ ? clipped_ : GRasterStage::bounds();
}

std::int32_t GClipStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                 std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    // The rows above the box are skipped once only; later reads carry on from there.
    if (!firstRead_) {
        firstRead_ = 1;
        if (rowOffset_ > 0)
            source_->skipRows(static_cast<std::uint16_t>(rowOffset_));
    }
    const std::int32_t status = source_->readRow(row, rowNumber, byteCount, repeatCount, coveredRows);
    rowNumber = static_cast<std::int16_t>(rowNumber - rowOffset_);
    // With height 10, row 8 repeated 4 times is cut to 2.
    const std::int32_t height = clipped_.height();
    // Rows at or past the bottom keep their count; the consumer stops there.
    if (rowNumber < height && rowNumber + repeatCount > height)
        repeatCount = static_cast<std::uint8_t>(height - rowNumber);
    if (byteCount == 0)
        return status;
    // Bytes the source left unwritten read as zero.
    if (byteCount < maxRowBytes_)
        std::memset(row + byteCount, 0, maxRowBytes_ - byteCount);
    if (columnOffset_ != 0) {
        const std::uint32_t skip = static_cast<std::uint32_t>(columnOffset_) * bitsPerPixel_ / 8;
        const std::uint8_t* from = row + skip;
        if (bitShift_ == 0) {
            std::memmove(row, from, clippedRowBytes_);
        } else {
            // Working upwards in place is sound because the bytes read never lie before the one
            // written. The last round reads one byte past the cut row, which begin's length check
            // made room for.
            const unsigned shift = bitShift_;
            for (std::uint32_t i = 0; i < clippedRowBytes_; ++i)
                row[i] = static_cast<std::uint8_t>((from[i] << shift) | (from[i + 1] >> (8 - shift)));
        }
    }
    // Clears the neighbouring pixels' bits right of the box.
    if (endMask_ != 0)
        row[clippedRowBytes_ - 1] &= endMask_;
    byteCount = clippedRowBytes_;
    return status;
}
