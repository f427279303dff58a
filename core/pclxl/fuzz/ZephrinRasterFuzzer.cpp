// Arbitrary bytes as the LZW-packed bits of a small bitmap, sent through
// the PCL XL back-end's raster output (image or pattern): the declared size
// and the code stream must be checked, never trusted.
#include "GBitmap.h"
#include "GZephrin.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const std::uint8_t depths[] = {1, 4, 8, 24};
    const auto width = static_cast<std::int16_t>(1 + data[0] % 64);
    const auto height = static_cast<std::int16_t>(1 + data[1] % 64);
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = static_cast<std::uint32_t>(size - 3);
    d.bits = new std::uint8_t[d.byteSize + 1];
    std::copy(data + 3, data + size, d.bits);
    d.rowAlignment = 4;
    d.bounds = GRect(0, 0, width, height);
    d.bitsPerPixel = depths[data[2] % 4];
    d.compression = 3;
    const GBitmap bitmap(d);
    GZephrin back;
    (void)back.writeRaster(bitmap, nullptr, bitmap.bounds(), bitmap.bounds(), data[2] & 4 ? 1 : 0, 1);
    return 0;
}
