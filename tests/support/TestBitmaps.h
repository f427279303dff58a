#pragma once
// Bitmap pieces the raster tests share: LZW-packed bitmaps as stored
// journals carry them (the expanded size as a 32-bit little-endian word,
// then the codec's stream) and palettes of RGB colours.

#include "GBitmap.h"
#include "GBitmapDescription.h"
#include "GLzwCodec.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace drvtest {

/// The codec's stream for `plain`.
inline std::string lzwStream(std::span<const std::uint8_t> plain)
{
    std::istringstream in(std::string(plain.begin(), plain.end()));
    std::ostringstream out;
    GLzwCodec codec;
    EXPECT_EQ(codec.compress(in, out), 1);
    return out.str();
}

/// A bitmap of `bounds` at `bitsPerPixel` (channel order 1, rows aligned to
/// 4) whose bits are `declared` and then `stream`, under `compression`.
inline GBitmap lzwPackedBitmap(std::uint32_t declared, const std::string& stream, const GRect& bounds,
                               std::uint8_t bitsPerPixel, std::int32_t compression = 3)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = static_cast<std::uint32_t>(4 + stream.size());
    d.bits = new std::uint8_t[d.byteSize];
    for (int i = 0; i < 4; ++i)
        d.bits[i] = static_cast<std::uint8_t>(declared >> (8 * i));
    std::copy(stream.begin(), stream.end(), d.bits + 4);
    d.rowAlignment = 4;
    d.bounds = bounds;
    d.bitsPerPixel = bitsPerPixel;
    d.channelOrder = 1;
    d.compression = compression;
    return GBitmap(d);
}

/// A palette of `colours` (red, green, blue; opaque), which the caller owns.
inline GPaletteTable* paletteOf(const std::vector<std::array<std::uint8_t, 3>>& colours)
{
    RWTPtrOrderedVector<GColor> list;
    std::vector<std::unique_ptr<GColor>> held;
    for (const auto& c : colours) {
        held.emplace_back(new GRGBColor(c[0], c[1], c[2], 255));
        list.insert(held.back().get());
    }
    return new GPaletteTable(list);
}

} // namespace drvtest
