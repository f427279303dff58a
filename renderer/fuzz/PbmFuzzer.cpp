// Reads arbitrary bytes as a PBM image through the job tool's own decoder:
// it must refuse what it cannot read and never read past the bytes; what
// it accepts is a 1-bit bitmap whose rows lie inside its bits.
#include "PbmImage.h"

#include "GPaletteTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GBitmap image;
    const std::string error =
        renderer::decodePbm(std::string_view(reinterpret_cast<const char*>(data), size), image);
    if (!error.empty()) {
        if (!image.isNull())
            std::abort();
        return 0;
    }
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
