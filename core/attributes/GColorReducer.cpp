/*
 * Gives each pixel colour a palette index and builds the palette from the colours met. Rows go
 * through indexOf, which asks the hash table only when the colour differs from the previous one.
 */
#include "GColorReducer.h"

#include "GPaletteTable.h"
#include "GRGBColor.h"

GColorReducer::GColorReducer() noexcept = default;

std::uint8_t GColorReducer::lookup(std::uint32_t rgb) noexcept
{
    // Adding 1 keeps black (0x000000) apart from an empty slot, which is 0.
    const std::uint32_t key = rgb + 1;
    // The top 9 bits of the wrapped product give a starting slot from 0 to 511.
    std::uint32_t h = (rgb * 0x9E3779B1u) >> (32 - slotBits);
    for (; slotKey_[h] != 0; h = (h + 1) & (slotCount - 1)) {
        if (slotKey_[h] == key)
            return slotIndex_[h];
    }
    // A full list adds no slot either, so at least 256 slots stay empty and the probe loop ends.
    if (count_ == maxColours)
        return 0;
    std::uint8_t index = static_cast<std::uint8_t>(count_);
    list_[count_++] = rgb;
    slotKey_[h] = key;
    slotIndex_[h] = index;
    return index;
}

std::uint8_t GColorReducer::indexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    std::uint32_t rgb = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
    if (rgb != lastRgb_) {
        lastIndex_ = lookup(rgb);
        lastRgb_ = rgb;
    }
    return lastIndex_;
}

void GColorReducer::reduceRow(const std::uint8_t* bgr, std::uint32_t pixels, std::uint8_t* indices) noexcept
{
    for (std::uint32_t i = 0; i < pixels; ++i, bgr += 3)
        indices[i] = indexOf(bgr[2], bgr[1], bgr[0]);
}

GPaletteTable* GColorReducer::newPalette() const
{
    RWTPtrOrderedVector<GColor> colours(count_);
    for (std::uint32_t i = 0; i < count_; ++i)
        colours.append(new GRGBColor(static_cast<std::uint8_t>(list_[i] >> 16),
                                     static_cast<std::uint8_t>(list_[i] >> 8),
                                     static_cast<std::uint8_t>(list_[i]), 255));
    auto* palette = new GPaletteTable(colours);
    colours.clearAndDestroy();
    return palette;
}
