// Reads arbitrary bytes as a PBM image through the job tool's own decoder:
// it must refuse what it cannot read and never read past the bytes; what
// it accepts is a 1-bit bitmap whose rows lie inside its bits. The bare
// reading accepts and refuses the same bytes, with no palette and every
// bit turned.
#include "PbmImage.h"

#include "GPaletteTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GBitmap image;
    const std::string error = jobtext::decodePbm(bytes, image);
    GBitmap bare;
    const std::string bareError = jobtext::decodePbm(bytes, bare, jobtext::PbmPalette::bare);
    if (bareError != error)
        std::abort();
    if (!error.empty()) {
        if (!image.isNull() || !bare.isNull())
            std::abort();
        return 0;
    }
    if (bare.isNull() || bare.palette() || bare.bitsPerPixel() != 1 || bare.bitsSize() != image.bitsSize() ||
        !(bare.bounds() == image.bounds()))
        std::abort();
    for (std::uint32_t i = 0; i < image.bitsSize(); ++i)
        if (bare.bits()[i] != static_cast<std::uint8_t>(~image.bits()[i]))
            std::abort();
    if (image.isNull() || image.bitsPerPixel() != 1 || !image.palette() || image.palette()->entries() != 2)
        std::abort();
    const GRect box = image.bounds();
    const auto width = static_cast<std::uint32_t>(box.right() - box.left());
    const auto height = static_cast<std::uint32_t>(box.bottom() - box.top());
    if (width == 0 || height == 0 || image.bitsSize() < (width + 7) / 8 * height)
        std::abort();
    // Every row can be delivered.
    std::uint8_t row[4096 + 1];
    for (std::uint32_t y = 0; y < height; ++y)
        (void)image.extractRow(row, 0, static_cast<std::int16_t>(std::min<std::uint32_t>(width, 8 * 4096)),
                               static_cast<std::int16_t>(y), 0);
    return 0;
}
