/*
 * Turns a possibly mirrored picture into one whose source and destination both run left to right
 * and top to bottom. uprightRaster puts each rectangle's edges in order and counts the swaps per
 * axis, cuts the source to the bitmap, and moves the destination edges in proportion. When an axis
 * stays mirrored it has turnedOverBitmap build a new pixel buffer, using pixelAt and putPixel for
 * a left-right turn, and then reflects the source rectangle to match. A visible rectangle, when
 * given, makes one last cut in whole source pixels. Nothing is kept between calls; the result goes
 * out through the caller's UprightRaster.
 */
#include "UprightRaster.h"

#include "GBitmapImp.h"
#include "GLzwBitmap.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace {

// Pixel `x` of a row of `bits` bits per pixel (1 and 4 from the high bits
// of each byte).
std::uint32_t pixelAt(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits)
{
    // Bytes are gathered first to last into one number, and putPixel writes them back in the same
    // order, so a 24-bit pixel 01 02 03 keeps its channel order whatever the channels mean.
    if (bits >= 8) {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < bits / 8; ++i)
            v = v << 8 | row[x * (bits / 8) + i];
        return v;
    }
    const std::uint32_t at = x * bits;
    // With 4 bits and x = 3, `at` is 12: byte 1, shift 8 - 4 - 4 = 0, the low half. With 1 bit and
    // x = 0 the shift is 7, the top bit.
    return (row[at / 8] >> (8 - bits - at % 8)) & ((1u << bits) - 1);
}

// The inverse of pixelAt. Below 8 bits several pixels share a byte, so the mask replaces this
// pixel's bits and leaves its neighbours as they are.
void putPixel(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t v)
{
    if (bits >= 8) {
        for (std::uint32_t i = bits / 8; i-- > 0; v >>= 8)
            row[x * (bits / 8) + i] = static_cast<std::uint8_t>(v);
        return;
    }
    const std::uint32_t at = x * bits;
    const std::uint32_t shift = 8 - bits - at % 8;
    const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
    row[at / 8] = static_cast<std::uint8_t>((row[at / 8] & ~mask) | ((v << shift) & mask));
}

// Clamps instead of casting straight away, because a plain cast would wrap: 40000 becomes 32767
// here, not a negative coordinate.
std::int16_t fitted(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

} // namespace

GBitmap turnedOverBitmap(const GBitmap& original, bool acrossX, bool acrossY)
{
    GBitmap bitmap = original.isCompressed() ? expandedLzwBitmap(original) : original;
    const GBitmapImp* imp = bitmap.imp();
    if (!imp || !imp->bits() || imp->bandStep() != 0 || imp->width() <= 0 || imp->height() <= 0)
        return GBitmap();
    const std::uint32_t bits = imp->storedBitsPerPixel();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return GBitmap();
    const auto width = static_cast<std::uint32_t>(imp->width());
    const auto rows = static_cast<std::uint32_t>(imp->height()) * std::max<std::uint32_t>(imp->planes(), 1);
    const std::uint32_t stride = imp->stride();
    const std::uint64_t size = std::uint64_t{stride} * rows;
    // A row must be wide enough for its pixels (10 pixels of 1 bit need 2 bytes) and the bitmap
    // must own as many bytes as the loops below will read.
    if (stride < (std::uint64_t{width} * bits + 7) / 8 || size > imp->bitsSize() || size == 0)
        return GBitmap();
    // The buffer starts zeroed because a left-right turn writes just the `width` pixels of a row;
    // the padding after them stays 0.
    std::unique_ptr<std::uint8_t[]> turned(new (std::nothrow) std::uint8_t[size]());
    if (!turned)
        return GBitmap();
    const std::uint32_t planes = std::max<std::uint32_t>(imp->planes(), 1);
    const std::uint32_t height = rows / planes;
    for (std::uint32_t r = 0; r < height; ++r)
        for (std::uint32_t k = 0; k < planes; ++k) {
            const std::uint8_t* from = imp->bits() + std::size_t{(r * planes + k)} * stride;
            const std::uint32_t target = acrossY ? height - 1 - r : r;
            std::uint8_t* to = turned.get() + std::size_t{(target * planes + k)} * stride;
            if (!acrossX) {
                std::copy(from, from + stride, to);
                continue;
            }
            for (std::uint32_t x = 0; x < width; ++x)
                putPixel(to, width - 1 - x, bits, pixelAt(from, x, bits));
        }
    GBitmap result = plainBitmapLike(*imp, std::move(turned), static_cast<std::uint32_t>(size),
                                     imp->rowAlignment(), false);
    // The pixels were laid out with the original stride; a bitmap that reads them with another one
    // would shear the picture, so it is refused.
    const GBitmapImp* made = result.imp();
    return made && made->stride() == stride ? result : GBitmap();
}

bool uprightRaster(const GBitmap& image, const GRect& source, const GRect& destination, UprightRaster& out,
                   const GRect* visible)
{
    std::int32_t sl = source.left(), st = source.top(), sr = source.right(), sb = source.bottom();
    std::int32_t dl = destination.left(), dt = destination.top(), dr = destination.right(),
                 db = destination.bottom();
    // Each swap toggles the flag, so a source and a destination mirrored on the same axis cancel
    // out and need no turned bitmap.
    bool acrossX = false, acrossY = false;
    if (sr < sl) {
        std::swap(sl, sr);
        acrossX = !acrossX;
    }
    if (dr < dl) {
        std::swap(dl, dr);
        acrossX = !acrossX;
    }
    if (sb < st) {
        std::swap(st, sb);
        acrossY = !acrossY;
    }
    if (db < dt) {
        std::swap(dt, db);
        acrossY = !acrossY;
    }
    const GRect bounds = image.bounds();
    const std::int64_t sw = sr - sl, sh = sb - st, dw = dr - dl, dh = db - dt;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return false;
    const std::int32_t cl = std::max<std::int32_t>(sl, bounds.left()), cr = std::min<std::int32_t>(sr, bounds.right());
    const std::int32_t ct = std::max<std::int32_t>(st, bounds.top()), cb = std::min<std::int32_t>(sb, bounds.bottom());
    if (cr <= cl || cb <= ct)
        return false;
    // The destination keeps the scale of the whole source; a cut edge of a
    // mirrored picture lands on the destination's far side.
    const auto along = [](std::int64_t from, std::int64_t cut, std::int64_t span, std::int64_t size) {
        return from + cut * size / span;
    };
    // Source 0 to 100, bitmap 0 to 80, destination 0 to 200: unmirrored the part lands on 0 to
    // 160, mirrored on 40 to 200.
    const std::int64_t nl = acrossX ? along(dl, sr - cr, sw, dw) : along(dl, cl - sl, sw, dw);
    const std::int64_t nr = acrossX ? along(dl, sr - cl, sw, dw) : along(dl, cr - sl, sw, dw);
    const std::int64_t nt = acrossY ? along(dt, sb - cb, sh, dh) : along(dt, ct - st, sh, dh);
    const std::int64_t nb = acrossY ? along(dt, sb - ct, sh, dh) : along(dt, cb - st, sh, dh);
    // Strong shrinking can round both edges to the same place: source columns 3 to 5 of 100, drawn
    // 10 wide, both give 0.
    if (nr <= nl || nb <= nt)
        return false;
    out.image = image;
    if (acrossX || acrossY) {
        out.image = turnedOverBitmap(image, acrossX, acrossY);
        if (out.image.isNull())
            return false;
    }
    // In the turned bitmap the cut source lies mirrored across the bounds.
    const std::int32_t bl = bounds.left(), bt = bounds.top(), br = bounds.right(), bb = bounds.bottom();
    // Reflection exchanges the two edges as well, which keeps left below right: in bounds 0 to
    // 100, columns 10 to 30 become 70 to 90.
    out.source = GRect(fitted(acrossX ? bl + br - cr : cl), fitted(acrossY ? bt + bb - cb : ct),
                       fitted(acrossX ? bl + br - cl : cr), fitted(acrossY ? bt + bb - ct : cb));
    out.destination = GRect(fitted(nl), fitted(nt), fitted(nr), fitted(nb));
    if (!visible)
        return true;
    // Cut to what is visible, whole source pixels at a time.
    const std::int64_t osl = out.source.left(), ost = out.source.top();
    const std::int64_t ow = out.source.right() - osl, oh = out.source.bottom() - ost;
    const std::int64_t vw = nr - nl, vh = nb - nt;
    // Built-in division rounds toward zero, which would move negative edges the wrong way. Here -5
    // / 2 gives -3, and ceilDiv of 5 / 2 gives 3. The divisor must be positive.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const auto ceilDiv = [&floorDiv](std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); };
    // Ten source columns drawn 100 wide from 0, visible from 25 to 61: left is floor(2.5) = 2 and
    // right is ceil(6.1) = 7, so the destination becomes 20 to 70.
    const std::int64_t left = std::max<std::int64_t>(floorDiv((visible->left() - nl) * ow, vw), 0);
    const std::int64_t top = std::max<std::int64_t>(floorDiv((visible->top() - nt) * oh, vh), 0);
    const std::int64_t right = std::min(ceilDiv((visible->right() - nl) * ow, vw), ow);
    const std::int64_t bottom = std::min(ceilDiv((visible->bottom() - nt) * oh, vh), oh);
    if (right <= left || bottom <= top)
        return false;
    out.destination = GRect(fitted(nl + floorDiv(left * vw, ow)), fitted(nt + floorDiv(top * vh, oh)),
                            fitted(nl + floorDiv(right * vw, ow)), fitted(nt + floorDiv(bottom * vh, oh)));
    out.source = GRect(fitted(osl + left), fitted(ost + top), fitted(osl + right), fitted(ost + bottom));
    return !out.destination.isEmpty();
}
