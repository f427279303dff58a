#pragma once
// Scans shared by the row encoders. Internal to the attributes folder.
//
// The encoders first mark, one bit per byte, where a row repeats itself or
// differs from its seed: the marking is the only pass that touches every
// byte, and it runs 64 bytes at a time with SSE2 (the x86-64 baseline), or
// AVX2 where the processor has it. The edges of the runs are then listed as
// positions (with the AVX-512 byte compress where the processor has it), so
// that the coders go from run to run without bit scans or branches per bit.
// The forms in `rasterScan::scalar` give the same marks and lists on other
// processors; the tests hold them together.
//
// Bit arrays hold bit i of a row in word i / 64 at bit i % 64 and have
// maskWords(n) words; bits for positions at or past n are 0.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define DRV_RASTER_SSE2 1
#else
#define DRV_RASTER_SSE2 0
#endif

// AVX2 is not part of the baseline: its functions are compiled for it alone
// and chosen at run time.
#if DRV_RASTER_SSE2 && defined(__GNUC__) && defined(__x86_64__)
// g++ 12 takes the deliberately undefined values of some AVX-512 intrinsics
// for uninitialised ones.
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#include <cpuid.h>
#define DRV_RASTER_AVX2 1
#else
#define DRV_RASTER_AVX2 0
#endif

namespace rasterScan {

/// Bytes a coder's own row buffer holds past the row, so that whole blocks
/// may be read near its end.
inline constexpr std::uint32_t readSlack = 64;

/// Words of a bit array for `n` bytes, with a zero word past the last so
/// that a scan may always look at the word after a position below n.
inline constexpr std::uint32_t maskWords(std::uint32_t n) noexcept
{
    return n / 64 + 2;
}

inline std::uint64_t load(const std::uint8_t* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(std::uint8_t* p, std::uint64_t v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

inline void setBit(std::uint64_t* bits, std::uint32_t i) noexcept
{
    bits[i >> 6] |= std::uint64_t{1} << (i & 63);
}

namespace scalar {

/// Marks positions [from, n) where in[i] == in[i + 1] (both inside n). Only
/// ORs bits in: the words must be cleared first.
inline void markPairs(const std::uint8_t* in, std::uint32_t from, std::uint32_t n,
                      std::uint64_t* pairs) noexcept
{
    for (std::uint32_t i = from; i + 1 < n; ++i) {
        if (in[i] == in[i + 1])
            setBit(pairs, i);
    }
}

/// Marks positions [from, n) where a[i] != b[i]; only ORs bits in.
inline void markDiffs(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from, std::uint32_t n,
                      std::uint64_t* diffs) noexcept
{
    for (std::uint32_t i = from; i < n; ++i) {
        if (a[i] != b[i])
            setBit(diffs, i);
    }
}

/// dst[i] = src[i] ^ mask for i in [0, n); dst and src may be the same.
inline void copyXor(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n, std::uint8_t mask) noexcept
{
    for (std::uint32_t i = 0; i < n; ++i)
        dst[i] = static_cast<std::uint8_t>(src[i] ^ mask);
}

} // namespace scalar

/// Bits 0..k-1 set, for k in [0, 64].
inline constexpr std::uint64_t lowBits(std::uint32_t k) noexcept
{
    return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
}

/// Hides a value from the optimiser (no code).
inline void opaque(std::uint64_t& x) noexcept
{
#if defined(__GNUC__)
    asm("" : "+r"(x));
#else
    (void)x;
#endif
}

/// Set bits in x, without relying on a population-count instruction.
inline constexpr std::uint32_t popcount64(std::uint64_t x) noexcept
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
}

#if DRV_RASTER_SSE2
namespace sse2 {

inline std::uint64_t mask16(__m128i e, int shift) noexcept
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(e))) << shift;
}

inline __m128i load16(const std::uint8_t* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

/// Pair marks of the 64 positions at p; reads p[0, 65).
inline std::uint64_t pairBlock(const std::uint8_t* p) noexcept
{
    return mask16(_mm_cmpeq_epi8(load16(p), load16(p + 1)), 0) |
           mask16(_mm_cmpeq_epi8(load16(p + 16), load16(p + 17)), 16) |
           mask16(_mm_cmpeq_epi8(load16(p + 32), load16(p + 33)), 32) |
           mask16(_mm_cmpeq_epi8(load16(p + 48), load16(p + 49)), 48);
}

/// Marks of the 64 positions at a where a and b differ; reads [0, 64) of each.
inline std::uint64_t diffBlock(const std::uint8_t* a, const std::uint8_t* b) noexcept
{
    __m128i e0 = _mm_cmpeq_epi8(load16(a), load16(b));
    __m128i e1 = _mm_cmpeq_epi8(load16(a + 16), load16(b + 16));
    __m128i e2 = _mm_cmpeq_epi8(load16(a + 32), load16(b + 32));
    __m128i e3 = _mm_cmpeq_epi8(load16(a + 48), load16(b + 48));
    // Long equal stretches cost one test per 64 bytes.
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xFFFF)
        return 0;
    return ~(mask16(e0, 0) | mask16(e1, 16) | mask16(e2, 32) | mask16(e3, 48));
}

} // namespace sse2
#endif

#if DRV_RASTER_AVX2
namespace avx2 {

/// Whether the AVX2 forms run; true when the processor has AVX2. Tests may
/// clear it to run the SSE2 forms.
inline bool& enabled() noexcept
{
    static bool on = __builtin_cpu_supports("avx2");
    return on;
}

__attribute__((target("avx2"))) inline __m256i load32(const std::uint8_t* p) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline std::uint64_t mask32(__m256i e, int shift) noexcept
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(e))) << shift;
}

/// sse2::pairBlock for `blocks` consecutive blocks from `in`.
__attribute__((target("avx2"))) inline void pairBlocks(const std::uint8_t* in, std::uint32_t blocks,
                                                       std::uint64_t* pairs) noexcept
{
    for (std::uint32_t k = 0; k < blocks; ++k, in += 64) {
        pairs[k] = mask32(_mm256_cmpeq_epi8(load32(in), load32(in + 1)), 0) |
                   mask32(_mm256_cmpeq_epi8(load32(in + 32), load32(in + 33)), 32);
    }
}

/// sse2::diffBlock for `blocks` consecutive blocks; returns the OR of the marks.
__attribute__((target("avx2"))) inline std::uint64_t
diffBlocks(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t blocks, std::uint64_t* diffs) noexcept
{
    std::uint64_t any = 0;
    for (std::uint32_t k = 0; k < blocks; ++k, a += 64, b += 64) {
        __m256i e0 = _mm256_cmpeq_epi8(load32(a), load32(b));
        __m256i e1 = _mm256_cmpeq_epi8(load32(a + 32), load32(b + 32));
        std::uint64_t d = 0;
        if (static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(e0, e1))) != 0xFFFFFFFFu)
            d = ~(mask32(e0, 0) | mask32(e1, 32));
        diffs[k] = d;
        any |= d;
    }
    return any;
}

} // namespace avx2
#endif

#if DRV_RASTER_AVX2
namespace avx512 {

/// Whether the AVX-512 forms run: true when the processor has AVX-512 with
/// the byte compress and the bit instructions that go with it (BMI, BMI2,
/// LZCNT, POPCNT, which every such processor has). Tests may clear it.
inline bool& enabled() noexcept
{
    // Not every compiler's feature test knows LZCNT; the processor says.
    static const bool lzcnt = [] {
        unsigned a, b, c, d;
        return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT) != 0;
    }();
    static bool on = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                     __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                     __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                     __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && lzcnt &&
                     __builtin_cpu_supports("popcnt");
    return on;
}

/// avx2::pairBlocks with one compare per block, straight into a mask.
__attribute__((target("avx512f,avx512bw"))) inline void
pairBlocks(const std::uint8_t* in, std::uint32_t blocks, std::uint64_t* pairs) noexcept
{
    for (std::uint32_t k = 0; k < blocks; ++k, in += 64)
        pairs[k] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(in), _mm512_loadu_si512(in + 1));
}

} // namespace avx512
#endif

/// Fills `pairs` (maskWords(n) words) with in[i] == in[i + 1] for i + 1 < n.
/// Reads only in[0, n). Three equal bytes from i are pairs at i and i + 1.
inline void markPairs(const std::uint8_t* in, std::uint32_t n, std::uint64_t* pairs) noexcept
{
    std::uint32_t i = 0;
#if DRV_RASTER_SSE2
    std::uint32_t blocks = n >= 65 ? (n - 65) / 64 + 1 : 0;
#if DRV_RASTER_AVX2
    if (avx512::enabled()) {
        avx512::pairBlocks(in, blocks, pairs);
        i = blocks * 64;
    } else if (avx2::enabled()) {
        avx2::pairBlocks(in, blocks, pairs);
        i = blocks * 64;
    }
#endif
    for (; i < blocks * 64; i += 64)
        pairs[i >> 6] = sse2::pairBlock(in + i);
    // The last positions: from the block that ends at the row's end when
    // the row holds one, else from a copy padded to a whole block.
    std::uint32_t rest = n - i;
    if (rest < 2) {
        pairs[i >> 6] = 0;
    } else if (n >= 65) {
        pairs[i >> 6] = sse2::pairBlock(in + n - 65) >> (65 - rest);
    } else {
        std::uint8_t tail[80] = {};
        std::memcpy(tail, in + i, rest);
        pairs[i >> 6] = sse2::pairBlock(tail) & lowBits(rest - 1);
    }
#else
    std::memset(pairs, 0, maskWords(n) * sizeof(std::uint64_t));
    scalar::markPairs(in, 0, n, pairs);
    i = n & ~63u;
#endif
    for (std::uint32_t w = (i >> 6) + 1; w < maskWords(n); ++w)
        pairs[w] = 0;
}

/// From the pair marks of n bytes, marks where runs of three or more equal
/// bytes start (i and i + 1 are pairs, i - 1 is not) and end (the run's last
/// byte: i is no pair, i - 1 and i - 2 are), in maskWords(n) words. Starts
/// and ends alternate, a start first.
inline void markLongRuns(const std::uint64_t* pairs, std::uint32_t n, std::uint64_t* edges) noexcept
{
    std::uint32_t last = maskWords(n) - 1;
    std::uint64_t before = 0;
    for (std::uint32_t w = 0; w < last; ++w) {
        std::uint64_t p = pairs[w];
        std::uint64_t next = p >> 1 | pairs[w + 1] << 63;
        std::uint64_t prev = p << 1 | before >> 63;
        std::uint64_t prev2 = p << 2 | before >> 62;
        edges[w] = (p & next & ~prev) | (~p & prev & prev2);
        before = p;
    }
    edges[last] = 0;
}

/// Fills `diffs` (maskWords(n) words) with a[i] != b[i] for i in [0, n).
/// Returns non-zero when any byte differs.
inline std::uint64_t markDiffs(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n,
                               std::uint64_t* diffs) noexcept
{
    std::uint64_t any = 0;
    std::uint32_t i = 0;
#if DRV_RASTER_SSE2
    std::uint32_t blocks = n / 64;
#if DRV_RASTER_AVX2
    if (avx2::enabled()) {
        any = avx2::diffBlocks(a, b, blocks, diffs);
        i = blocks * 64;
    }
#endif
    for (; i < blocks * 64; i += 64)
        any |= diffs[i >> 6] = sse2::diffBlock(a + i, b + i);
    if (std::uint32_t rest = n - i) {
        // As for the pairs: the block ending at the row's end, else copies.
        if (n >= 64) {
            any |= diffs[i >> 6] = sse2::diffBlock(a + n - 64, b + n - 64) >> (64 - rest);
        } else {
            std::uint8_t ta[64] = {}, tb[64] = {};
            std::memcpy(ta, a + i, rest);
            std::memcpy(tb, b + i, rest);
            any |= diffs[i >> 6] = sse2::diffBlock(ta, tb);
        }
        i += 64;
    }
#else
    std::memset(diffs, 0, maskWords(n) * sizeof(std::uint64_t));
    scalar::markDiffs(a, b, 0, n, diffs);
    for (std::uint32_t w = 0; w < maskWords(n); ++w)
        any |= diffs[w];
    i = maskWords(n) * 64;
#endif
    for (std::uint32_t w = i >> 6; w < maskWords(n); ++w)
        diffs[w] = 0;
    return any;
}

/// True when all n bytes (n >= 1) equal the first; stops at the first that
/// does not.
inline bool allEqual(const std::uint8_t* in, std::uint32_t n) noexcept
{
    std::uint32_t i = 0;
#if DRV_RASTER_SSE2
    __m128i first = _mm_set1_epi8(static_cast<char>(in[0]));
    auto same = [first](const std::uint8_t* p) {
        __m128i e = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(sse2::load16(p), first),
                                                _mm_cmpeq_epi8(sse2::load16(p + 16), first)),
                                  _mm_and_si128(_mm_cmpeq_epi8(sse2::load16(p + 32), first),
                                                _mm_cmpeq_epi8(sse2::load16(p + 48), first)));
        return _mm_movemask_epi8(e) == 0xFFFF;
    };
    for (; n >= 64 && i <= n - 64; i += 64) {
        if (!same(in + i))
            return false;
    }
    if (i < n && n >= 64)
        return same(in + n - 64);
#endif
    for (; i < n; ++i) {
        if (in[i] != in[0])
            return false;
    }
    return true;
}

/// Number of set bits among positions [0, n).
inline std::uint32_t countBits(const std::uint64_t* bits, std::uint32_t n) noexcept
{
    std::uint32_t count = 0;
    std::uint32_t w = 0;
    for (; w < n / 64; ++w)
        count += popcount64(bits[w]);
    if (n & 63)
        count += popcount64(bits[w] & lowBits(n & 63));
    return count;
}

/// First set bit at or after `from`, or `n` when none is below n; from <= n.
inline std::uint32_t nextSet(const std::uint64_t* bits, std::uint32_t from, std::uint32_t n) noexcept
{
    std::uint32_t w = from >> 6;
    std::uint64_t x = bits[w] >> (from & 63);
    if (x)
        return std::min(from + static_cast<std::uint32_t>(std::countr_zero(x)), n);
    for (++w; w * 64 < n; ++w) {
        if (bits[w])
            return std::min(w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits[w])), n);
    }
    return n;
}

/// First clear bit at or after `from`, or `n` when none is below n; from <= n.
inline std::uint32_t nextClear(const std::uint64_t* bits, std::uint32_t from, std::uint32_t n) noexcept
{
    std::uint32_t w = from >> 6;
    std::uint64_t x = ~bits[w] >> (from & 63);
    if (x)
        return std::min(from + static_cast<std::uint32_t>(std::countr_zero(x)), n);
    for (++w; w * 64 < n; ++w) {
        if (~bits[w])
            return std::min(w * 64 + static_cast<std::uint32_t>(std::countr_zero(~bits[w])), n);
    }
    return n;
}

/// dst[i] = src[i] ^ mask for i in [0, n); dst and src may be the same.
inline void copyXor(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n, std::uint8_t mask) noexcept
{
    if (mask == 0) {
        if (dst != src)
            std::memmove(dst, src, n);
        return;
    }
    std::uint32_t i = 0;
#if DRV_RASTER_SSE2
    __m128i flip = _mm_set1_epi8(static_cast<char>(mask));
    for (; n >= 16 && i <= n - 16; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_xor_si128(x, flip));
    }
#endif
    scalar::copyXor(dst + i, src + i, n - i, mask);
}

/// Room the position lists need for a bit array of n bits: every bit, one
/// more for a closing edge, and the slots written past the last.
inline constexpr std::uint32_t positionSlots(std::uint32_t n) noexcept
{
    return n + 1 + 64;
}

/// Writes base + the positions of the set bits of x, ascending, to `pos` and
/// returns how many there are. Eight slots are written whatever the count,
/// so that words of few bits cost no branch per bit: `pos` needs room for
/// the count plus 8.
inline std::uint32_t wordPositions(std::uint64_t x, std::uint32_t base, std::uint32_t* pos) noexcept
{
    std::uint32_t c = popcount64(x);
    for (int k = 0; k < 8; ++k) {
        pos[k] = base + static_cast<std::uint32_t>(std::countr_zero(x));
        x &= x - 1;
        // Keeps the compiler from ending the stores early: a branch per bit
        // is what this form is for avoiding.
        opaque(x);
    }
    for (std::uint32_t k = 8; k < c; ++k) {
        pos[k] = base + static_cast<std::uint32_t>(std::countr_zero(x));
        x &= x - 1;
    }
    return c;
}

namespace scalar {

/// The positions of the set bits of bits[0, words), ascending, in `pos`
/// (room for their count plus 64); returns the count.
inline std::uint32_t positionsOf(const std::uint64_t* bits, std::uint32_t words, std::uint32_t* pos) noexcept
{
    std::uint32_t count = 0;
    for (std::uint32_t w = 0; w < words; ++w) {
        if (bits[w])
            count += wordPositions(bits[w], w * 64, pos + count);
    }
    return count;
}

} // namespace scalar

#if DRV_RASTER_AVX2
namespace avx512 {

/// The positions base + k of the set bits k of x, ascending, at `pos`;
/// returns how many. Sixteen slots are written whatever the count, and
/// more only where x holds more: `pos` needs room for the count plus 16.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"))) inline std::uint32_t
wordPositions(std::uint64_t x, __m512i base, std::uint32_t* pos) noexcept
{
    const __m512i indices =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
                        42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                        21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i packed = _mm512_maskz_compress_epi8(x, indices);
    _mm512_storeu_si512(pos, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(packed)), base));
    const std::uint32_t c = static_cast<std::uint32_t>(_mm_popcnt_u64(x));
    if (c > 16) {
        _mm512_storeu_si512(pos + 16,
                            _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(packed, 1)), base));
        _mm512_storeu_si512(pos + 32,
                            _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(packed, 2)), base));
        _mm512_storeu_si512(pos + 48,
                            _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(packed, 3)), base));
    }
    return c;
}

/// scalar::positionsOf from the byte compress of the bit indices: no
/// branch per bit, and none per word that holds at most 16.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"))) inline std::uint32_t
positionsOf(const std::uint64_t* bits, std::uint32_t words, std::uint32_t* pos) noexcept
{
    const __m512i step = _mm512_set1_epi32(64);
    __m512i base = _mm512_setzero_si512();
    std::uint32_t count = 0;
    for (std::uint32_t w = 0; w < words; ++w, base = _mm512_add_epi32(base, step)) {
        if (bits[w])
            count += wordPositions(bits[w], base, pos + count);
    }
    return count;
}

} // namespace avx512
#endif

/// The positions of the set bits of bits[0, words), ascending, in `pos`
/// (positionSlots of the bits counted); returns the count.
inline std::uint32_t positionsOf(const std::uint64_t* bits, std::uint32_t words, std::uint32_t* pos) noexcept
{
#if DRV_RASTER_AVX2
    if (avx512::enabled())
        return avx512::positionsOf(bits, words, pos);
#endif
    return scalar::positionsOf(bits, words, pos);
}

} // namespace rasterScan
