#include "GDitherStage.h"

#include "GColor.h"
#include "GDitherMatrix.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One row: bit 1 where the grey level of the pixel, still in place in its
// byte, reaches the threshold of its column. `thresholds` holds one byte per
// pixel. Everything the loop needs is local, so that the stores into `out`
// cannot make it read the stage again.
template <unsigned Depth>
void thresholdPixels(const std::uint8_t* src, std::uint32_t pixels, const std::uint8_t* grey,
                     const std::uint8_t* thresholds, std::uint8_t* out) noexcept
{
    auto pixel = [src](std::uint32_t k) -> std::uint32_t {
        if constexpr (Depth == 8)
            return src[k];
        else if constexpr (Depth == 4)
            return src[k >> 1] & ((k & 1) ? 0x0F : 0xF0);
        else
            return src[k >> 3] & (0x80u >> (k & 7));
    };
    const std::uint32_t whole = pixels / 8;
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint32_t k = i * 8;
        std::uint32_t bits = 0;
        for (std::uint32_t j = 0; j < 8; ++j)
            bits = (bits << 1) | (grey[pixel(k + j)] >= thresholds[k + j] ? 1u : 0u);
        out[i] = static_cast<std::uint8_t>(bits);
    }
    if (const std::uint32_t rest = pixels & 7) {
        std::uint32_t bits = 0;
        for (std::uint32_t j = 0; j < rest; ++j)
            bits = (bits << 1) | (grey[pixel(whole * 8 + j)] >= thresholds[whole * 8 + j] ? 1u : 0u);
        out[whole] = static_cast<std::uint8_t>(bits << (8 - rest));
    }
}

// The same for 8-bit grey levels that are their own grey (no palette),
// sixteen pixels at a time where the processor has the instructions.
void thresholdGrey(const std::uint8_t* src, std::uint32_t pixels, const std::uint8_t* thresholds,
                   std::uint8_t* out) noexcept
{
    std::uint32_t k = 0;
#if defined(__SSE2__)
    static constexpr auto reversed = [] {
        std::array<std::uint8_t, 256> t{};
        for (std::uint32_t b = 0; b < 256; ++b)
            for (std::uint32_t j = 0; j < 8; ++j)
                if (b & (1u << j))
                    t[b] = static_cast<std::uint8_t>(t[b] | (0x80u >> j));
        return t;
    }();
    for (; k + 16 <= pixels; k += 16) {
        const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + k));
        const __m128i reaches = _mm_cmpeq_epi8(_mm_max_epu8(level, limit), level);
        const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(reaches));
        out[k / 8] = reversed[mask & 0xFF];
        out[k / 8 + 1] = reversed[mask >> 8];
    }
#endif
    static constexpr std::array<std::uint8_t, 256> identity = [] {
        std::array<std::uint8_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i)
            t[i] = static_cast<std::uint8_t>(i);
        return t;
    }();
    if (k < pixels)
        thresholdPixels<8>(src + k, pixels - k, identity.data(), thresholds + k, out + k / 8);
}

} // namespace

GDitherStage::GDitherStage(const GRect& rect, const GDitherMatrix* matrix)
    : GPixelConverterStage(rect), palette_(blackAndWhite()), matrix_(matrix)
{
}

GDitherStage* GDitherStage::newDiffusing(const GRect& rect)
{
    auto* stage = new GDitherStage(rect, nullptr);
    stage->diffusing_ = true;
    return stage;
}

GDitherStage* GDitherStage::newDiffusingBits(const GRect& rect, GPaletteTable* palette)
{
    GDitherStage* stage = newDiffusing(rect);
    stage->bitsPalette_ = true;
    stage->bitsPaletteTable_ = palette;
    return stage;
}

GDitherStage::~GDitherStage() = default;

int GDitherStage::begin()
{
    ready_ = 0;
    if (!takeSource())
        return 0;
    if (diffusing_) {
        if (sourceBitsPerPixel_ != 8 || source_->palette())
            return 0;
        maxRowBytes_ = (sourcePixels() + 7) / 8;
        errors_ = std::make_unique<std::int32_t[]>(2 * (sourcePixels() + 2));
        ready_ = 1;
        return 1;
    }
    if (!matrix_ || matrix_->width() == 0 || matrix_->height() == 0)
        return 0;

    // Grey table, indexed by a pixel still in place in its byte.
    if (const GPaletteTable* p = source_->palette()) {
        const std::uint32_t used = usedEntries(*p);
        std::memset(grey_, 0, sizeof grey_);
        for (std::uint32_t i = 0; i < used; ++i) {
            const GRGBColor c = p->at(i)->rgb();
            const auto level =
                static_cast<std::uint8_t>((59 * c.green() + 30 * c.red() + 11 * c.blue()) / 100);
            forEachPlacement(i, [&](std::uint32_t index) { grey_[index] = level; });
        }
    } else {
        for (std::uint32_t i = 0; i < 256; ++i)
            grey_[i] = static_cast<std::uint8_t>(i);
    }
    greyIsLevel_ = true;
    for (std::uint32_t i = 0; i < 256 && greyIsLevel_; ++i)
        greyIsLevel_ = grey_[i] == i;

    const std::uint32_t width = sourcePixels();
    maxRowBytes_ = (width + 7) / 8;
    matrixWidth_ = matrix_->width();
    matrixHeight_ = matrix_->height();
    const std::int32_t w = static_cast<std::int32_t>(matrixWidth_);
    const std::int32_t h = static_cast<std::int32_t>(matrixHeight_);
    xPhase_ = static_cast<std::uint32_t>(((sourceLeft_ % w) + w) % w);
    std::int32_t y = sourceTop_;
    if (y < 0)
        y += ((-y + h - 1) / h) * h;
    yPhase_ = static_cast<std::uint32_t>(y);
    thresholdBytes_ = std::max(matrixWidth_, width);
    thresholdRow_ = std::make_unique<std::uint8_t[]>(thresholdBytes_);
    ready_ = 1;
    return 1;
}

std::uint32_t GDitherStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint8_t GDitherStage::bitsPerPixel() const
{
    return 1;
}

GPaletteTable* GDitherStage::palette() const
{
    if (bitsPalette_)
        return bitsPaletteTable_;
    return palette_.get();
}

std::int32_t GDitherStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                   std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::int32_t status = 0;
    if (!nextSourceRow(rowNumber, repeatCount, coveredRows, status)) {
        byteCount = 0;
        return status;
    }
    if (diffusing_)
        diffuse(row);
    else
        threshold(rowNumber, row);
    byteCount = maxRowBytes_;
    return status;
}

void GDitherStage::threshold(std::int16_t rowNumber, std::uint8_t* out)
{
    const std::int64_t h = matrixHeight_;
    const auto matrixRow =
        static_cast<std::uint8_t>(((yPhase_ + static_cast<std::int64_t>(rowNumber)) % h + h) % h);
    // The matrix row, rotated by the x phase and repeated across the image.
    std::uint8_t* thr = thresholdRow_.get();
    matrix_->rotatedRow(thr, matrixWidth_, static_cast<std::uint8_t>(xPhase_), matrixRow);
    for (std::uint32_t filled = matrixWidth_; filled < thresholdBytes_; filled *= 2)
        std::memcpy(thr + filled, thr, std::min(filled, thresholdBytes_ - filled));

    const std::uint32_t pixels = sourcePixels();
    if (sourceBitsPerPixel_ == 8 && greyIsLevel_)
        thresholdGrey(rowBuffer_.get(), pixels, thr, out);
    else if (sourceBitsPerPixel_ == 8)
        thresholdPixels<8>(rowBuffer_.get(), pixels, grey_, thr, out);
    else if (sourceBitsPerPixel_ == 4)
        thresholdPixels<4>(rowBuffer_.get(), pixels, grey_, thr, out);
    else
        thresholdPixels<1>(rowBuffer_.get(), pixels, grey_, thr, out);
}

void GDitherStage::diffuse(std::uint8_t* out)
{
    // Floyd and Steinberg's weights: 7/16 right, 3/16, 5/16 and 1/16 below,
    // errors kept in sixteenths. Black and white pixels print as they are
    // and pass no error on: a solid area stays solid and keeps its edges,
    // and eight of them in a row take one step. The row below is written
    // once per pixel from two running sums.
    const std::uint32_t width = sourcePixels();
    const std::uint8_t* level = rowBuffer_.get();
    const std::int32_t* here = errors_.get() + (diffusionRow_ & 1) * (width + 2) + 1;
    std::int32_t* below = errors_.get() + ((diffusionRow_ + 1) & 1) * (width + 2); // [x] is under x - 1
    ++diffusionRow_;
    std::int32_t carry = 0;  // the error of the pixel before, for this one
    std::int32_t before = 0; // the running sum under the pixel before
    std::int32_t under = 0;  // the running sum under this pixel
    const auto pixel = [&](std::uint32_t x) -> std::uint32_t {
        const std::int32_t l = level[x];
        std::int32_t error = 0;
        std::uint32_t white = l == 255 ? 1u : 0u;
        if (l != 0 && l != 255) {
            const std::int32_t v = l + ((here[x] + carry * 7 + 8) >> 4);
            white = v >= 128 ? 1u : 0u;
            error = v - static_cast<std::int32_t>(white * 255);
        }
        below[x] = before + 3 * error;
        before = under + 5 * error;
        under = error;
        carry = error;
        return white;
    };
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint32_t x = i * 8;
        std::uint64_t eight = 0;
        std::memcpy(&eight, level + x, 8);
        if (eight == 0 || eight == ~std::uint64_t{0}) {
            out[i] = eight ? 0xFF : 0x00;
            below[x] = before;
            below[x + 1] = under;
            std::memset(below + x + 2, 0, 6 * sizeof(std::int32_t));
            carry = before = under = 0;
            continue;
        }
        std::uint32_t bits = 0;
        for (std::uint32_t j = 0; j < 8; ++j)
            bits = bits << 1 | pixel(x + j);
        out[i] = static_cast<std::uint8_t>(bits);
    }
    if (const std::uint32_t rest = width & 7) {
        std::uint32_t bits = 0;
        for (std::uint32_t j = 0; j < rest; ++j)
            bits = bits << 1 | pixel(whole * 8 + j);
        out[whole] = static_cast<std::uint8_t>(bits << (8 - rest));
    }
    below[width] = before;
}
