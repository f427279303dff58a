// Decodes arbitrary run-length data as a bitmap from the application would
// bring it: the first two bytes give width and height, the third the code
// (even: 8-bit, odd: 4-bit); the rest is the data, in a buffer of exactly
// its size.
#include "BitmapExercise.h"
#include "GBitmap.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    GBitmapDescription d;
    d.bounds = GRect(0, 0, data[0], data[1]);
    d.compression = (data[2] & 1) ? 1 : 2;
    d.bitsPerPixel = (data[2] & 1) ? 4 : 8;
    d.rowAlignment = static_cast<std::uint8_t>(data[2] >> 1);
    d.byteSize = static_cast<std::uint32_t>(size - 3);
    d.ownsBits = 1;
    d.bits = d.byteSize ? new std::uint8_t[d.byteSize] : nullptr;
    if (d.bits)
        std::memcpy(d.bits, data + 3, d.byteSize);
    GBitmap bitmap(d);
    bitmapfuzz::exercise(bitmap);
    return 0;
}
