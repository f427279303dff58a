// PNG through libpng's simplified interface: no ancillary chunks and fixed
// settings when writing, so equal pixels give equal bytes; reading checks
// the size against the limits before any pixel memory is taken.
#include "GdiState.h"

#include <png.h>

#include <fstream>
#include <iterator>

namespace winshim::gdi {

// Turns the surface into 8-bit samples and has libpng compress them. The pixel vector is taken to
// hold width * height values row by row, because libpng reads that many from raw. An empty result
// means failure or a surface without area.
std::vector<BYTE> encodePng(const Surface& surface)
{
    if (surface.width <= 0 || surface.height <= 0)
        return {};
    const bool mono = surface.format == PixelFormat::Mono1;
    const std::size_t channels = mono ? 1 : 3;
    std::vector<BYTE> raw(surface.pixels.size() * channels);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
        const std::uint32_t v = surface.pixels[i];
        if (mono) {
            // One byte per pixel, not one bit: a set pixel becomes 255 and a clear one 0 in 8-bit
            // grey.
            raw[i] = v ? 255 : 0;
        } else {
            // A COLORREF holds red in its low byte while the PNG row wants red first, so 0x0000FF
            // is written as 255, 0, 0.
            raw[3 * i] = GetRValue(v);
            raw[3 * i + 1] = GetGValue(v);
            raw[3 * i + 2] = GetBValue(v);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width);
    image.height = static_cast<png_uint_32>(surface.height);
    image.format = mono ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This libpng macro runs the writer without a target, just to learn the size. The pixels are
    // thus compressed twice, and both calls need the same arguments.
    if (!png_image_write_get_memory_size(image, size, 0, raw.data(), 0, nullptr))
        return {};
    std::vector<BYTE> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, raw.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    // The second call puts the number of bytes really written in size, so the vector is cut to
    // that.
    out.resize(size);
    return out;
}

// Encodes before opening, so an existing file is not truncated when there is nothing to write.
bool writePng(const Surface& surface, const std::string& path)
{
    const auto bytes = encodePng(surface);
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, which write and flush keep, so this one
    // test covers opening, writing and flushing.
    return static_cast<bool>(out.flush());
}

std::optional<Surface> decodePng(std::span<const BYTE> bytes, const PngLimits& limits)
{
    if (bytes.empty() || bytes.size() > limits.maxBytes)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads just the header, which fills in width and height for the limit checks.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    const auto width = static_cast<std::size_t>(image.width), height = static_cast<std::size_t>(image.height);
    if (width == 0 || height == 0 || width > static_cast<std::size_t>(limits.maxWidth)
        || height > static_cast<std::size_t>(limits.maxHeight) || width * height > limits.maxPixels) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer from the format: 2 x 2 pixels
    // in RGB need 12 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<BYTE> raw(PNG_IMAGE_SIZE(image));
    // A white background for any alpha keeps the read deterministic.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, raw.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Surface s = Surface::make(static_cast<int>(width), static_cast<int>(height), PixelFormat::Rgb32, 0);
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = RGB(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]);
    return s;
}

std::optional<Surface> readPng(const std::string& path, const PngLimits& limits)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<BYTE> bytes;
    char buf[65536];
    // The last, shorter block makes read fail but leaves its length in gcount, so it is still
    // appended. The next pass reads nothing and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buf, buf + in.gcount());
        // Tested after each block, so an oversized file is given up at most 64 KB past the limit.
        if (bytes.size() > limits.maxBytes)
            return std::nullopt;
    }
    return decodePng(bytes, limits);
}

} // namespace winshim::gdi
