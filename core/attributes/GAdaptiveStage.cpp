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
// only the chosen coder marks the row. One pass takes both counts.
struct Counts {
    std::uint32_t seedMatches = 0;
    std::uint32_t repeats = 0;
};

// Seed matches and repeats over the n bytes of a row and its seed row. No
// form reads past either.
Counts countScalar(const std::uint8_t* in, const std::uint8_t* seed, std::uint32_t n) noexcept
{
    Counts c;
    for (std::uint32_t i = 0; i < n; ++i) {
        c.seedMatches += in[i] == seed[i];
        c.repeats += i > 0 && in[i] == in[i - 1];
    }
    return c;
}

// The vector forms count whole blocks while a byte follows the block (the
// repeats compare with it), then the block that ends at the row's end for
// the seed matches and the one that ends a byte earlier for the repeats,
// masked to the positions not counted yet. They need n above the block size.

#if DRV_RASTER_SSE2
// Lane j of the V bytes loaded from tailMask + 32 - V + k is set when
// j >= V - k: the last k lanes of a block.
alignas(64) constexpr std::uint8_t tailMask[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// psadbw sums the compare masks: each equal byte adds 255.
inline std::uint32_t equalBytes(__m128i sum) noexcept
{
    std::uint64_t total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) +
                          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    return static_cast<std::uint32_t>(total / 255);
}

Counts countSse2(const std::uint8_t* in, const std::uint8_t* seed, std::uint32_t n) noexcept
{
    using rasterScan::sse2::load16;
    const __m128i zero = _mm_setzero_si128();
    __m128i matches = zero, repeats = zero;
    std::uint32_t i = 0;
    for (; i + 16 < n; i += 16) {
        __m128i x = load16(in + i);
        matches = _mm_add_epi64(matches, _mm_sad_epu8(_mm_cmpeq_epi8(x, load16(seed + i)), zero));
        repeats = _mm_add_epi64(repeats, _mm_sad_epu8(_mm_cmpeq_epi8(x, load16(in + i + 1)), zero));
    }
    const std::uint32_t rest = n - i;
    __m128i last = load16(in + n - 16);
    __m128i e = _mm_and_si128(_mm_cmpeq_epi8(last, load16(seed + n - 16)), load16(tailMask + 16 + rest));
    matches = _mm_add_epi64(matches, _mm_sad_epu8(e, zero));
    e = _mm_and_si128(_mm_cmpeq_epi8(load16(in + n - 17), last), load16(tailMask + 15 + rest));
    repeats = _mm_add_epi64(repeats, _mm_sad_epu8(e, zero));
    return {equalBytes(matches), equalBytes(repeats)};
}
#endif

#if DRV_RASTER_AVX2
__attribute__((target("avx2"))) inline std::uint32_t equalBytes(__m256i sum) noexcept
{
    return equalBytes(_mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
}

__attribute__((target("avx2"))) Counts countAvx2(const std::uint8_t* in, const std::uint8_t* seed,
                                                 std::uint32_t n) noexcept
{
    using rasterScan::avx2::load32;
    const __m256i zero = _mm256_setzero_si256();
    __m256i matches = zero, repeats = zero;
    std::uint32_t i = 0;
    for (; i + 32 < n; i += 32) {
        __m256i x = load32(in + i);
        matches = _mm256_add_epi64(matches, _mm256_sad_epu8(_mm256_cmpeq_epi8(x, load32(seed + i)), zero));
        repeats = _mm256_add_epi64(repeats, _mm256_sad_epu8(_mm256_cmpeq_epi8(x, load32(in + i + 1)), zero));
    }
    const std::uint32_t rest = n - i;
    __m256i last = load32(in + n - 32);
    __m256i e = _mm256_and_si256(_mm256_cmpeq_epi8(last, load32(seed + n - 32)), load32(tailMask + rest));
    matches = _mm256_add_epi64(matches, _mm256_sad_epu8(e, zero));
    e = _mm256_and_si256(_mm256_cmpeq_epi8(load32(in + n - 33), last), load32(tailMask + rest - 1));
    repeats = _mm256_add_epi64(repeats, _mm256_sad_epu8(e, zero));
    return {equalBytes(matches), equalBytes(repeats)};
}

// Compares give bit masks here, counted with popcnt.
__attribute__((target("popcnt"))) inline std::uint32_t popcount(std::uint64_t m) noexcept
{
    return static_cast<std::uint32_t>(_mm_popcnt_u64(m));
}

__attribute__((target("avx512f,avx512bw,popcnt"))) Counts
countAvx512(const std::uint8_t* in, const std::uint8_t* seed, std::uint32_t n) noexcept
{
    Counts c;
    std::uint32_t i = 0;
    for (; i + 64 < n; i += 64) {
        __m512i x = _mm512_loadu_si512(in + i);
        c.seedMatches += popcount(_mm512_cmpeq_epi8_mask(x, _mm512_loadu_si512(seed + i)));
        c.repeats += popcount(_mm512_cmpeq_epi8_mask(x, _mm512_loadu_si512(in + i + 1)));
    }
    const std::uint32_t rest = n - i;
    __m512i last = _mm512_loadu_si512(in + n - 64);
    c.seedMatches += popcount(_mm512_cmpeq_epi8_mask(last, _mm512_loadu_si512(seed + n - 64)) &
                              ~rasterScan::lowBits(64 - rest));
    c.repeats += popcount(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(in + n - 65), last) &
                          ~rasterScan::lowBits(65 - rest));
    return c;
}
#endif

Counts countMatches(const std::uint8_t* in, const std::uint8_t* seed, std::uint32_t n) noexcept
{
#if DRV_RASTER_AVX2
    if (n > 64 && rasterScan::avx512::enabled())
        return countAvx512(in, seed, n);
    if (n > 32 && rasterScan::avx2::enabled())
        return countAvx2(in, seed, n);
#endif
#if DRV_RASTER_SSE2
    if (n > 16)
        return countSse2(in, seed, n);
#endif
    return countScalar(in, seed, n);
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
    lastSameAsSeed_ = false;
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

// PackBits needs its marks of the row made first.
std::uint32_t GAdaptiveStage::writeData(int method, std::uint8_t* data) noexcept
{
    const std::uint8_t* in = input_.get();
    if (method == deltaRowMethod)
        return deltaRow_->codeRow(in, data, readable());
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
    // Rows equal to the seed come in runs, as blank space does: after one,
    // the next is first compared whole, which stops at the first difference.
    bool sameAsSeed = rowSeen_ && lastSameAsSeed_ && std::memcmp(in, seed_, rowBytes) == 0;
    Counts counts;
    if (!sameAsSeed) {
        counts = countMatches(in, seed_, rowBytes);
        // The first row of a block is not judged by the seed.
        if (!rowSeen_)
            counts.seedMatches = 0;
        sameAsSeed = rowSeen_ && counts.seedMatches == rowBytes;
    }
    lastSameAsSeed_ = sameAsSeed;
    if (sameAsSeed) {
        // More seed matches than repeats can be, and nothing to write.
        row[0] = deltaRowMethod;
    } else {
        const std::uint32_t seedMatches = counts.seedMatches;
        const std::uint32_t repeats = counts.repeats;
        int method = deltaRowMethod;
        if (seedMatches < threshold_ && repeats < threshold_)
            method = unencoded;
        else if (repeats > seedMatches)
            method = packBitsMethod;

        std::uint8_t* data = row + 3;
        row[0] = static_cast<std::uint8_t>(method);
        if (!wide_) {
            // Only the chosen coder marks the row.
            if (method == packBitsMethod)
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
