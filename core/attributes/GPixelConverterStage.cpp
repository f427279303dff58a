/*
 * Feeds the converter stages with source rows. takeSource must succeed first, since it records the
 * depth and edges and allocates the row buffer that nextSourceRow fills. Repeated rows are served
 * from that buffer without asking the source again, so a converter must leave its contents alone
 * between calls.
 */
#include "GPixelConverterStage.h"

#include "GColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "RWTPtrOrderedVector.h"

#include <algorithm>

GPixelConverterStage::~GPixelConverterStage() = default;

std::unique_ptr<GPaletteTable> GPixelConverterStage::blackAndWhite()
{
    GRGBColor black(0, 0, 0, 255);
    GRGBColor white(255, 255, 255, 255);
    RWTPtrOrderedVector<GColor> colours;
    // The vector points at local objects; this works because GPaletteTable stores copies.
    colours.append(&black);
    colours.append(&white);
    return std::make_unique<GPaletteTable>(colours);
}

bool GPixelConverterStage::takeSource()
{
    if (!source_)
        return false;
    sourceBitsPerPixel_ = source_->bitsPerPixel();
    if (sourceBitsPerPixel_ != 1 && sourceBitsPerPixel_ != 4 && sourceBitsPerPixel_ != 8)
        return false;
    const GRect b = source_->bounds();
    sourceLeft_ = b.left();
    sourceTop_ = b.top();
    sourceRight_ = b.right();
    // Worked out in 32 bits because two 16-bit edges can lie further apart than 16 bits hold:
    // -20000 to 20000 is 40000.
    const std::int32_t width = static_cast<std::int32_t>(sourceRight_) - sourceLeft_;
    if (width <= 0)
        return false;
    // The source writes up to its maxRowBytes; the pixels need the row's
    // bytes even when the source claims less.
    const std::uint32_t pixelBytes = (static_cast<std::uint32_t>(width) * sourceBitsPerPixel_ + 7) / 8;
    rowBuffer_ = std::make_unique<std::uint8_t[]>(std::max(source_->maxRowBytes(), pixelBytes));
    // Resetting both keeps a restarted stage from handing out repeats of a row that the new buffer
    // doesn't hold.
    nextRowNumber_ = 0;
    pendingRepeats_ = 0;
    return true;
}

std::uint32_t GPixelConverterStage::usedEntries(const GPaletteTable& palette) const
{
    // A palette of 300 entries gives 256 at 8 bits and 2 at 1 bit.
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(palette.entries(), 0)),
                                   1u << sourceBitsPerPixel_);
}

bool GPixelConverterStage::nextSourceRow(std::int16_t& rowNumber, std::uint8_t& repeatCount,
                                         std::uint8_t& coveredRows, std::int32_t& status)
{
    status = 0;
    // Repeats come before any new read, which would overwrite the buffer. If the source gives row
    // 5 three times, the first call returns 5 and leaves two pending, and the next two return 6
    // and 7.
    if (pendingRepeats_ > 0) {
        --pendingRepeats_;
        rowNumber = nextRowNumber_++;
        repeatCount = 1;
        coveredRows = 1;
        return true;
    }
    std::uint32_t count = 0;
    status = source_->readRow(rowBuffer_.get(), rowNumber, count, repeatCount, coveredRows);
    // A byte count of 0 marks the end, whatever the status says.
    if (count == 0)
        return false;
    if (repeatCount > 1) {
        pendingRepeats_ = repeatCount - 1u;
        nextRowNumber_ = static_cast<std::int16_t>(rowNumber + 1);
        repeatCount = 1;
    }
    return true;
}
