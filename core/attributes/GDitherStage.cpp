#include "GDitherStage.h"

#include "GColor.h"
#include "GDitherMatrix.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"

#include <algorithm>
#include <cstring>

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

} // namespace

GDitherStage::GDitherStage(const GRect& rect, const GDitherMatrix* matrix)
    : GPixelConverterStage(rect), palette_(blackAndWhite()), matrix_(matrix)
{
}

GDitherStage::~GDitherStage() = default;

int GDitherStage::begin()
{
    ready_ = 0;
    if (!takeSource())
        return 0;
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
    if (sourceBitsPerPixel_ == 8)
        thresholdPixels<8>(rowBuffer_.get(), pixels, grey_, thr, out);
    else if (sourceBitsPerPixel_ == 4)
        thresholdPixels<4>(rowBuffer_.get(), pixels, grey_, thr, out);
    else
        thresholdPixels<1>(rowBuffer_.get(), pixels, grey_, thr, out);
}
