// The PNG reader behind LoadBitmapW and the writer of the tests' pictures.
// Any bytes read without fault within the limits, and what the reader
// takes writes and reads back to the same pixels. The system's PNG library
// itself is not instrumented, so the input also drives the project's own
// side of the writer: a surface made from the bytes (size, format and
// pixels) writes and reads back to the same colours.
#include "winshim/gdi.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void surfaceRoundTrip(const std::uint8_t* data, std::size_t size)
{
    using winshim::gdi::PixelFormat;
    using winshim::gdi::Surface;
    if (size < 3)
        return;
    const int width = data[0] % 64;
    const int height = data[1] % 64;
    const PixelFormat format = data[2] & 1 ? PixelFormat::Mono1 : PixelFormat::Rgb32;
    Surface surface = Surface::make(width, height, format, 0);
    std::size_t at = 3;
    for (auto& pixel : surface.pixels) {
        std::uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
            v |= static_cast<std::uint32_t>(at < size ? data[at++] : 0) << (8 * i);
        pixel = format == PixelFormat::Mono1 ? v & 1 : v;
    }
    const auto bytes = winshim::gdi::encodePng(surface);
    if (width == 0 || height == 0) {
        if (!bytes.empty())
            std::abort();
        return;
    }
    const auto read = winshim::gdi::decodePng(bytes);
    if (!read || read->width != width || read->height != height || read->format != PixelFormat::Rgb32)
        std::abort();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (read->colour(x, y) != surface.colour(x, y))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const winshim::gdi::PngLimits limits{1u << 20, 512, 512, 1u << 16};
    const auto surface = winshim::gdi::decodePng(std::span(data, size), limits);
    if (surface) {
        if (surface->width > limits.maxWidth || surface->height > limits.maxHeight ||
            static_cast<std::size_t>(surface->width) * surface->height > limits.maxPixels ||
            surface->pixels.size() != static_cast<std::size_t>(surface->width) * surface->height)
            std::abort();
        const auto again = winshim::gdi::decodePng(winshim::gdi::encodePng(*surface));
        if (!again || *again != *surface)
            std::abort();
    }
    surfaceRoundTrip(data, size);
    return 0;
}
