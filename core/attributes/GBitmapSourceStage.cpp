/*
 * Delivers a rectangle of a bitmap row by row. The constructor settles what stays fixed: the cut
 * rectangle, the row size, the delivered depth and a possible inverted palette. After that readRow
 * and skipRows only advance two counters, nextRow_ for the bitmap row to extract and rowNumber_
 * for the number reported, which may drift apart at the bottom.
 */
#include "GBitmapSourceStage.h"

#include "GColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "RWTPtrOrderedVector.h"

#include <algorithm>
#include <vector>

GBitmapSourceStage::GBitmapSourceStage(std::int32_t mode, const GRect& sourceRect, const GBitmap& bitmap)
    : bitmap_(bitmap), mode_(mode)
{
    // Rows and columns outside the bitmap are never asked for.
    const GRect b = bitmap_.bounds();
    const GRect inside(0, 0, std::max<std::int16_t>(b.width(), 0), std::max<std::int16_t>(b.height(), 0));
    inside.intersection(sourceRect, rect_);
    firstColumn_ = rect_.left();
    endColumn_ = rect_.right();
    nextRow_ = rect_.top();
    rowLimit_ = rect_.bottom();

    const std::uint8_t depth = bitmap_.bitsPerPixel();
    maxRowBytes_ = bitmap_.rowBytesFor(firstColumn_, endColumn_);
    grey_ = (mode == 0 || mode == 1 || mode == 4) && depth == 24;
    deliveredBitsPerPixel_ = grey_ ? 8 : depth;

    // Here the colours are inverted and the row bytes stay as they are: an entry 30, 100, 255
    // becomes 225, 155, 0.
    if (mode == 1 && !grey_) {
        if (const GPaletteTable* p = bitmap_.palette()) {
            const int n = p->entries();
            std::vector<GRGBColor> inverted;
            inverted.reserve(static_cast<std::size_t>(std::max(n, 0)));
            for (int i = 0; i < n; ++i) {
                const GRGBColor c = p->at(static_cast<std::size_t>(i))->rgb();
                inverted.emplace_back(static_cast<std::uint8_t>(255 - c.red()),
                                      static_cast<std::uint8_t>(255 - c.green()),
                                      static_cast<std::uint8_t>(255 - c.blue()), 255);
            }
            // The list takes addresses of the vector's elements, so `inverted` must be complete
            // before this and stay untouched until the table is built.
            RWTPtrOrderedVector<GColor> list;
            for (GRGBColor& c : inverted)
                list.append(&c);
            invertedPalette_ = std::make_unique<GPaletteTable>(list);
        }
    }
}

GBitmapSourceStage::~GBitmapSourceStage() = default;

std::int32_t GBitmapSourceStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                         std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    repeatCount = 1;
    coveredRows = 1;
    rowNumber = rowNumber_++;
    if (nextRow_ >= rowLimit_) {
        byteCount = 0;
        return 0;
    }
    const std::uint32_t n = bitmap_.extractRow(row, firstColumn_, endColumn_, nextRow_++, mode_);
    // Complementing a byte equals 255 minus it, so 0x30 becomes 0xCF. Mode 1 without grey is left
    // out because its palette already carries the inversion; doing both would change the indices
    // too.
    if (mode_ == 4 || (mode_ == 1 && grey_)) {
        for (std::uint32_t i = 0; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(~row[i]);
    }
    if (n != 0)
        byteCount = n;
    return 0;
}

void GBitmapSourceStage::skipRows(std::uint16_t count)
{
    rowNumber_ = static_cast<std::int16_t>(rowNumber_ + count);
    // The sum is formed in 32 bits and cut before narrowing, so it cannot wrap. With nextRow_ 10,
    // limit 12 and count 5, nextRow_ stops at 12 while rowNumber_ still grows by 5.
    nextRow_ = static_cast<std::int16_t>(std::min<std::int32_t>(nextRow_ + count, rowLimit_));
}

std::uint32_t GBitmapSourceStage::maxRowBytes() const
{
    return maxRowBytes_;
}

GRect GBitmapSourceStage::bounds() const
{
    return rect_;
}

std::uint8_t GBitmapSourceStage::bitsPerPixel() const
{
    return deliveredBitsPerPixel_;
}

GPaletteTable* GBitmapSourceStage::palette() const
{
    if (grey_)
        return nullptr;
    // This table belongs to the stage, so the pointer is valid only as long as the stage is.
    if (invertedPalette_)
        return invertedPalette_.get();
    return bitmap_.palette();
}
