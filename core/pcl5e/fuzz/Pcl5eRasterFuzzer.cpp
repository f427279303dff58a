// A bitmap as a stored journal may carry it (LZW bits with their size word,
// or plain rows) through the PCL 5e raster output in each colour mode: the
// expansion and the row loop stay inside their buffers. Byte 0 picks the
// colour mode and depth, bytes 1 and 2 the size, byte 3 the compression;
// the rest are the bits.
#include "GBitmap.h"
#include "GPcl5e.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const std::uint8_t depths[] = {1, 4, 8, 24};
    GBitmapDescription d;
    d.bitsPerPixel = depths[data[0] & 3];
    d.bounds =
        GRect(0, 0, static_cast<std::int16_t>(1 + data[1] % 64), static_cast<std::int16_t>(1 + data[2] % 64));
    d.compression = data[3] & 1 ? 3 : 0;
    d.channelOrder = 1;
    d.byteSize = static_cast<std::uint32_t>(size - 4);
    d.ownsBits = 1;
    d.bits = new std::uint8_t[d.byteSize + 1];
    std::memcpy(d.bits, data + 4, d.byteSize);
    const GBitmap bitmap(d);
    GPcl5e lang;
    lang.setColorMode((data[0] >> 2) % 3);
    const GRect source = d.bounds;
    const GRect destination(10, 10, static_cast<std::int16_t>(10 + 2 * source.width()),
                            static_cast<std::int16_t>(10 + source.height()));
    lang.writeRaster(bitmap, nullptr, source, destination, (data[0] >> 4) & 1, 1, (data[0] >> 5) & 1);
    return 0;
}
