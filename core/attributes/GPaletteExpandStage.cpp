#include "GPaletteExpandStage.h"

#include "GColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "RWTPtrOrderedVector.h"

#include <algorithm>

GPaletteExpandStage::GPaletteExpandStage(const GRect& rect) : GPixelConverterStage(rect)
{
    GRGBColor black(0, 0, 0, 255);
    GRGBColor white(255, 255, 255, 255);
    RWTPtrOrderedVector<GColor> colours;
    colours.append(&black);
    colours.append(&white);
    palette_ = std::make_unique<GPaletteTable>(colours);
}

GPaletteExpandStage::~GPaletteExpandStage() = default;

int GPaletteExpandStage::begin()
{
    ready_ = 1;
    if (!source_) {
        ready_ = 0;
        return 0;
    }
    sourceBitsPerPixel_ = source_->bitsPerPixel();
    const std::uint32_t depth = sourceBitsPerPixel_;
    if (depth != 1 && depth != 4 && depth != 8) {
        ready_ = 0;
        return 0;
    }
    const GRect b = source_->bounds();
    sourceLeft_ = b.left();
    sourceTop_ = b.top();
    sourceRight_ = b.right();
    const std::int32_t width = static_cast<std::int32_t>(sourceRight_) - sourceLeft_;
    if (width <= 0) {
        ready_ = 0;
        return 0;
    }
    const std::uint32_t pixelBytes = (static_cast<std::uint32_t>(width) * depth + 7) / 8;
    rowBuffer_ = std::make_unique<std::uint8_t[]>(std::max(source_->maxRowBytes(), pixelBytes));

    if (const GPaletteTable* p = source_->palette()) {
        std::fill(std::begin(red_), std::end(red_), 0);
        std::fill(std::begin(green_), std::end(green_), 0);
        std::fill(std::begin(blue_), std::end(blue_), 0);
        const std::uint32_t used =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(p->entries(), 0)), 1u << depth);
        for (std::uint32_t i = 0; i < used; ++i) {
            const GRGBColor c = p->at(i)->rgb();
            for (std::uint32_t j = 0; j < 8 / depth; ++j) {
                const std::uint32_t index = (i << (depth * j)) & 0xFF;
                red_[index] = c.red();
                green_[index] = c.green();
                blue_[index] = c.blue();
            }
        }
    } else {
        for (std::uint32_t i = 0; i < 256; ++i)
            red_[i] = green_[i] = blue_[i] = static_cast<std::uint8_t>(i);
    }
    maxRowBytes_ = 3 * static_cast<std::uint32_t>(width);
    pendingRepeats_ = 0;
    return 1;
}

std::uint32_t GPaletteExpandStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint8_t GPaletteExpandStage::bitsPerPixel() const
{
    return 24;
}

GPaletteTable* GPaletteExpandStage::palette() const
{
    return palette_.get();
}

std::int32_t GPaletteExpandStage::readRow(std::uint8_t* row, std::int16_t& rowNumber,
                                          std::uint32_t& byteCount, std::uint8_t& repeatCount,
                                          std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::int32_t status = 0;
    if (pendingRepeats_ > 0) {
        --pendingRepeats_;
        rowNumber = nextRowNumber_++;
        repeatCount = 1;
        coveredRows = 1;
    } else {
        std::uint32_t count = 0;
        status = source_->readRow(rowBuffer_.get(), rowNumber, count, repeatCount, coveredRows);
        if (count == 0) {
            byteCount = 0;
            return status;
        }
        if (repeatCount > 1) {
            pendingRepeats_ = repeatCount - 1u;
            nextRowNumber_ = static_cast<std::int16_t>(rowNumber + 1);
            repeatCount = 1;
        }
    }
    expand(row);
    byteCount = maxRowBytes_;
    return status;
}

void GPaletteExpandStage::expand(std::uint8_t* out) const noexcept
{
    const std::uint8_t* in = rowBuffer_.get();
    const auto pixels = static_cast<std::uint32_t>(static_cast<std::int32_t>(sourceRight_) - sourceLeft_);
    for (std::uint32_t k = 0; k < pixels; ++k) {
        std::uint32_t index;
        if (sourceBitsPerPixel_ == 8)
            index = in[k];
        else if (sourceBitsPerPixel_ == 4)
            index = in[k >> 1] & ((k & 1) ? 0x0F : 0xF0);
        else
            index = in[k >> 3] & (0x80u >> (k & 7));
        out[3 * k] = blue_[index];
        out[3 * k + 1] = green_[index];
        out[3 * k + 2] = red_[index];
    }
}
