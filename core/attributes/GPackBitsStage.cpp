#include "GPackBitsStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <cstring>

namespace {

template <bool Invert>
inline std::uint8_t* putLiteral(std::uint8_t* o, const std::uint8_t* p, std::uint32_t n) noexcept
{
    *o++ = static_cast<std::uint8_t>(n - 1);
    if constexpr (Invert) {
        for (std::uint32_t i = 0; i < n; ++i)
            o[i] = static_cast<std::uint8_t>(~p[i]);
    } else {
        std::memcpy(o, p, n);
    }
    return o + n;
}

template <bool Invert>
inline std::uint8_t* putRepeat(std::uint8_t* o, std::uint8_t byte, std::uint32_t k) noexcept
{
    o[0] = static_cast<std::uint8_t>(257 - k);
    o[1] = Invert ? static_cast<std::uint8_t>(~byte) : byte;
    return o + 2;
}

// The cutting rules, restated over maximal runs of equal bytes. At a fresh
// start (input start, after a repeat run, after a full literal) a run of two
// or more becomes repeat runs of up to 128; a single byte left over after
// full repeats, or a run of one, opens a literal. A literal then takes every
// byte up to the next three equal bytes, and closes there when it holds at
// most 126 bytes; otherwise it closes full at 128 (taking the first byte of
// such a triple when it holds 127) and the next byte starts fresh.
template <bool Invert>
std::uint32_t packBits(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out) noexcept
{
    const std::uint8_t* p = in;
    const std::uint8_t* end = in + count;
    std::uint8_t* o = out;
    while (p < end) {
        std::uint32_t m = rasterScan::runLength(p, end);
        if (m >= 2) {
            for (; m >= 128; m -= 128, p += 128)
                o = putRepeat<Invert>(o, *p, 128);
            if (m >= 2) {
                o = putRepeat<Invert>(o, *p, m);
                p += m;
            }
            continue;
        }
        const std::uint8_t* lit = p;
        const std::uint8_t* triple = nullptr;
        if (end - lit >= 4) {
            const std::uint8_t* last = std::min(lit + 126, end - 3);
            triple = rasterScan::findTriple(lit + 1, last);
        }
        if (triple) {
            o = putLiteral<Invert>(o, lit, static_cast<std::uint32_t>(triple - lit));
            p = triple;
        } else {
            std::uint32_t n = static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(128, end - lit));
            o = putLiteral<Invert>(o, lit, n);
            p = lit + n;
        }
    }
    return static_cast<std::uint32_t>(o - out);
}

} // namespace

GPackBitsStage::~GPackBitsStage() = default;

std::uint32_t GPackBitsStage::encode(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out,
                                     std::uint8_t xorMask) noexcept
{
    // Complementing every byte keeps the run structure, so only the bytes
    // written differ.
    if (xorMask == 0xFF)
        return packBits<true>(in, count, out);
    if (xorMask == 0)
        return packBits<false>(in, count, out);
    std::uint32_t n = packBits<false>(in, count, out);
    // Other masks: flip the data bytes after the fact, skipping control bytes.
    for (std::uint32_t i = 0; i < n;) {
        std::uint8_t control = out[i++];
        std::uint32_t data = control < 128 ? control + 1u : 1u;
        for (std::uint32_t k = 0; k < data; ++k)
            out[i + k] ^= xorMask;
        i += data;
    }
    return n;
}

int GPackBitsStage::begin()
{
    ready_ = 0;
    if (!source_)
        return 0;
    rowBytes_ = sourceRowBytes();
    padBytes_ = padFor(rowBytes_);
    std::uint32_t n = rowBytes_ + padBytes_;
    std::uint32_t bound = rowBytes_ + (rowBytes_ + 126) / 127 + (padBytes_ ? 2 : 0);
    // The bound above holds the worst case for alignments 1, 2 and 4. Three
    // or more zero pad bytes always end in a repeat run, so at most one of
    // them sits in a literal; fewer may all sit in one.
    std::uint32_t worst = padBytes_ >= 3 ? n + (rowBytes_ + 1) / 128 : maxEncodedBytes(n);
    maxRowBytes_ = std::max(bound, worst);
    input_ = std::make_unique<std::uint8_t[]>(std::max<std::uint32_t>(source_->maxRowBytes(), n));
    ready_ = 1;
    return 1;
}

std::uint32_t GPackBitsStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint32_t GPackBitsStage::encodeRow(std::uint8_t* input, std::uint8_t* out) const noexcept
{
    // Pad bytes leave as zeros, so in the unflipped input they are the mask.
    std::memset(input + rowBytes_, xorMask(), padBytes_);
    return encode(input, rowBytes_ + padBytes_, out, xorMask());
}

std::int32_t GPackBitsStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                     std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::int32_t status = source_->readRow(input_.get(), rowNumber, byteCount, repeatCount, coveredRows);
    if (byteCount == 0)
        return status;
    // A short row must not let the previous row's bytes through.
    if (byteCount < rowBytes_)
        std::memset(input_.get() + byteCount, 0, rowBytes_ - byteCount);
    byteCount = encodeRow(input_.get(), row);
    return status;
}
