/*
 * Passes on a font's metrics and one-bit glyph bitmaps, multiplied by an x and a y factor. The
 * constructor replaces unusable factors, and glyph() relies on that when it divides by them.
 * glyph() takes the source bitmap from a GBitmapFont, scales the metrics, then builds a new bitmap
 * row by row and frees the source. With both factors 1 the wrapped font's own bitmap is handed on
 * instead.
 */
#include "GScaledFont.h"

#include "GBitmapFont.h"
#include "GDataBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// Truncates toward zero, then clamps, since casting an out-of-range double is undefined: -7 times
// 1.5 gives -10, 30000 times 2 gives 32767.
std::int16_t scaled16(std::int32_t v, float f) noexcept
{
    const double r = std::trunc(double(v) * f);
    return static_cast<std::int16_t>(std::clamp(r, double(std::numeric_limits<std::int16_t>::min()),
                                                double(std::numeric_limits<std::int16_t>::max())));
}

bool pixelAt(const std::uint8_t* row, std::int64_t col) noexcept
{
    return (row[col / 8] >> (7 - col % 8)) & 1;
}

} // namespace

GScaledFont::GScaledFont(const GFont& font, float xFactor, float yFactor) noexcept
    : font_(font), x_(xFactor), y_(yFactor)
{
    for (float* f : {&x_, &y_}) {
        // Equality matches +0 and -0, which do not count as refused. NaN is not less than
        // minFactor either, so the isfinite test below is what catches it.
        if (*f == 0.0f) {
            *f = 1.0f;
        } else if (!std::isfinite(*f) || *f < minFactor) {
            *f = 1.0f;
            accepted_ = false;
        }
    }
}

GScaledFont::~GScaledFont() = default;

std::int16_t GScaledFont::height() const
{
    const std::int16_t h = font_.height();
    return y_ == 1.0f ? h : scaled16(h, y_);
}

void GScaledFont::info(GFontInfo& out) const
{
    out = font_.info();
    if (x_ == 1.0f && y_ == 1.0f)
        return;
    out.ascent = scaled16(out.ascent, y_);
    out.internalLeading = scaled16(out.internalLeading, y_);
    out.externalLeading = scaled16(out.externalLeading, y_);
    out.height = scaled16(out.height, y_);
    out.averageCharWidth = scaled16(out.averageCharWidth, x_);
    out.maxCharWidth = scaled16(out.maxCharWidth, x_);
}

std::uint32_t GScaledFont::glyph(std::uint16_t code, std::int32_t cache, GGlyphMetrics& metrics,
                                 GDataBuffer*& bitmap) const
{
    bitmap = nullptr;
    const auto* bitmapFont = dynamic_cast<const GBitmapFont*>(&font_);
    if (!bitmapFont)
        return 0;
    if (x_ == 1.0f && y_ == 1.0f)
        return bitmapFont->renderGlyph(code, cache, metrics, bitmap);

    GDataBuffer* wrapped = nullptr;
    bitmapFont->renderGlyph(code, cache, metrics, wrapped);
    std::unique_ptr<GDataBuffer> source(wrapped);
    const std::int64_t w = metrics.width;
    const std::int64_t h = metrics.height;
    const std::int64_t bigW = static_cast<std::int64_t>(std::trunc(double(w) * x_));
    const std::int64_t bigH = static_cast<std::int64_t>(std::trunc(double(h) * y_));
    const std::uint32_t sourceRow = GGlyphMetrics::rowBytes(w);
    const std::uint32_t destRow = GGlyphMetrics::rowBytes(bigW);
    // A negative height counts as 0 here, as it would otherwise turn into a huge unsigned number.
    const std::uint64_t destSize = std::uint64_t{destRow} * std::uint64_t(std::max<std::int64_t>(bigH, 0));
    const std::int64_t paddedW = (bigW + 31) / 32 * 32;

    metrics.left = scaled16(metrics.left, x_);
    metrics.top = scaled16(metrics.top, y_);
    metrics.height = static_cast<std::int16_t>(std::clamp<std::int64_t>(bigH, 0, 32767));
    // The reported width is padded to a multiple of 32, so 33 columns become 64. The metrics are
    // already scaled when a check below returns 0.
    metrics.width = static_cast<std::int16_t>(std::clamp<std::int64_t>(paddedW, 0, 32767));

    const bool fits = w > 0 && h > 0 && bigW > 0 && bigH > 0 && paddedW <= 32767 && bigH <= 32767 &&
                      destSize <= maxBitmapBytes && source && source->data() &&
                      std::uint64_t{sourceRow} * std::uint64_t(h) <= source->length();
    if (!fits)
        return 0;
    // Zeroed, because the loops below set bits and do not clear them.
    auto* out = new (std::nothrow) std::uint8_t[destSize]();
    if (!out)
        return 0;
    // The source step per destination column in 16.16 form: with x 0.5 it is 131072, so column 3
    // covers source columns 6 and 7.
    const std::int64_t step = static_cast<std::int64_t>(65536.0 / double(x_));
    const std::uint8_t* src = source->data();
    std::int64_t rowStart = 0;
    for (std::int64_t i = 0; i < bigH; ++i) {
        std::int64_t rowEnd = static_cast<std::int64_t>(double(i + 1) / double(y_));
        // The last row takes what is left, so rounding drops no source row: 5 rows at y 0.5 give
        // 2, covering rows 0-1 and 2-4.
        if (rowEnd > h || i == bigH - 1)
            rowEnd = h;
        std::uint8_t* dest = out + static_cast<std::size_t>(i) * destRow;
        for (std::int64_t j = 0; j < bigW; ++j) {
            const std::int64_t c0 = std::min<std::int64_t>((j * step) >> 16, w);
            const std::int64_t c1 = std::min<std::int64_t>(((j + 1) * step) >> 16, w);
            bool set = false;
            for (std::int64_t r = rowStart; r < rowEnd && !set; ++r)
                for (std::int64_t c = c0; c < c1 && !set; ++c)
                    set = pixelAt(src + static_cast<std::size_t>(r) * sourceRow, c);
            if (set)
                dest[j / 8] |= static_cast<std::uint8_t>(0x80u >> (j % 8));
        }
        rowStart = std::max(rowStart, rowEnd);
    }
    // The size passed the maxBitmapBytes check, so the cast loses nothing. The buffer takes over
    // the array.
    bitmap = new GDataBuffer(out, static_cast<std::uint32_t>(destSize), GDataBuffer::Ownership::owned);
    return static_cast<std::uint32_t>(destSize);
}
