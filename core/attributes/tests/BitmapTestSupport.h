#pragma once
// Bitmaps for the bitmap and dither tests: built from a description over
// bits copied into a buffer of exactly the given size, so that a read past
// the data shows under AddressSanitizer.

#include "GBitmap.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "RWTPtrOrderedVector.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace bitmaptest {

using Bytes = std::vector<std::uint8_t>;

struct Format {
    std::uint8_t bitsPerPixel = 8;
    std::uint8_t planes = 1;
    std::int16_t width = 0;
    std::int16_t height = 1;
    std::int32_t channelOrder = 0;
    std::int32_t bottomUp = 0;
    std::uint8_t rowAlignment = 1;
    std::int32_t compression = 0;
    std::int32_t masksGiven = 0;
    std::uint32_t masks[3] = {0, 0, 0};
};

/// A description owning a copy of `bits` (exactly bits.size() bytes).
inline GBitmapDescription describe(const Format& f, const Bytes& bits, GPaletteTable* palette = nullptr)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = bits.empty() ? nullptr : new std::uint8_t[bits.size()];
    if (d.bits)
        std::memcpy(d.bits, bits.data(), bits.size());
    d.byteSize = static_cast<std::uint32_t>(bits.size());
    d.rowAlignment = f.rowAlignment;
    d.bounds = GRect(0, 0, f.width, f.height);
    d.bitsPerPixel = f.bitsPerPixel;
    d.planes = f.planes;
    d.channelOrder = f.channelOrder;
    d.compression = f.compression;
    d.palette = palette;
    d.bottomUp = f.bottomUp;
    d.masksGiven = f.masksGiven;
    d.redMask = f.masks[0];
    d.greenMask = f.masks[1];
    d.blueMask = f.masks[2];
    return d;
}

inline GBitmap makeBitmap(const Format& f, const Bytes& bits, GPaletteTable* palette = nullptr)
{
    return GBitmap(describe(f, bits, palette));
}

/// A palette of the given 0xRRGGBB colours, alpha 255.
inline GPaletteTable* makePalette(std::initializer_list<std::uint32_t> colours)
{
    std::vector<GRGBColor> values;
    for (std::uint32_t c : colours)
        values.emplace_back(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                            static_cast<std::uint8_t>(c), 255);
    RWTPtrOrderedVector<GColor> list;
    for (GRGBColor& c : values)
        list.append(&c);
    return new GPaletteTable(list);
}

/// One extracted span into a buffer of exactly rowBytesFor(a, b) bytes.
inline Bytes extract(const GBitmap& bitmap, std::int16_t a, std::int16_t b, std::int16_t row,
                     std::int32_t mode)
{
    std::vector<std::uint8_t> buffer(bitmap.rowBytesFor(a, b));
    std::uint32_t n = bitmap.extractRow(buffer.data(), a, b, row, mode);
    buffer.resize(n);
    return buffer;
}

/// The stored bytes of row `row` (plane 0) of a plain bitmap.
inline Bytes storedRow(const GBitmap& bitmap, std::uint32_t row)
{
    const GBitmapImp* imp = bitmap.imp();
    const std::uint8_t* p = imp->bits() + static_cast<std::size_t>(row) * imp->stride() * imp->planes();
    return Bytes(p, p + imp->rowBytes());
}

} // namespace bitmaptest
