// The PNG reader behind LoadBitmapW: any bytes read without fault within
// the limits, and what it reads writes and reads back to the same pixels.
#include "winshim/gdi.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const winshim::gdi::PngLimits limits{1u << 20, 512, 512, 1u << 16};
    const auto surface = winshim::gdi::decodePng(std::span(data, size), limits);
    if (!surface)
        return 0;
    if (surface->width > limits.maxWidth || surface->height > limits.maxHeight)
        std::abort();
    const auto again = winshim::gdi::decodePng(winshim::gdi::encodePng(*surface));
    if (!again || *again != *surface)
        std::abort();
    return 0;
}
