#include "GDeltaRowStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the command of a group of c bytes (1..8) at offset d.
inline std::uint8_t* putCommand(std::uint8_t* o, std::uint32_t c, std::uint32_t d) noexcept
{
    std::uint8_t command = static_cast<std::uint8_t>((c - 1) << 5);
    if (d < 31) {
        *o++ = static_cast<std::uint8_t>(command | d);
        return o;
    }
    *o++ = static_cast<std::uint8_t>(command | 31);
    std::uint32_t rest = d - 31;
    for (; rest >= 255; rest -= 255)
        *o++ = 0xFF;
    *o++ = static_cast<std::uint8_t>(rest);
    return o;
}

// Copies c bytes (1..8) of the row at k to the output and the seed: eight at
// once where both the row and the output have room (unchanged bytes copied
// into the seed along with them are equal there already).
template <bool Invert>
inline std::uint8_t* putGroup(std::uint8_t* o, const std::uint8_t* row, std::uint8_t* seed, std::uint32_t k,
                              std::uint32_t c, std::uint32_t n, const std::uint8_t* limit) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    if (n - k >= 8 && limit - o >= 8) {
        std::uint64_t bytes = rasterScan::load(row + k);
        rasterScan::store(seed + k, bytes);
        rasterScan::store(o, bytes ^ flip);
    } else {
        for (std::uint32_t b = 0; b < c; ++b) {
            seed[k + b] = row[k + b];
            o[b] = static_cast<std::uint8_t>(row[k + b] ^ flip);
        }
    }
    return o + c;
}

// Codes one run of changed bytes [i, j) that follows d unchanged ones.
template <bool Invert>
inline std::uint8_t* putRun(std::uint8_t* o, const std::uint8_t* row, std::uint8_t* seed, std::uint32_t i,
                            std::uint32_t j, std::uint32_t d, std::uint32_t n,
                            const std::uint8_t* limit) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    std::uint32_t length = j - i;
    if (length <= 16 && d < 31 + 255 && n - i >= 16 && limit - o >= 19) {
        // Most runs: one or two groups and at most one extension byte,
        // written without branches.
        std::uint32_t c1 = std::min<std::uint32_t>(length, 8);
        std::uint32_t c2 = length - c1;
        o[0] = static_cast<std::uint8_t>((c1 - 1) << 5 | std::min<std::uint32_t>(d, 31));
        o[1] = static_cast<std::uint8_t>(d - 31);
        o += 1 + (d >= 31);
        std::uint64_t first = rasterScan::load(row + i);
        std::uint64_t second = rasterScan::load(row + i + 8);
        rasterScan::store(seed + i, first);
        rasterScan::store(seed + i + 8, second);
        rasterScan::store(o, first ^ flip);
        o += c1;
        o[0] = static_cast<std::uint8_t>((c2 - 1) << 5);
        rasterScan::store(o + 1, second ^ flip);
        return o + c2 + (c2 != 0);
    }
    std::uint32_t c = std::min<std::uint32_t>(8, length);
    o = putCommand(o, c, d);
    o = putGroup<Invert>(o, row, seed, i, c, n, limit);
    std::uint32_t k = i + c;
    // Full groups at offset 0, as long as the output has room for whole copies.
    for (; j - k >= 8 && limit - o >= 9; k += 8, o += 9) {
        std::uint64_t bytes = rasterScan::load(row + k);
        rasterScan::store(seed + k, bytes);
        o[0] = 0xE0;
        rasterScan::store(o + 1, bytes ^ flip);
    }
    for (; k < j; k += c) {
        c = std::min<std::uint32_t>(8, j - k);
        o = putCommand(o, c, 0);
        o = putGroup<Invert>(o, row, seed, k, c, n, limit);
    }
    return o;
}

// Codes the changed bytes marked in `diffs` (from rasterScan::markDiffs of
// the row against the seed) and copies them into the seed. `limit` is the
// end of the output buffer. Bytes written past the coded length so far are
// either overwritten by what follows or lie past the final length.
//
// Runs are found from the word-by-word transitions of the marks, so finding
// the next one costs no memory access.
template <bool Invert>
std::uint32_t deltaRow(const std::uint8_t* row, std::uint8_t* seed, const std::uint64_t* diffs,
                       std::uint32_t n, std::uint8_t* out, const std::uint8_t* limit) noexcept
{
    std::uint8_t* o = out;
    std::uint32_t gapStart = 0;
    std::uint32_t runStart = 0;
    bool inRun = false;
    std::uint64_t carry = 0;
    for (std::uint32_t w = 0, words = (n + 63) / 64; w < words; ++w) {
        std::uint64_t x = diffs[w];
        std::uint64_t edges = x ^ (x << 1 | carry);
        carry = x >> 63;
        while (edges) {
            std::uint32_t at = w * 64 + static_cast<std::uint32_t>(std::countr_zero(edges));
            edges &= edges - 1;
            if (!inRun) {
                runStart = at;
            } else {
                o = putRun<Invert>(o, row, seed, runStart, at, runStart - gapStart, n, limit);
                gapStart = at;
            }
            inRun = !inRun;
        }
    }
    if (inRun)
        o = putRun<Invert>(o, row, seed, runStart, n, runStart - gapStart, n, limit);
    return static_cast<std::uint32_t>(o - out);
}

// Length of the coding deltaRow would write, without writing it.
std::uint32_t deltaRowLength(const std::uint64_t* diffs, std::uint32_t n) noexcept
{
    std::uint32_t length = 0;
    std::uint32_t gapStart = 0;
    for (std::uint32_t i = rasterScan::nextSet(diffs, 0, n); i < n; i = rasterScan::nextSet(diffs, i, n)) {
        std::uint32_t j = rasterScan::nextClear(diffs, i + 1, n);
        std::uint32_t d = i - gapStart;
        if (d >= 31)
            length += 1 + (d - 31) / 255;
        std::uint32_t changed = j - i;
        length += changed + (changed + 7) / 8;
        gapStart = j;
        i = j;
    }
    return length;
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
    diffs_ = std::make_unique<std::uint64_t[]>(rasterScan::maskWords(rowBytes_));
    ready_ = 1;
    return 1;
}

std::uint32_t GDeltaRowStage::maxRowBytes() const
{
    return maxRowBytes_;
}

bool GDeltaRowStage::markChanges(const std::uint8_t* row) noexcept
{
    changed_ = rasterScan::markDiffs(row, seed_.get(), rowBytes_, diffs_.get()) != 0;
    return changed_;
}

std::uint32_t GDeltaRowStage::changedBytes() const noexcept
{
    return rasterScan::countBits(diffs_.get(), rowBytes_);
}

std::uint32_t GDeltaRowStage::codeMarked(const std::uint8_t* row, std::uint8_t* out) noexcept
{
    // A row equal to the seed writes nothing and leaves the seed as it is.
    if (!changed_)
        return 0;
    changed_ = false;
    const std::uint8_t* limit = out + maxRowBytes_;
    return invert_ ? deltaRow<true>(row, seed_.get(), diffs_.get(), rowBytes_, out, limit)
                   : deltaRow<false>(row, seed_.get(), diffs_.get(), rowBytes_, out, limit);
}

std::uint32_t GDeltaRowStage::markedLength() const noexcept
{
    return deltaRowLength(diffs_.get(), rowBytes_);
}

std::uint32_t GDeltaRowStage::encodeRow(const std::uint8_t* row, std::uint8_t* out) noexcept
{
    markChanges(row);
    return codeMarked(row, out);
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
