/*
 * Turns rows of palette indices into 24-bit rows by way of three lookup tables. begin must succeed
 * before rows are read: it has the base class take the source, fills the tables and fixes the row
 * size. Each readRow then lets the base class fetch a source row, or repeat the one still in its
 * buffer, and expand looks up that buffer's pixels.
 */
#include "GPaletteExpandStage.h"

#include "GColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"

#include <algorithm>

GPaletteExpandStage::GPaletteExpandStage(const GRect& rect)
    : GPixelConverterStage(rect), palette_(blackAndWhite())
{
}

GPaletteExpandStage::~GPaletteExpandStage() = default;

int GPaletteExpandStage::begin()
{
    // Cleared first, so that after a failed begin readRow delivers no row instead of using tables
    // of an earlier run.
    ready_ = 0;
    if (!takeSource())
        return 0;
    if (const GPaletteTable* p = source_->palette()) {
        // Indices beyond the palette's entries keep these zeros and come out black.
        std::fill(std::begin(red_), std::end(red_), 0);
        std::fill(std::begin(green_), std::end(green_), 0);
        std::fill(std::begin(blue_), std::end(blue_), 0);
        const std::uint32_t used = usedEntries(*p);
        for (std::uint32_t i = 0; i < used; ++i) {
            const GRGBColor c = p->at(i)->rgb();
            // An entry is stored once for each place a pixel can have in its byte: at 4 bits,
            // index 5 fills slots 0x05 and 0x50.
            forEachPlacement(i, [&](std::uint32_t index) {
                red_[index] = c.red();
                green_[index] = c.green();
                blue_[index] = c.blue();
            });
        }
    } else {
        for (std::uint32_t i = 0; i < 256; ++i)
            red_[i] = green_[i] = blue_[i] = static_cast<std::uint8_t>(i);
    }
    maxRowBytes_ = 3 * sourcePixels();
    ready_ = 1;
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
    if (!nextSourceRow(rowNumber, repeatCount, coveredRows, status)) {
        byteCount = 0;
        return status;
    }
    expand(row);
    byteCount = maxRowBytes_;
    return status;
}

void GPaletteExpandStage::expand(std::uint8_t* out) const noexcept
{
    const std::uint8_t* in = rowBuffer_.get();
    const std::uint32_t pixels = sourcePixels();
    for (std::uint32_t k = 0; k < pixels; ++k) {
        std::uint32_t index;
        // The pixel is masked but not shifted down, which is why the tables hold every placement.
        // At 1 bit, pixel 10 is in[1] & 0x20, giving slot 0 or 32.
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
