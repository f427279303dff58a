#include "GAdaptiveStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int unencoded = 0;
constexpr int packBitsMethod = 2;
constexpr int deltaRowMethod = 3;
constexpr std::uint8_t duplicateRows = 5;
constexpr std::uint32_t maxBlockLength = 0xFFFF;

// The method is chosen from counts taken straight from the bytes, so that
// only the coder chosen marks the row. Each count sums the compare masks
// with psadbw: every equal byte adds 255.

// Positions i in [0, n) where a[i] == b[i]. Reads nothing outside [0, n).
std::uint32_t countEqualScalar(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) noexcept
{
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        count += a[i] == b[i];
    return count;
}

#if DRV_RASTER_SSE2
// Lane j of a block of V bytes loaded from tailMask + 32 - V + k is set when
// j >= V - k: the last k lanes, those no whole block counted.
alignas(64) constexpr std::uint8_t tailMask[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

std::uint32_t countEqualSse2(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) noexcept
{
    using rasterScan::sse2::load16;
    if (n < 16)
        return countEqualScalar(a, b, n);
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    std::uint32_t i = 0;
    for (; i + 16 <= n; i += 16)
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_cmpeq_epi8(load16(a + i), load16(b + i)), zero));
    // The rest from the block that ends at n, less the lanes counted above.
    if (std::uint32_t rest = n - i) {
        __m128i e = _mm_and_si128(_mm_cmpeq_epi8(load16(a + n - 16), load16(b + n - 16)),
                                  load16(tailMask + 16 + rest));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(e, zero));
    }
    std::uint64_t total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) +
                          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    return static_cast<std::uint32_t>(total / 255);
}
#endif

#if DRV_RASTER_AVX2
__attribute__((target("avx2"))) std::uint32_t countEqualAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                             std::uint32_t n) noexcept
{
    using rasterScan::avx2::load32;
    if (n < 32)
        return countEqualSse2(a, b, n);
    const __m256i zero = _mm256_setzero_si256();
    __m256i sum = zero;
    std::uint32_t i = 0;
    for (; i + 32 <= n; i += 32)
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_cmpeq_epi8(load32(a + i), load32(b + i)), zero));
    if (std::uint32_t rest = n - i) {
        __m256i e = _mm256_and_si256(_mm256_cmpeq_epi8(load32(a + n - 32), load32(b + n - 32)),
                                     load32(tailMask + rest));
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(e, zero));
    }
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    std::uint64_t total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
                          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
    return static_cast<std::uint32_t>(total / 255);
}
#endif

std::uint32_t countEqual(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) noexcept
{
#if DRV_RASTER_AVX2
    if (rasterScan::avx2::enabled())
        return countEqualAvx2(a, b, n);
#endif
#if DRV_RASTER_SSE2
    return countEqualSse2(a, b, n);
#else
    return countEqualScalar(a, b, n);
#endif
}

} // namespace

GAdaptiveStage::~GAdaptiveStage() = default;

int GAdaptiveStage::begin()
{
    ready_ = 0;
    if (!source_)
        return 0;
    rowBytes_ = sourceRowBytes();
    padBytes_ = padFor(rowBytes_);
    Invert invert = invert_ ? Invert::Yes : Invert::No;
    packBits_ = std::make_unique<GPackBitsStage>(alignment_, invert);
    deltaRow_ = std::make_unique<GDeltaRowStage>(alignment_, invert);
    packBits_->setSource(source_);
    deltaRow_->setSource(source_);
    if (!packBits_->begin() || !deltaRow_->begin())
        return 0;
    seed_ = deltaRow_->seedRow();
    rowSeen_ = 0;
    threshold_ = rowBytes_ / 3;
    // With an alignment above 1 an unencoded row carries pad bytes that the
    // coders' bounds do not count.
    std::uint32_t data =
        std::max({packBits_->maxRowBytes(), deltaRow_->maxRowBytes(), rowBytes_ + padBytes_});
    maxRowBytes_ = data + 6;
    wide_ = data > maxBlockLength;
    input_ = std::make_unique<std::uint8_t[]>(std::max(source_->maxRowBytes(), rowBytes_ + padBytes_) +
                                              rasterScan::readSlack);
    ready_ = 1;
    return 1;
}

std::uint32_t GAdaptiveStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint32_t GAdaptiveStage::readable() const noexcept
{
    return rowBytes_ + padBytes_ + rasterScan::readSlack;
}

void GAdaptiveStage::resetSeedRow() noexcept
{
    if (seed_)
        std::memset(seed_, xorMask(), rowBytes_);
    rowSeen_ = 0;
}

// The coders' marks of the row must be made first.
std::uint32_t GAdaptiveStage::writeData(int method, std::uint8_t* data) noexcept
{
    const std::uint8_t* in = input_.get();
    if (method == deltaRowMethod)
        return deltaRow_->codeMarked(in, data, readable());
    const std::uint32_t rowBytes = rowBytes_;
    std::uint32_t length;
    if (method == packBitsMethod) {
        length = packBits_->codeMarked(in, data, readable());
    } else {
        rasterScan::copyXor(data, in, rowBytes, xorMask());
        std::memset(data + rowBytes, 0, padBytes_);
        length = rowBytes + padBytes_;
    }
    std::memcpy(seed_, in, rowBytes);
    return length;
}

// Rows whose data may not fit the 16-bit length: the chosen method first,
// then any other that fits. Returns 0 when none does.
int GAdaptiveStage::writeWideData(int method, std::uint8_t* data, std::uint32_t& length) noexcept
{
    // Both coders' lengths are needed to know which fit.
    deltaRow_->markChanges(input_.get());
    packBits_->markRuns(input_.get());
    const int order[] = {method, deltaRowMethod, packBitsMethod, unencoded};
    for (int candidate : order) {
        if (candidate == deltaRowMethod) {
            if (deltaRow_->markedLength() > maxBlockLength)
                continue;
        } else if (candidate == unencoded) {
            if (rowBytes_ + padBytes_ > maxBlockLength)
                continue;
        } else {
            // The output buffer has room for any coding; try it there.
            if (packBits_->codeMarked(input_.get(), data, readable()) > maxBlockLength)
                continue;
        }
        length = writeData(candidate, data);
        data[-3] = static_cast<std::uint8_t>(candidate);
        return 1;
    }
    return 0;
}

std::int32_t GAdaptiveStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                     std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::uint8_t* in = input_.get();
    const std::uint32_t rowBytes = rowBytes_;
    std::int32_t status = readPaddedRow(in, rowBytes, rowNumber, byteCount, repeatCount, coveredRows);
    if (byteCount == 0)
        return status;

    std::uint32_t length = 0;
    const std::uint32_t seedMatches = rowSeen_ ? countEqual(in, seed_, rowBytes) : 0;
    if (rowSeen_ && seedMatches == rowBytes) {
        // Equal to the seed: more seed matches than repeats can be, and
        // nothing to write.
        row[0] = deltaRowMethod;
    } else {
        const std::uint32_t repeats = rowBytes > 1 ? countEqual(in, in + 1, rowBytes - 1) : 0;
        int method = deltaRowMethod;
        if (seedMatches < threshold_ && repeats < threshold_)
            method = unencoded;
        else if (repeats > seedMatches)
            method = packBitsMethod;

        std::uint8_t* data = row + 3;
        row[0] = static_cast<std::uint8_t>(method);
        if (!wide_) {
            // Only the chosen coder marks the row.
            if (method == deltaRowMethod)
                deltaRow_->markChanges(in);
            else if (method == packBitsMethod)
                packBits_->markRuns(in);
            length = writeData(method, data);
        } else if (!writeWideData(method, data, length)) {
            // No coding fits: an empty delta row keeps the printer's seed row
            // and ours equal, and the status tells the consumer.
            row[0] = deltaRowMethod;
            length = 0;
            if (status == 0)
                status = 1;
        }
    }
    rowSeen_ = 1;
    row[1] = static_cast<std::uint8_t>(length >> 8);
    row[2] = static_cast<std::uint8_t>(length);
    byteCount = length + 3;

    if (repeatCount > 1 && coveredRows == 1) {
        row[byteCount] = duplicateRows;
        row[byteCount + 1] = 0;
        row[byteCount + 2] = static_cast<std::uint8_t>(repeatCount - 1);
        byteCount += 3;
        coveredRows = repeatCount;
        repeatCount = 1;
    }
    return status;
}
