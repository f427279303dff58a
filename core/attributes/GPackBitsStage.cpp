#include "GPackBitsStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// The marks a row is coded from, each markStride(count) words after a zero
// word: the pairs (from markRuns), then where output runs start, which bytes
// are written and which starts begin repeat runs. The general walk lists its
// long-run edges in the place of the starts.
constexpr std::uint32_t markArrays = 4;

// maskWords(count) rounded up to whole vectors of eight words, so the run
// marks are stored whole: a masked store cannot pass its words on to the
// loads that read them back at once.
constexpr std::uint32_t markStride(std::uint32_t count) noexcept
{
    return (rasterScan::maskWords(count) + 7) & ~7u;
}

constexpr std::size_t markWordsFor(std::uint32_t count) noexcept
{
    return 1 + markArrays * std::size_t{markStride(count)};
}

std::uint64_t* pairsIn(std::uint64_t* marks) noexcept
{
    return marks + 1;
}

struct RunMarks {
    std::uint64_t* starts;
    std::uint64_t* kept;
    std::uint64_t* repeats;
};

RunMarks runMarksOf(std::uint64_t* pairs, std::uint32_t count) noexcept
{
    const std::uint32_t words = markStride(count);
    return {pairs + words, pairs + 2 * words, pairs + 3 * words};
}

// ---- The walk ----
//
// The cutting rules, restated over maximal runs of equal bytes. At a fresh
// start (input start, after a repeat run, after a full literal) a run of two
// or more becomes repeat runs of up to 128; a single byte left over after
// full repeats, or a run of one, opens a literal. A literal then takes every
// byte up to the next three equal bytes, and closes there when it holds at
// most 126 bytes; otherwise it closes full at 128 (taking the first byte of
// such a triple when it holds 127) and the next byte starts fresh.

constexpr std::uint32_t chunk = 16;

template <bool Invert> inline void copyChunk(std::uint8_t* o, const std::uint8_t* p) noexcept
{
    std::uint64_t a = rasterScan::load(p), b = rasterScan::load(p + 8);
    if constexpr (Invert) {
        a = ~a;
        b = ~b;
    }
    rasterScan::store(o, a);
    rasterScan::store(o + 8, b);
}

// Copies a literal of n bytes (1..128) with its control byte. Where the input
// and the output both have room, whole chunks are copied, the first two
// always: the bytes written past the literal are overwritten by what follows
// or lie past the coded length.
template <bool Invert>
inline std::uint8_t* putLiteral(std::uint8_t* o, const std::uint8_t* p, std::uint32_t n, std::uint32_t inRoom,
                                const std::uint8_t* limit) noexcept
{
    *o++ = static_cast<std::uint8_t>(n - 1);
    if (inRoom >= 128 && limit - o >= 128) {
        copyChunk<Invert>(o, p);
        copyChunk<Invert>(o + chunk, p + chunk);
        for (std::uint32_t k = 2 * chunk; k < n; k += chunk)
            copyChunk<Invert>(o + k, p + k);
    } else {
        rasterScan::copyXor(o, p, n, Invert ? 0xFF : 0x00);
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

// What the walk over one row reads: the input, its length, its pair marks
// and the end of the output.
struct Walk {
    const std::uint8_t* in;
    std::uint32_t count;
    const std::uint64_t* pairs;
    const std::uint8_t* limit;
};

// Single bytes and pairs from p up to s, where a long run starts or the
// input ends. Kept out of line: the walk's fast path needs the registers.
template <bool Invert>
[[gnu::noinline]] std::uint8_t* putStretch(const Walk& w, std::uint32_t& p, std::uint32_t s, bool atEnd,
                                           std::uint8_t* o) noexcept
{
    while (p < s) {
        if (w.pairs[p >> 6] >> (p & 63) & 1) {
            o = putRepeat<Invert>(o, w.in[p], 2);
            p += 2;
        } else if (s - p <= 126 && !atEnd) {
            o = putLiteral<Invert>(o, w.in + p, s - p, w.count - p, w.limit);
            p = s;
        } else {
            // Nothing within reach ends the literal: it closes full, and
            // may take the first byte of the long run.
            std::uint32_t n = std::min<std::uint32_t>(128, w.count - p);
            o = putLiteral<Invert>(o, w.in + p, n, w.count - p, w.limit);
            p += n;
        }
    }
    return o;
}

// The stretch before the long run [s, e] and the run itself, less any byte
// a full literal took.
template <bool Invert>
[[gnu::noinline]] std::uint8_t* putSegment(const Walk& w, std::uint32_t& p, std::uint32_t s, std::uint32_t e,
                                           std::uint8_t* o) noexcept
{
    o = putStretch<Invert>(w, p, s, false, o);
    std::uint32_t left = e + 1 - p;
    for (; left >= 128; left -= 128, p += 128)
        o = putRepeat<Invert>(o, w.in[p], 128);
    if (left >= 2) {
        o = putRepeat<Invert>(o, w.in[p], left);
        p += left;
    }
    // A single byte left opens a literal: it is no pair.
    return o;
}

// Runs of three or more come in order from their edge marks, so the walk
// never searches: between two such runs there are only single bytes and
// pairs. `pos` holds the long runs' starts and ends, alternating, in
// [0, edges); `readable` (at least the count) says how many bytes from the
// input may be read.
//
// Most long runs follow a short literal from a fresh start, perhaps after a
// pair: those are written with fixed-size stores (the literal as a 64-byte
// copy) and no branch. The bytes written past the coded length are
// overwritten by what follows or lie past the final length.
template <bool Invert>
inline std::uint8_t* walkRuns(const Walk& w, std::uint32_t readable, const std::uint32_t* pos,
                              std::uint32_t edges, std::uint8_t* o) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    const std::uint8_t* in = w.in;
    const std::uint64_t* pairs = w.pairs;
    std::uint32_t p = 0;
    for (std::uint32_t k = 0; k + 1 < edges; k += 2) {
        const std::uint32_t s = pos[k];
        const std::uint32_t e = pos[k + 1];
        // A pair at a fresh start is a repeat run of its own; one is taken
        // here, and the literal up to the long run must then start on no pair.
        std::uint64_t lead = (pairs[p >> 6] >> (p & 63) & 1) & (s - p >= 2);
        rasterScan::opaque(lead);
        const std::uint32_t q = p + 2 * static_cast<std::uint32_t>(lead);
        const std::uint32_t gap = s - q;
        const std::uint32_t m = e + 1 - s;
        const std::uint64_t pairAtQ = pairs[q >> 6] >> (q & 63) & 1;
        // One test for all the cases left to the general walk, evaluated
        // whole: each part on its own would be a branch hard to predict.
        std::uint64_t general = static_cast<std::uint64_t>(gap > 64) | (m > 128) | (pairAtQ & (gap != 0)) |
                                (readable - q < 64) | (w.limit - o < 69);
        rasterScan::opaque(general);
        if (general) {
            o = putSegment<Invert>(w, p, s, e, o);
            continue;
        }
        o[0] = 0xFF;
        o[1] = static_cast<std::uint8_t>(in[p] ^ flip);
        o += 2 * lead;
        std::uint64_t literal = gap != 0;
        rasterScan::opaque(literal);
        o[0] = static_cast<std::uint8_t>(gap - 1);
        if constexpr (Invert) {
            for (std::uint32_t c = 0; c < 64; c += 8)
                rasterScan::store(o + 1 + c, ~rasterScan::load(in + q + c));
        } else {
            std::memcpy(o + 1, in + q, 64);
        }
        o += gap + literal;
        o[0] = static_cast<std::uint8_t>(257 - m);
        o[1] = static_cast<std::uint8_t>(in[s] ^ flip);
        o += 2;
        p = e + 1;
    }
    return putStretch<Invert>(w, p, w.count, true, o);
}

#if DRV_RASTER_AVX2
// ---- Output runs as marks (AVX-512) ----
//
// While no literal comes near 128 bytes, every run follows from the pair
// marks alone, word by word: runs of three or more are repeats (one every
// 128 bytes); pairs that follow one, or the row's start, one after another
// are repeats of 2; every other byte is literal. A run ends where the next
// starts, so its control byte follows from the distance. Other rows take
// the walk.

// A word without a start lies inside a long run: runs over 128 bytes go on
// as repeats every 128 bytes. False for a run of 128k + 1 bytes.
bool splitLongRuns(std::uint32_t count, const RunMarks& m) noexcept
{
    const std::uint32_t words = (count + 63) / 64;
    for (std::uint32_t w = 0; w < words; ++w) {
        if (m.starts[w])
            continue;
        std::uint32_t before = w;
        while (m.starts[before - 1] == 0)
            --before;
        const std::uint32_t from =
            64 * before - 1 - static_cast<std::uint32_t>(std::countl_zero(m.starts[before - 1]));
        const std::uint32_t to = rasterScan::nextSet(m.starts, 64 * w, count);
        if (to - from > 128) {
            if ((to - from) % 128 == 1)
                return false;
            for (std::uint32_t q = from + 128; q < to; q += 128) {
                rasterScan::setBit(m.starts, q);
                rasterScan::setBit(m.kept, q);
                rasterScan::setBit(m.repeats, q);
            }
        }
        w = to / 64;
    }
    return true;
}

// Marks the output runs of `count` bytes from their pair marks, eight words
// at a time. False for a row the marks cannot describe: one with a literal
// stretch over a whole word (it may reach 128 bytes, which moves the cuts),
// or a run of 128k + 1 equal bytes, whose last byte opens a literal.
//
// Each word's neighbours come from the words before and after (the zero word
// before the pairs stands in at the row's start); only the pair chains and
// the literals carry from word to word.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) bool
markOutputRuns(const std::uint64_t* pairs, std::uint32_t count, const RunMarks& m) noexcept
{
    const std::uint32_t words = (count + 63) / 64;
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i ones = _mm512_set1_epi64(-1);
    const __m512i laneBits = _mm512_set_epi64(448, 384, 320, 256, 192, 128, 64, 0);
    __m512i literalBefore = _mm512_setzero_si512();
    __mmask8 carry = 0, empty = 0;
    for (std::uint32_t w = 0; w < words; w += 8) {
        const __mmask8 lanes = static_cast<__mmask8>(words - w >= 8 ? 0xFF : (1u << (words - w)) - 1);
        // The pair words were just stored one by one: loaded one by one,
        // they come straight from the stores.
        std::uint64_t v[9];
        for (std::uint32_t k = 0; k < 9; ++k)
            v[k] = w + k <= words ? pairs[w + k] : 0;
        const __m512i p = _mm512_set_epi64(static_cast<long long>(v[7]), static_cast<long long>(v[6]),
                                           static_cast<long long>(v[5]), static_cast<long long>(v[4]),
                                           static_cast<long long>(v[3]), static_cast<long long>(v[2]),
                                           static_cast<long long>(v[1]), static_cast<long long>(v[0]));
        const __m512i before =
            _mm512_alignr_epi64(p, _mm512_set1_epi64(static_cast<long long>(*(pairs + w - 1))), 7);
        const __m512i after = _mm512_alignr_epi64(_mm512_set1_epi64(static_cast<long long>(v[8])), p, 1);
        // Ternary logic tables: 0xE0 a & (b | c), 0xFE a | b | c,
        // 0x02 ~(a | b) & c, 0xF8 a | (b & c), 0x10 a & ~(b | c).
        const __m512i triples =
            _mm512_ternarylogic_epi64(p, _mm512_srli_epi64(p, 1), _mm512_slli_epi64(after, 63), 0xE0);
        const __m512i triplesBefore =
            _mm512_ternarylogic_epi64(before, _mm512_srli_epi64(before, 1), _mm512_slli_epi64(p, 63), 0xE0);
        const __m512i inLong = _mm512_ternarylogic_epi64(
            _mm512_ternarylogic_epi64(triples, _mm512_slli_epi64(triples, 1), _mm512_slli_epi64(triples, 2),
                                      0xFE),
            _mm512_srli_epi64(triplesBefore, 63), _mm512_srli_epi64(triplesBefore, 62), 0xFE);
        // Bit 0: the last byte of the word before ends a long run.
        const __m512i longBefore = _mm512_min_epu64(_mm512_srli_epi64(triplesBefore, 61), one);
        const __m512i afterLong = _mm512_or_si512(_mm512_slli_epi64(inLong, 1), longBefore);

        // Pairs between long runs; a chain of them from a fresh start is
        // found by adding its first bit, which carries through the chain.
        const __m512i pairStarts = _mm512_andnot_si512(inLong, p);
        const __m512i inPairs =
            _mm512_ternarylogic_epi64(pairStarts, _mm512_slli_epi64(pairStarts, 1),
                                      _mm512_andnot_si512(longBefore, _mm512_srli_epi64(before, 63)), 0xFE);
        __m512i fresh = _mm512_and_si512(inPairs, afterLong);
        if (w == 0)
            fresh = _mm512_or_si512(fresh, _mm512_maskz_and_epi64(1, inPairs, one));
        __m512i sum = _mm512_add_epi64(inPairs, fresh);
        // Chains that cross a word edge carry into the next word.
        __mmask8 carries = _mm512_cmplt_epu64_mask(sum, inPairs);
        for (__mmask8 in = static_cast<__mmask8>((carries << 1 | carry) & lanes); in;) {
            sum = _mm512_mask_add_epi64(sum, in, sum, one);
            const __mmask8 out = _mm512_mask_cmpeq_epu64_mask(in, sum, _mm512_setzero_si512());
            carries |= out;
            in = static_cast<__mmask8>((out << 1) & lanes);
        }
        carry = static_cast<__mmask8>(carries >> 7);
        const __m512i chained = _mm512_andnot_si512(sum, inPairs);

        const __m512i rest = _mm512_sub_epi64(_mm512_set1_epi64(count - 64 * w), laneBits);
        const __m512i valid = _mm512_andnot_si512(_mm512_sllv_epi64(ones, rest), ones);
        const __m512i literal = _mm512_ternarylogic_epi64(inLong, chained, valid, 0x02);
        if (_mm512_mask_cmpeq_epu64_mask(lanes, literal, ones))
            return false;
        // A long run starts on a byte unlike the one before.
        const __m512i longStarts = _mm512_andnot_si512(
            _mm512_or_si512(_mm512_slli_epi64(p, 1), _mm512_srli_epi64(before, 63)), inLong);
        const __m512i repeats = _mm512_ternarylogic_epi64(longStarts, pairStarts, chained, 0xF8);
        const __m512i literalStarts = _mm512_ternarylogic_epi64(
            literal, _mm512_slli_epi64(literal, 1),
            _mm512_srli_epi64(_mm512_alignr_epi64(literal, literalBefore, 7), 63), 0x10);
        const __m512i starts = _mm512_or_si512(repeats, literalStarts);
        // Words past the row land in the arrays' slack.
        _mm512_storeu_si512(m.starts + w, starts);
        _mm512_storeu_si512(m.kept + w, _mm512_or_si512(starts, literal));
        _mm512_storeu_si512(m.repeats + w, repeats);
        empty |= _mm512_mask_testn_epi64_mask(lanes, starts, starts);
        literalBefore = literal;
    }
    return !empty || splitLongRuns(count, m);
}

// Writes the runs the marks describe 64 input bytes at a time with the byte
// compress, with no branch per run. A block's control bytes come from the
// distances between its starts (listed by a compress of the lane indices),
// are put back at their starts, and interleaved with the data bytes: half a
// block gives 64 slots, control then data per byte, compressed by the marks.
constexpr std::array<std::uint8_t, 64> laneTable(int kind) noexcept
{
    std::array<std::uint8_t, 64> t{};
    for (int i = 0; i < 64; ++i) {
        if (kind == 0)
            t[i] = static_cast<std::uint8_t>(i);
        else if (kind == 1)
            t[i] = static_cast<std::uint8_t>((i + 1) & 63);
        else
            t[i] = static_cast<std::uint8_t>((i & 1 ? 64 : 0) + i / 2 + (kind == 3 ? 32 : 0));
    }
    return t;
}

template <bool Invert>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt"))) std::uint8_t*
putMarkedBlocks(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable, const RunMarks& m,
                std::uint8_t* o, const std::uint8_t* limit) noexcept
{
    static constexpr std::array<std::uint8_t, 64> lanes = laneTable(0), nextLane = laneTable(1),
                                                  lowSlots = laneTable(2), highSlots = laneTable(3);
    const __m512i indices = _mm512_loadu_si512(lanes.data());
    const __m512i following = _mm512_loadu_si512(nextLane.data());
    const __m512i low = _mm512_loadu_si512(lowSlots.data());
    const __m512i high = _mm512_loadu_si512(highSlots.data());
    const __m512i one = _mm512_set1_epi8(1);
    const std::uint32_t words = (count + 63) / 64;
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint64_t kept = m.kept[w];
        // Inside a long run: nothing to write.
        if (kept == 0)
            continue;
        const std::uint32_t base = 64 * w;
        const std::uint64_t starts = m.starts[w];
        // The run open at the block's end closes at the next start.
        std::uint32_t next = count;
        for (std::uint32_t v = w + 1; v < words; ++v) {
            if (m.starts[v]) {
                next = 64 * v + static_cast<std::uint32_t>(std::countr_zero(m.starts[v]));
                break;
            }
        }
        __m512i data = readable - base >= 64
                           ? _mm512_loadu_si512(in + base)
                           : _mm512_maskz_loadu_epi8(rasterScan::lowBits(count - base), in + base);
        if constexpr (Invert)
            data = _mm512_ternarylogic_epi64(data, data, data, 0x55);
        // A literal of n bytes has the control n - 1, a repeat 257 - n: the
        // same byte negated.
        const __mmask64 startLanes = _cvtu64_mask64(starts);
        const __m512i at =
            _mm512_mask_compress_epi8(_mm512_set1_epi8(static_cast<char>(next - base)), startLanes, indices);
        const __m512i less =
            _mm512_sub_epi8(_mm512_sub_epi8(_mm512_permutexvar_epi8(following, at), at), one);
        const __m512i lengths = _mm512_maskz_expand_epi8(startLanes, less);
        const __m512i control =
            _mm512_mask_sub_epi8(lengths, _cvtu64_mask64(m.repeats[w]), _mm512_setzero_si512(), lengths);
        for (int half = 0; half < 2; ++half) {
            // A half inside a long run writes nothing; text rows have many,
            // and the permute and compress are the costly part of a block.
            if ((kept >> (32 * half) & 0xFFFFFFFFu) == 0)
                continue;
            const __m512i slots = _mm512_permutex2var_epi8(control, half ? high : low, data);
            const std::uint64_t keep = _pdep_u64(starts >> (32 * half), 0x5555555555555555ull) |
                                       _pdep_u64(kept >> (32 * half), 0xAAAAAAAAAAAAAAAAull);
            const __m512i packed = _mm512_maskz_compress_epi8(keep, slots);
            const std::uint32_t n = static_cast<std::uint32_t>(_mm_popcnt_u64(keep));
            if (limit - o >= 64)
                _mm512_storeu_si512(o, packed);
            else
                _mm512_mask_storeu_epi8(o, rasterScan::lowBits(n), packed);
            o += n;
        }
    }
    return o;
}

#endif

// Lists the long runs of a row and walks them.
template <bool Invert>
std::uint32_t walkRow(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable,
                      const std::uint64_t* pairs, std::uint64_t* edges, std::uint32_t* pos, std::uint8_t* out,
                      const std::uint8_t* limit) noexcept
{
    const std::uint32_t words = rasterScan::maskWords(count);
    rasterScan::markLongRuns(pairs, count, edges);
    const std::uint32_t n = rasterScan::positionsOf(edges, words, pos);
    const Walk w{in, count, pairs, limit};
    return static_cast<std::uint32_t>(walkRuns<Invert>(w, readable, pos, n, out) - out);
}

// PackBits coding of `count` bytes of `in` with the cutting rules above.
// `pairs` holds the pair marks of the input within a mark buffer of
// markWordsFor(count) words; `pos` has positionSlots(count) slots;
// `readable` (at least the count) says how many bytes from `in` may be read;
// `limit` is the end of the output.
template <bool Invert>
std::uint32_t packBits(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable,
                       std::uint64_t* pairs, std::uint32_t* pos, std::uint8_t* out,
                       const std::uint8_t* limit) noexcept
{
    const RunMarks runs = runMarksOf(pairs, count);
#if DRV_RASTER_AVX2
    if (rasterScan::avx512::enabled() && markOutputRuns(pairs, count, runs))
        return static_cast<std::uint32_t>(putMarkedBlocks<Invert>(in, count, readable, runs, out, limit) -
                                          out);
#endif
    return walkRow<Invert>(in, count, readable, pairs, runs.starts, pos, out, limit);
}

std::uint32_t packBitsMasked(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable,
                             std::uint64_t* pairs, std::uint32_t* pos, std::uint8_t* out,
                             const std::uint8_t* limit, std::uint8_t xorMask) noexcept
{
    // Complementing every byte keeps the run structure, so only the bytes
    // written differ.
    if (xorMask == 0xFF)
        return packBits<true>(in, count, readable, pairs, pos, out, limit);
    std::uint32_t n = packBits<false>(in, count, readable, pairs, pos, out, limit);
    if (xorMask == 0)
        return n;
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

// Whether each of `count` bytes (count >= 2) equals the next, but the last.
bool allPairs(const std::uint64_t* pairs, std::uint32_t count) noexcept
{
    const std::uint32_t n = count - 1;
    for (std::uint32_t w = 0; w < n / 64; ++w) {
        if (pairs[w] != ~std::uint64_t{0})
            return false;
    }
    return (n & 63) == 0 || pairs[n / 64] == rasterScan::lowBits(n & 63);
}

} // namespace

GPackBitsStage::~GPackBitsStage() = default;

std::uint32_t GPackBitsStage::encode(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out,
                                     std::uint8_t xorMask)
{
    auto marks = std::make_unique<std::uint64_t[]>(markWordsFor(count));
    std::uint64_t* pairs = pairsIn(marks.get());
    rasterScan::markPairs(in, count, pairs);
    auto pos = std::make_unique<std::uint32_t[]>(rasterScan::positionSlots(count));
    return packBitsMasked(in, count, count, pairs, pos.get(), out, out + maxEncodedBytes(count), xorMask);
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
    const std::uint32_t inputBytes =
        std::max<std::uint32_t>(source_->maxRowBytes(), n) + rasterScan::readSlack;
    input_ = std::make_unique<std::uint8_t[]>(inputBytes);
    previous_ = std::make_unique<std::uint8_t[]>(inputBytes);
    previousCoded_ = std::make_unique<std::uint8_t[]>(maxRowBytes_);
    hasPrevious_ = false;
    marks_ = std::make_unique<std::uint64_t[]>(markWordsFor(n));
    positions_ = std::make_unique<std::uint32_t[]>(rasterScan::positionSlots(n));
    ready_ = 1;
    return 1;
}

std::uint32_t GPackBitsStage::maxRowBytes() const
{
    return maxRowBytes_;
}

void GPackBitsStage::markRuns(std::uint8_t* input) noexcept
{
    // Pad bytes leave as zeros, so in the unflipped input they are the mask.
    std::memset(input + rowBytes_, xorMask(), padBytes_);
    rasterScan::markPairs(input, rowBytes_ + padBytes_, pairsIn(marks_.get()));
}

std::uint32_t GPackBitsStage::codeMarked(const std::uint8_t* input, std::uint8_t* out,
                                         std::uint32_t readable) noexcept
{
    std::uint32_t n = rowBytes_ + padBytes_;
    return packBitsMasked(input, n, std::max(readable, n), pairsIn(marks_.get()), positions_.get(), out,
                          out + maxRowBytes_, xorMask());
}

std::uint32_t GPackBitsStage::encodeRow(std::uint8_t* input, std::uint8_t* out) noexcept
{
    std::uint32_t n = rowBytes_ + padBytes_;
    markRuns(input);
    // A row of one byte value, such as a blank one, is a single run: every
    // byte pairs with the next. Coded without the run marks.
    if (n > 1 && allPairs(pairsIn(marks_.get()), n)) {
        std::uint8_t* o = out;
        std::uint8_t byte = static_cast<std::uint8_t>(input[0] ^ xorMask());
        std::uint32_t m = n;
        for (; m >= 128; m -= 128, o += 2) {
            o[0] = 0x81;
            o[1] = byte;
        }
        if (m > 0) {
            // A last single byte is a literal of one.
            o[0] = static_cast<std::uint8_t>(m >= 2 ? 257 - m : 0);
            o[1] = byte;
            o += 2;
        }
        return static_cast<std::uint32_t>(o - out);
    }
    return codeMarked(input, out, n + rasterScan::readSlack);
}

std::int32_t GPackBitsStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                     std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    std::uint8_t* input = input_.get();
    const std::int32_t status =
        readPaddedRow(input, rowBytes_, rowNumber, byteCount, repeatCount, coveredRows);
    if (byteCount == 0)
        return status;
    // Pages repeat rows often (blank space, scaled images): the coding of
    // the row before serves again.
    if (hasPrevious_ && std::memcmp(input, previous_.get(), rowBytes_) == 0) {
        std::memcpy(row, previousCoded_.get(), previousLength_);
        byteCount = previousLength_;
        return status;
    }
    byteCount = encodeRow(input, row);
    // Keeping a coding that hardly shrinks the row costs about as much as
    // coding the row again.
    hasPrevious_ = byteCount <= rowBytes_ / 2;
    if (hasPrevious_) {
        std::memcpy(previousCoded_.get(), row, byteCount);
        previousLength_ = byteCount;
        std::swap(input_, previous_);
    }
    return status;
}
