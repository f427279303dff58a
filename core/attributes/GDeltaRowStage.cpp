#include "GDeltaRowStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <cstring>

namespace {

// `limit` is the end of the output buffer: groups are copied eight bytes at
// a time where both the row and the buffer have room for it.
template <bool Invert>
std::uint32_t deltaRow(const std::uint8_t* row, std::uint8_t* seed, std::uint32_t n, std::uint8_t* out,
                       const std::uint8_t* limit) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    std::uint8_t* o = out;
    std::uint32_t gapStart = 0;
    std::uint32_t i = 0;
    bool changed = false;
    while ((i = rasterScan::firstDiff(row, seed, i, n)) < n) {
        changed = true;
        std::uint32_t j = rasterScan::firstSame(row, seed, i + 1, n);
        std::uint32_t d = i - gapStart;
        for (std::uint32_t k = i; k < j; d = 0) {
            std::uint32_t c = std::min<std::uint32_t>(8, j - k);
            std::uint8_t command = static_cast<std::uint8_t>((c - 1) << 5);
            if (d < 31) {
                *o++ = static_cast<std::uint8_t>(command | d);
            } else {
                *o++ = static_cast<std::uint8_t>(command | 31);
                std::uint32_t rest = d - 31;
                for (; rest >= 255; rest -= 255)
                    *o++ = 0xFF;
                *o++ = static_cast<std::uint8_t>(rest);
            }
            if (n - k >= 8 && limit - o >= 8) {
                rasterScan::store(o, rasterScan::load(row + k) ^ flip);
            } else {
                for (std::uint32_t b = 0; b < c; ++b)
                    o[b] = static_cast<std::uint8_t>(row[k + b] ^ flip);
            }
            o += c;
            k += c;
        }
        gapStart = j;
        i = j;
    }
    // Scanning reads the seed only ahead of the changes, so it can take the
    // whole row at the end.
    if (changed)
        std::memcpy(seed, row, n);
    return static_cast<std::uint32_t>(o - out);
}

} // namespace

GDeltaRowStage::~GDeltaRowStage() = default;

int GDeltaRowStage::begin()
{
    ready_ = 0;
    if (!source_)
        return 0;
    rowBytes_ = sourceRowBytes();
    maxRowBytes_ = rowBytes_ + (rowBytes_ + 7) / 8;
    input_ = std::make_unique<std::uint8_t[]>(std::max(source_->maxRowBytes(), rowBytes_));
    // The printer starts from a zero row; in source terms that is the mask.
    seed_ = std::make_unique<std::uint8_t[]>(rowBytes_);
    std::memset(seed_.get(), xorMask(), rowBytes_);
    ready_ = 1;
    return 1;
}

std::uint32_t GDeltaRowStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint32_t GDeltaRowStage::encodeRow(const std::uint8_t* row, std::uint8_t* out) noexcept
{
    const std::uint8_t* limit = out + maxRowBytes_;
    return invert_ ? deltaRow<true>(row, seed_.get(), rowBytes_, out, limit)
                   : deltaRow<false>(row, seed_.get(), rowBytes_, out, limit);
}

std::int32_t GDeltaRowStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                     std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::int32_t status = source_->readRow(input_.get(), rowNumber, byteCount, repeatCount, coveredRows);
    if (byteCount == 0)
        return status;
    if (byteCount < rowBytes_)
        std::memset(input_.get() + byteCount, 0, rowBytes_ - byteCount);
    byteCount = encodeRow(input_.get(), row);
    return status;
}
