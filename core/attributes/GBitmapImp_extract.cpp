// Row extraction: one span of one row, converted into the caller's buffer.
// The checks run once per call; the loops below them read only inside the
// row they were given.
#include "GBitmapImp.h"

#include <cstring>
#include <utility>

namespace {

// The weights add up to 100, so three components of 255 give exactly 255 and the result fits a
// byte. The division truncates: pure red gives 7650 / 100 = 76.
inline std::uint32_t grey(std::uint32_t red, std::uint32_t green, std::uint32_t blue) noexcept
{
    return (30 * red + 59 * green + 11 * blue) / 100;
}

// Scales a colour component of `count` bits to 8 bits by integer steps:
// 5-bit values become 0 to 248 in steps of 8.
struct ComponentScale {
    // At most one of multiply and divide differs from 1; an 8-bit component leaves both at 1 and
    // passes through unscaled.
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t multiply = 1;
    std::uint32_t divide = 1;

    // Shifting a 32-bit value by 32 or more is undefined, so the shift is cut to 0 to 31.
    ComponentScale(std::uint32_t m, std::uint8_t s, std::uint8_t count) noexcept : mask(m), shift(s & 31)
    {
        if (count == 0) {
            mask = 0; // a zero mask has no scale: the component is 0
        } else if (count > 8) {
            // Ten bits give 1023 / 255 = 4, and 1023 / 4 is 255 again. The 64-bit shift, with 32
            // and above set apart, keeps the full mask width from overflowing.
            const std::uint64_t top = (count >= 32 ? 0xFFFFFFFFull : (1ull << count) - 1);
            divide = static_cast<std::uint32_t>(top / 255);
        } else if (count < 8) {
            // Six bits give 255 / 63 = 4, so the largest value becomes 252, not 255.
            multiply = 255u / ((1u << count) - 1);
        }
    }

    /// Masks wider than 8 bits are rare: the others are spared the division.
    template <bool Divides> std::uint32_t get(std::uint32_t pixel) const noexcept
    {
        std::uint32_t v = ((pixel & mask) >> shift) * multiply;
        if constexpr (Divides)
            v /= divide;
        // The limit matters for masks with gaps: 0x0101 has count 2 and so multiply 85, but the
        // masked value can be 257, and 257 * 85 is far above 255.
        return v > 255 ? 255 : v;
    }
};

// Splits each 16- or 32-bit little-endian pixel through the masks and hands
// red, green and blue to `emit`.
template <bool Wide, bool Divides, typename Emit>
void splitPixelsBy(const std::uint8_t* p, std::uint32_t count, const ComponentScale (&scale)[3],
                   Emit emit) noexcept
{
    const ComponentScale red = scale[0], green = scale[1], blue = scale[2];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t pixel;
        if constexpr (Wide) {
            // Built from single bytes, so neither the host's byte order nor the alignment of `p`
            // matters. In the 16-bit case, bytes 0x00 0x7C make 0x7C00, which the default masks
            // split into red 31, scaled to 248, and zero for the others.
            pixel = p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
                    static_cast<std::uint32_t>(p[3]) << 24;
            p += 4;
        } else {
            pixel = p[0] | static_cast<std::uint32_t>(p[1]) << 8;
            p += 2;
        }
        emit(i, red.get<Divides>(pixel), green.get<Divides>(pixel), blue.get<Divides>(pixel));
    }
}

template <bool Wide, typename Emit>
void splitPixels(const std::uint8_t* p, std::uint32_t count, const ComponentScale (&scale)[3],
                 Emit emit) noexcept
{
    // One wide mask sends all three components through the division; for the narrow ones it
    // divides by 1 and changes nothing.
    if (scale[0].divide != 1 || scale[1].divide != 1 || scale[2].divide != 1)
        splitPixelsBy<Wide, true>(p, count, scale, emit);
    else
        splitPixelsBy<Wide, false>(p, count, scale, emit);
}

// The choice of output is made once here, outside the pixel loop, and each branch hands its own
// lambda to splitPixels. Grey writes one byte a pixel, the colour branches three.
template <bool Wide>
void convertPixels(const std::uint8_t* p, std::uint32_t count, const ComponentScale (&scale)[3], bool toGrey,
                   bool redWeighted, bool swap, std::uint8_t* out) noexcept
{
    if (toGrey && redWeighted)
        splitPixels<Wide>(p, count, scale,
                          [out](std::uint32_t i, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                              out[i] = static_cast<std::uint8_t>((30 * r + 59 * g + 11 * b) / 100);
                          });
    else if (toGrey)
        splitPixels<Wide>(p, count, scale,
                          [out](std::uint32_t i, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                              out[i] = static_cast<std::uint8_t>((11 * r + 59 * g + 30 * b) / 100);
                          });
    else if (swap)
        splitPixels<Wide>(p, count, scale,
                          [out](std::uint32_t i, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                              out[3 * i] = static_cast<std::uint8_t>(r);
                              out[3 * i + 1] = static_cast<std::uint8_t>(g);
                              out[3 * i + 2] = static_cast<std::uint8_t>(b);
                          });
    else
        splitPixels<Wide>(p, count, scale,
                          [out](std::uint32_t i, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                              out[3 * i] = static_cast<std::uint8_t>(b);
                              out[3 * i + 1] = static_cast<std::uint8_t>(g);
                              out[3 * i + 2] = static_cast<std::uint8_t>(r);
                          });
}

// Moves a span left by `s` bits (1 to 7): byte k = (src[k] << s) | (src[k + 1] >> (8 - s)).
// `avail` is the number of source bytes that may be read; a byte past them reads as 0.
void shiftLeft(const std::uint8_t* src, std::uint32_t avail, std::uint32_t s, std::uint8_t* out,
               std::uint32_t length) noexcept
{
    std::uint32_t k = 0;
    // Eight bytes at a time while the byte after them is still readable.
    for (; k + 8 <= length && k + 8 < avail; k += 8) {
        // The eight bytes are joined with the first one highest, so a single shift carries bits
        // across all of them; the ninth byte fills the low end. Bits pushed out at the top belong
        // to pixels before the span.
        std::uint64_t w = 0;
        for (int i = 0; i < 8; ++i)
            w = w << 8 | src[k + i];
        w = w << s | static_cast<std::uint64_t>(src[k + 8] >> (8 - s));
        for (int i = 7; i >= 0; --i, w >>= 8)
            out[k + i] = static_cast<std::uint8_t>(w);
    }
    for (; k < length; ++k) {
        // With s = 3, bytes 0xAB 0xCD give 0x58 | 0x06 = 0x5E. Bits after the span in the last
        // output byte are not cleared; they hold whatever follows in the row.
        const std::uint32_t next = k + 1 < avail ? src[k + 1] : 0;
        out[k] = static_cast<std::uint8_t>((src[k] << s) | (next >> (8 - s)));
    }
}

enum class Format { none, bit1, bit1Planar, bit4, byte8, byte8Planar, word16, rgb24, word32 };

// Pairs of depth and plane count that are not listed give none, which extractRow answers with zero
// bytes.
Format formatOf(std::uint8_t bitsPerPixel, std::uint8_t planes) noexcept
{
    if (planes == 1) {
        switch (bitsPerPixel) {
        case 1:
            return Format::bit1;
        case 4:
            return Format::bit4;
        case 8:
            return Format::byte8;
        case 16:
            return Format::word16;
        case 24:
            return Format::rgb24;
        case 32:
            return Format::word32;
        default:
            return Format::none;
        }
    }
    if (planes == 3 && bitsPerPixel == 1)
        return Format::bit1Planar;
    if (planes == 3 && bitsPerPixel == 8)
        return Format::byte8Planar;
    return Format::none;
}

inline std::uint32_t bitAt(const std::uint8_t* row, std::uint32_t column) noexcept
{
    // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
    return (row[column >> 3] >> (7 - (column & 7))) & 1u;
}

} // namespace

std::uint32_t GBitmapImp::extractRow(std::uint8_t* buffer, std::int16_t a, std::int16_t b, std::int16_t row,
                                     std::int32_t mode) const noexcept
{
    // Widened to 32 bits before subtracting; an empty or reversed span leaves the buffer untouched
    // and returns 0.
    const std::int32_t n = static_cast<std::int32_t>(b) - a;
    if (n <= 0 || !buffer)
        return 0;
    const std::uint32_t delivered = deliveredBitsPerPixel();
    const std::uint32_t length = (delivered * static_cast<std::uint32_t>(n) + 7) / 8;
    // Modes other than 2 and 3 of the enumeration take the grey path, but only for formats
    // delivered at 24 bits; at lower depths the mode does not turn pixels grey.
    const bool toGrey =
        delivered == 24 && (mode == greyMode || mode == invertedGreyMode || mode == invertedMode);
    // True when the stored order and the wanted one differ: order 1 with rgbMode needs no
    // exchange, nor does order 0 with bgrMode. Any mode but rgbMode counts as blue first here.
    const bool swap = (channelOrder_ == 1) != (mode == rgbMode);
    const Format format = formatOf(bitsPerPixel_, planes_);
    // The format is tested as well because other pairs of depth and planes can also multiply to 24
    // without having a conversion; those keep the full length of zeros.
    const bool perPixelGrey = toGrey && (format == Format::word16 || format == Format::rgb24 ||
                                         format == Format::word32 || format == Format::byte8Planar);
    // A grey span of 10 pixels has length 30 and delivers 10 bytes.
    const std::uint32_t result = perPixelGrey ? length / 3 : length;

    const std::int32_t r = bottomUp_ ? static_cast<std::int16_t>(bounds_.bottom() - row - 1) : row;
    const std::uint32_t planeCount = (format == Format::bit1Planar || format == Format::byte8Planar) ? 3 : 1;
    std::int64_t offsets[3] = {-1, -1, -1};
    bool readable = format != Format::none && a >= 0 && b <= width() && r >= 0 && r < height();
    // Every plane of the row has to lie inside the bits; the first one that does not ends the loop
    // and the whole span becomes zero.
    for (std::uint32_t k = 0; readable && k < planeCount; ++k) {
        offsets[k] = rowOffset(r, k);
        readable = offsets[k] >= 0;
    }
    // Past this point the span lies inside the row and each plane used has a valid offset, so the
    // cases below do no further range checks.
    if (!readable) {
        std::memset(buffer, 0, result);
        return result;
    }

    const std::uint8_t* src = bits_ + offsets[0];
    const std::uint32_t first = static_cast<std::uint32_t>(a);
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    std::uint8_t* out = buffer;

    switch (format) {
    case Format::bit1: {
        const std::uint32_t start = first >> 3;
        const std::uint32_t s = first & 7;
        // A span starting on a byte boundary is copied as it is; shiftLeft is for the other seven
        // positions.
        if (s == 0) {
            std::memcpy(out, src + start, length);
            break;
        }
        // The byte after the span may lie past the row: it reads as 0.
        shiftLeft(src + start, rowBytes_ - start, s, out, length);
        break;
    }
    case Format::bit1Planar: {
        const std::uint8_t* p0 = bits_ + offsets[0];
        const std::uint8_t* p1 = bits_ + offsets[1];
        const std::uint8_t* p2 = bits_ + offsets[2];
        // Exchanging planes 0 and 2 exchanges the nibble's bits of value 4 and 1; plane 1 stays in
        // the middle.
        if (swap)
            std::swap(p0, p2);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t c = first + i;
            const std::uint32_t nibble = 4 * bitAt(p0, c) + 2 * bitAt(p1, c) + bitAt(p2, c);
            // The first pixel of each pair goes to the high nibble by plain assignment, which also
            // clears the low one, so the buffer needs no clearing beforehand.
            if (i & 1)
                out[i >> 1] = static_cast<std::uint8_t>(out[i >> 1] | nibble);
            else
                out[i >> 1] = static_cast<std::uint8_t>(nibble << 4);
        }
        // An odd count leaves the last low nibble without a pixel; it is filled with 7, all three
        // plane bits set. With 3 pixels that is the low half of out[1].
        if (count & 1)
            out[count >> 1] = static_cast<std::uint8_t>(out[count >> 1] | 7);
        break;
    }
    case Format::bit4: {
        // Column 3 lies in the low nibble of byte 1, so odd columns start there and the row is
        // moved left by 4 bits.
        const std::uint32_t start = first >> 1;
        if ((first & 1) == 0) {
            std::memcpy(out, src + start, length);
            break;
        }
        shiftLeft(src + start, rowBytes_ - start, 4, out, length);
        break;
    }
    case Format::byte8:
        // One byte is one pixel here, so the stored values go out unchanged in every mode.
        std::memcpy(out, src + first, count);
        break;
    case Format::byte8Planar: {
        // Planes stand where the bytes of a 24-bit pixel do: plane 0 is red
        // when the channel order is 1, blue otherwise.
        const std::uint8_t* p0 = bits_ + offsets[0] + first;
        const std::uint8_t* p1 = bits_ + offsets[1] + first;
        const std::uint8_t* p2 = bits_ + offsets[2] + first;
        if (toGrey) {
            // grey() expects red first, so the planes are put in that order from the channel order
            // alone; `swap` also depends on the mode and would not do here.
            if (channelOrder_ != 1)
                std::swap(p0, p2);
            for (std::uint32_t i = 0; i < count; ++i)
                out[i] = static_cast<std::uint8_t>(grey(p0[i], p1[i], p2[i]));
            break;
        }
        if (swap)
            std::swap(p0, p2);
        for (std::uint32_t i = 0; i < count; ++i, out += 3) {
            out[0] = p0[i];
            out[1] = p1[i];
            out[2] = p2[i];
        }
        break;
    }
    case Format::word16:
    case Format::word32: {
        // Built once per call, so the divisions that find each scale are not repeated for every
        // pixel.
        const ComponentScale scale[3] = {{channels_[0].mask, channels_[0].shift, channels_[0].count},
                                         {channels_[1].mask, channels_[1].shift, channels_[1].count},
                                         {channels_[2].mask, channels_[2].shift, channels_[2].count}};
        // 16-bit pixels in blue-first order swap the red and blue weights.
        const bool redWeighted = format == Format::word32 || channelOrder_ == 1;
        if (format == Format::word32)
            convertPixels<true>(src + first * 4, count, scale, toGrey, redWeighted, swap, out);
        else
            convertPixels<false>(src + first * 2, count, scale, toGrey, redWeighted, swap, out);
        break;
    }
    case Format::rgb24: {
        // Three bytes a pixel: column 4 starts at byte 12 of the row.
        const std::uint8_t* p = src + first * 3;
        if (toGrey) {
            const bool redFirst = channelOrder_ == 1;
            for (std::uint32_t i = 0; i < count; ++i, p += 3)
                out[i] =
                    static_cast<std::uint8_t>(redFirst ? grey(p[0], p[1], p[2]) : grey(p[2], p[1], p[0]));
        } else if (swap) {
            for (std::uint32_t i = 0; i < count; ++i, p += 3, out += 3) {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
        } else {
            // Stored and wanted order agree, so the pixels need no rearranging.
            std::memcpy(out, p, static_cast<std::size_t>(count) * 3);
        }
        break;
    }
    // Already answered with zeros above, since a format of none is not readable; the case keeps
    // the switch complete.
    case Format::none:
        break;
    }
    return result;
}
