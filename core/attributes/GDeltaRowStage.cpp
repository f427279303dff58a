#include "GDeltaRowStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::align_val_t blockAlignment{64};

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

// Copies c bytes (1..8) of the row from k: eight at once where both the row
// and the output have room.
template <bool Invert>
inline std::uint8_t* putBytes(std::uint8_t* o, const std::uint8_t* row, std::uint32_t k, std::uint32_t c,
                              std::uint32_t readable, const std::uint8_t* limit) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    if (readable - k >= 8 && limit - o >= 8) {
        rasterScan::store(o, rasterScan::load(row + k) ^ flip);
    } else {
        for (std::uint32_t b = 0; b < c; ++b)
            o[b] = static_cast<std::uint8_t>(row[k + b] ^ flip);
    }
    return o + c;
}

// Codes the run of changed bytes [i, j) that follows d unchanged ones, of
// any length and offset.
template <bool Invert>
std::uint8_t* putRun(std::uint8_t* o, const std::uint8_t* row, std::uint32_t i, std::uint32_t j,
                     std::uint32_t d, std::uint32_t readable, const std::uint8_t* limit) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    std::uint32_t c = std::min<std::uint32_t>(8, j - i);
    o = putCommand(o, c, d);
    o = putBytes<Invert>(o, row, i, c, readable, limit);
    std::uint32_t k = i + c;
    // Full groups at offset 0, as long as the output has room for whole copies.
    for (; j - k >= 8 && readable - k >= 8 && limit - o >= 9; k += 8, o += 9) {
        o[0] = 0xE0;
        rasterScan::store(o + 1, rasterScan::load(row + k) ^ flip);
    }
    for (; k < j; k += c) {
        c = std::min<std::uint32_t>(8, j - k);
        o = putCommand(o, c, 0);
        o = putBytes<Invert>(o, row, k, c, readable, limit);
    }
    return o;
}

#if DRV_RASTER_AVX2
// Long runs with AVX-512: every 56 bytes of a run (seven groups) leave in
// one 64-byte store, spread by a byte permute to make room for the group
// commands. Output byte p after a run's first command holds group p / 9:
// byte p % 9 of it, or at p % 9 == 8 the next group's command.
struct SpreadTable {
    alignas(64) std::uint8_t index[64];
    std::uint64_t commandSlots;
};

constexpr SpreadTable makeSpreadTable() noexcept
{
    SpreadTable t{};
    for (int p = 0; p < 64; ++p) {
        t.index[p] = static_cast<std::uint8_t>(p % 9 < 8 ? (p / 9) * 8 + p % 9 : 0);
        if (p % 9 == 8)
            t.commandSlots |= std::uint64_t{1} << p;
    }
    return t;
}

constexpr SpreadTable spreadTable = makeSpreadTable();

// 56 bytes from p as seven groups, each followed by a full group's command;
// reads only the first `readable` bytes.
template <bool Invert>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) inline __m512i
spreadGroups(const std::uint8_t* p, std::uint32_t readable) noexcept
{
    __m512i bytes = _mm512_maskz_loadu_epi8(rasterScan::lowBits(readable), p);
    if constexpr (Invert)
        bytes = _mm512_ternarylogic_epi32(bytes, bytes, bytes, 0x55);
    return _mm512_mask_permutexvar_epi8(_mm512_set1_epi8(static_cast<char>(0xE0)), ~spreadTable.commandSlots,
                                        _mm512_load_si512(spreadTable.index), bytes);
}

// Stores the 64 bytes of v at o, as far as the output goes.
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline void
storeWithin(std::uint8_t* o, __m512i v, const std::uint8_t* limit) noexcept
{
    _mm512_mask_storeu_epi8(
        o, rasterScan::lowBits(static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(limit - o, 64))), v);
}

// putRun with the spread.
template <bool Invert>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) std::uint8_t*
putLongRun(std::uint8_t* o, const std::uint8_t* row, std::uint32_t i, std::uint32_t j, std::uint32_t d,
           std::uint32_t readable, const std::uint8_t* limit) noexcept
{
    o = putCommand(o, std::min<std::uint32_t>(j - i, 8), d);
    // Whole 56-byte parts before the last part of 1..56 bytes.
    const std::uint32_t tail = i + 56 * ((j - i - 1) / 56);
    for (std::uint32_t at = i; at < tail; at += 56) {
        // Seven full groups; the command written last, at 62, is the next
        // part's first, mended for a last part under 8 bytes.
        storeWithin(o, spreadGroups<Invert>(row + at, readable - at), limit);
        o += 63;
        o[-1] = static_cast<std::uint8_t>((std::min<std::uint32_t>(j - at - 56, 8) - 1) << 5);
    }
    const std::uint32_t left = j - tail;
    const std::uint32_t groups = (left + 7) / 8;
    const std::uint32_t last = left - 8 * (groups - 1);
    // The last group's command, when the part has more than one group.
    const std::uint64_t lastSlot = std::uint64_t{groups >= 2} << ((9 * groups - 10) & 63);
    storeWithin(o,
                _mm512_mask_mov_epi8(spreadGroups<Invert>(row + tail, readable - tail), lastSlot,
                                     _mm512_set1_epi8(static_cast<char>((last - 1) << 5))),
                limit);
    return o + left + groups - 1;
}
#endif

#if DRV_RASTER_AVX2
// Codes the first `runs` runs listed in pos, each with room for the ten
// bytes it stores and eight bytes to read (see putRuns). Sixteen at a
// time, each run's command, offset byte, place of its bytes and size are
// worked out side by side into one word of `scratch` (room for runs + 16),
// which leaves two stores per run; a size of 0 marks a long run or a long
// gap, coded by putLongRun.
template <bool Invert>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) std::uint8_t*
putShortRuns(const std::uint8_t* row, const std::uint32_t* pos, std::uint32_t runs, std::uint64_t* scratch,
             std::uint8_t* o, std::uint32_t readable, const std::uint8_t* limit) noexcept
{
    const __m512i evens = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odds = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i lowPairs = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i highPairs = _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i longest = _mm512_set1_epi32(31);
    __m512i ends = _mm512_setzero_si512();
    for (std::uint32_t r = 0; r < runs; r += 16) {
        const __m512i first = _mm512_loadu_si512(pos + 2 * r);
        const __m512i second = _mm512_loadu_si512(pos + 2 * r + 16);
        const __m512i starts = _mm512_permutex2var_epi32(first, evens, second);
        const __m512i nextEnds = _mm512_permutex2var_epi32(first, odds, second);
        const __m512i before = _mm512_alignr_epi32(nextEnds, ends, 15);
        ends = nextEnds;
        const __m512i d = _mm512_sub_epi32(starts, before);
        const __m512i length = _mm512_sub_epi32(ends, starts);
        const __mmask16 simple =
            _mm512_cmple_epu32_mask(_mm512_sub_epi32(length, one), _mm512_set1_epi32(7)) &
            _mm512_cmplt_epu32_mask(d, _mm512_set1_epi32(31 + 255));
        // Command byte, the offset byte (kept when d >= 31), size and place
        // of the run's bytes.
        const __m512i dataAt = _mm512_mask_add_epi32(one, _mm512_cmpge_epu32_mask(d, longest), one, one);
        __m512i info = _mm512_or_si512(_mm512_slli_epi32(_mm512_sub_epi32(length, one), 5),
                                       _mm512_min_epu32(d, longest));
        info = _mm512_or_si512(
            info,
            _mm512_slli_epi32(_mm512_and_si512(_mm512_sub_epi32(d, longest), _mm512_set1_epi32(0xFF)), 8));
        info = _mm512_or_si512(info, _mm512_slli_epi32(_mm512_add_epi32(dataAt, length), 16));
        info = _mm512_maskz_or_epi32(simple, info, _mm512_slli_epi32(dataAt, 24));
        _mm512_storeu_si512(scratch + r, _mm512_permutex2var_epi32(starts, lowPairs, info));
        _mm512_storeu_si512(scratch + r + 8, _mm512_permutex2var_epi32(starts, highPairs, info));
    }
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    // Each word read back as it lies in memory: the place in the row, the
    // two header bytes, the size, the place of the run's bytes (so each
    // takes one load, not a shift and a mask).
    const std::uint8_t* word = reinterpret_cast<const std::uint8_t*>(scratch);
    for (std::uint32_t r = 0; r < runs; ++r, word += sizeof *scratch) {
        std::uint32_t i;
        std::memcpy(&i, word, sizeof i);
        const std::uint8_t size = word[6];
        if (size == 0) {
            const std::uint32_t gapStart = r ? pos[2 * r - 1] : 0;
            o = putLongRun<Invert>(o, row, i, pos[2 * r + 1], i - gapStart, readable, limit);
            continue;
        }
        std::memcpy(o, word + 4, 2);
        rasterScan::store(o + word[7], rasterScan::load(row + i) ^ flip);
        o += size;
    }
    return o;
}
#endif

// Codes the runs whose starts and ends alternate in pos[0, count). Short
// runs near the run before (nearly all on text) take a few fixed-size
// stores and no branch of their own; `wide` sends long ones to the
// AVX-512 form. `readable` bytes of the row may be read (at least the row);
// `limit` is the end of the output.
template <bool Invert>
std::uint8_t* putRuns(const std::uint8_t* row, const std::uint32_t* pos, std::uint32_t count,
                      std::uint32_t readable, std::uint8_t* o, const std::uint8_t* limit, bool wide,
                      std::uint64_t* scratch) noexcept
{
    constexpr std::uint64_t flip = Invert ? ~std::uint64_t{0} : 0;
    std::uint32_t gapStart = 0;
    auto put = [&](std::uint32_t k, bool nearEnd) {
        const std::uint32_t i = pos[k];
        const std::uint32_t j = pos[k + 1];
        const std::uint32_t d = i - gapStart;
        const std::uint32_t length = j - i;
        gapStart = j;
        if (length <= 8 && d < 31 + 255 && (!nearEnd || (readable - i >= 8 && limit - o >= 10))) {
            // One command byte and one offset byte, kept when the offset
            // needs it; the eight bytes copied are cut to the run by the
            // next store.
            std::uint64_t extended = d >= 31;
            rasterScan::opaque(extended);
            o[0] = static_cast<std::uint8_t>((length - 1) << 5 | ((d | (0 - extended)) & 31));
            o[1] = static_cast<std::uint8_t>(d - 31);
            o += 1 + extended;
            rasterScan::store(o, rasterScan::load(row + i) ^ flip);
            o += length;
            return;
        }
#if DRV_RASTER_AVX2
        if (wide) {
            o = putLongRun<Invert>(o, row, i, j, d, readable, limit);
            return;
        }
#endif
        o = putRun<Invert>(o, row, i, j, d, readable, limit);
    };
    // Each run writes two bytes or more, so all but the last four leave the
    // ten bytes a short run stores before the output's end; and a run that
    // starts less than eight bytes before the row's end is among them.
    // Where the last run ends well before the row's end, as on text, the
    // last four are safe too: the coding up to there is at most that of a
    // row that long, and the last run's eight bytes are there to read.
    std::uint32_t safe = count > 8 ? count - 8 : 0;
    if (safe) {
        const std::uint32_t end = pos[count - 1];
        if (pos[count - 2] + 8 <= readable && limit - o >= std::ptrdiff_t{end + (end + 7) / 8 + 10})
            safe = count;
    }
    std::uint32_t k = 0;
#if DRV_RASTER_AVX2
    if (wide && safe) {
        o = putShortRuns<Invert>(row, pos, safe / 2, scratch, o, readable, limit);
        gapStart = pos[safe - 1];
        k = safe;
    }
#endif
    for (; k < safe; k += 2)
        put(k, false);
    for (; k < count; k += 2)
        put(k, true);
    (void)wide;
    (void)scratch;
    return o;
}

#if DRV_RASTER_AVX2
// Rows where most bytes change, coded 64 bytes at a time with AVX-512 and
// no work per run: the group starts, the counts and the offsets come from
// bit masks of the marks, and each block's commands and changed bytes are
// merged and compressed into place.
namespace blocks {

#define DRV_BLOCK_TARGET                                                                                     \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt")))

// The positions of group starts among the changed bytes d: `starts` (run
// starts, and the next group start of a run going on from the block
// before), then every eighth byte of a run after one.
inline std::uint64_t groupStarts(std::uint64_t d, std::uint64_t starts) noexcept
{
    std::uint64_t g = starts;
    // Bit p of c_k: bytes p - k .. p all changed; starts spread 8, 16 and
    // 32 bytes along their runs. Once c holds no bit below 8, rotations
    // (one instruction, the source kept) do for the shifts: what they wrap
    // round lands where c is clear.
    std::uint64_t c = d & d << 1;
    c &= c << 2;
    c &= c << 4;
    c &= d << 8;
    g |= std::rotl(g, 8) & c;
    c &= std::rotl(c, 8);
    g |= std::rotl(g, 16) & c;
    c &= std::rotl(c, 16);
    g |= std::rotl(g, 32) & c;
    return g;
}

// The longest offset a command byte holds alone.
constexpr std::uint32_t shortOffsets = 31;

struct IndexTables {
    alignas(64) std::uint8_t lane[64];
    // Lane k takes lane k + 1.
    alignas(64) std::uint8_t next[64];
    // Command of byte i at 2i, the byte itself at 2i + 1, for the low and
    // the high half of a block.
    alignas(64) std::uint8_t lowPairs[64];
    alignas(64) std::uint8_t highPairs[64];
    // The lane numbers with lane 0 at -k: where a gap of k bytes before
    // the block began.
    alignas(64) std::uint8_t gapLanes[shortOffsets][64];
    // 64 + k in every lane: where a group running on past the block, into
    // k (up to 8) changed bytes of the next, would end.
    alignas(64) std::uint8_t pastEnd[9][64];
};

constexpr IndexTables makeIndexTables() noexcept
{
    IndexTables t{};
    for (int i = 0; i < 64; ++i) {
        t.lane[i] = static_cast<std::uint8_t>(i);
        t.next[i] = static_cast<std::uint8_t>(i == 63 ? 63 : i + 1);
        t.lowPairs[i] = static_cast<std::uint8_t>(i % 2 ? 64 + i / 2 : i / 2);
        t.highPairs[i] = static_cast<std::uint8_t>(i % 2 ? 96 + i / 2 : 32 + i / 2);
        for (std::uint32_t k = 0; k < shortOffsets; ++k)
            t.gapLanes[k][i] = static_cast<std::uint8_t>(i == 0 ? 256 - k : i);
        for (int k = 0; k < 9; ++k)
            t.pastEnd[k][i] = static_cast<std::uint8_t>(64 + k);
    }
    return t;
}

constexpr IndexTables indexTables = makeIndexTables();

// What code() found beside the coding.
struct Tally {
    std::uint32_t runs = 0;
    std::uint32_t changed = 0;
    /// Blocks whose marks are in `diffs` and whose bytes are in the seed.
    std::uint32_t done = 0;
};

// Marks of the bytes of a block that differ from the seed.
DRV_BLOCK_TARGET inline std::uint64_t changes(const std::uint8_t* row, const std::uint8_t* seed) noexcept
{
    return _mm512_cmpneq_epu8_mask(_mm512_loadu_si512(row), _mm512_loadu_si512(seed));
}

// Codes the n bytes of the row (whole blocks of it and of the seed
// readable) in one pass: each block is compared with the seed, copied into
// it, its marks kept in `diffs`, and coded. A group may run on into the
// next block, so that one is compared before this one is stored. Returns
// the end of the coding, or null when some run follows 31 or more
// unchanged bytes: its offset needs more bytes, which this form does not
// write, and the row must be coded another way (`tally.done` says how far
// the seed and the marks went).
//
// Each group's command comes from two lists in group order: where the
// groups start, and where the group before each ended (one past its last
// byte). The offset is the difference of the two; the count is where the
// next entry of the second list lies, at most 8 on.
template <bool Invert>
DRV_BLOCK_TARGET std::uint8_t* code(const std::uint8_t* row, std::uint8_t* seed, std::uint32_t n,
                                    std::uint64_t* diffs, std::uint8_t* o, const std::uint8_t* limit,
                                    Tally& tally) noexcept
{
    const __m512i laneIndex = _mm512_load_si512(indexTables.lane);
    const __m512i nextIndex = _mm512_load_si512(indexTables.next);
    const __m512i lowIndex = _mm512_load_si512(indexTables.lowPairs);
    const __m512i highIndex = _mm512_load_si512(indexTables.highPairs);
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i longestCount = _mm512_set1_epi8(7);
    const __m512i longestOffset = _mm512_set1_epi8(shortOffsets - 1);
    constexpr std::uint64_t evens = 0x5555555555555555ull;
    constexpr std::uint64_t odds = 0xAAAAAAAAAAAAAAAAull;

    const std::uint32_t words = (n + 63) / 64;
    const std::uint64_t lastMask = rasterScan::lowBits(n - 64 * (words - 1));
    std::uint32_t runs = 0;
    std::uint32_t changed = 0;
    std::uint64_t dPrev = 0;
    std::uint64_t gPrev = 0;
    // Unchanged bytes since the last changed one, up to 64.
    std::uint32_t gap = 0;
    std::uint64_t dNext = changes(row, seed) & (words == 1 ? lastMask : ~std::uint64_t{0});
    for (std::uint32_t w = 0; w < words; ++w, row += 64, seed += 64) {
        const std::uint64_t d = dNext;
        dNext = 0;
        if (w + 1 < words)
            dNext = changes(row + 64, seed + 64) & (w + 2 == words ? lastMask : ~std::uint64_t{0});
        diffs[w] = d;
        __m512i data = _mm512_loadu_si512(row);
        _mm512_storeu_si512(seed, data);
        if (d == 0) {
            dPrev = gPrev = 0;
            gap = std::min<std::uint32_t>(gap + 64, 64);
            continue;
        }
        // A run that starts here after a long gap needs the longer offset.
        // (The gap is 0 when a run goes on from the block before.)
        if (gap + static_cast<std::uint32_t>(std::countr_zero(d)) >= shortOffsets) {
            tally.done = w + 1;
            return nullptr;
        }
        const std::uint64_t runOn = dPrev >> 63;
        const std::uint64_t s = d & ~(d << 1 | runOn);
        // A run going on from the block before has its last group start
        // there among the last 8 bytes, and its next 8 bytes on, when the
        // run lasts that far.
        const std::uint64_t carried =
            (std::uint64_t{0x80} >> (std::countl_zero(gPrev) & 7)) & (0 - runOn) & ((~d & (d + 1)) - 1);
        const std::uint64_t g = groupStarts(d, s | carried);
        // Group ends: changed bytes followed by an unchanged byte or a group
        // start. The block's last changed byte counts as one; where its
        // group really ends is the pastEnd value.
        const std::uint64_t lasts = d & (~(d >> 1) | g >> 1);
        // Where the group before each group ended: also at the block's start
        // when that group ended in the block before, or when a gap runs
        // into the block (lane 0 then stands back by the gap). A block that
        // starts inside a group lists that group's end first instead.
        const std::uint64_t insideGroup = runOn & d & ~g;
        const std::uint64_t before = lasts << 1 | (insideGroup ^ 1);
        const std::uint32_t reach = static_cast<std::uint32_t>(std::countr_zero(~dNext | 0x100));
        const __m512i ended = _mm512_mask_compress_epi8(_mm512_load_si512(indexTables.pastEnd[reach]), before,
                                                        _mm512_load_si512(indexTables.gapLanes[gap]));
        const __m512i starts = _mm512_maskz_compress_epi8(g, laneIndex);
        const __m512i offsets = _mm512_sub_epi8(starts, ended);
        if (std::popcount(d) <= 64 - static_cast<int>(shortOffsets) &&
            _mm512_mask_cmpgt_epu8_mask(rasterScan::lowBits(static_cast<std::uint32_t>(std::popcount(g))),
                                        offsets, longestOffset)) {
            tally.done = w + 1;
            return nullptr;
        }
        const __m512i counts = _mm512_min_epu8(
            _mm512_sub_epi8(_mm512_sub_epi8(_mm512_permutexvar_epi8(nextIndex, ended), starts), one),
            longestCount);
        const __m512i command =
            _mm512_maskz_expand_epi8(g, _mm512_or_si512(_mm512_slli_epi16(counts, 5), offsets));
        if constexpr (Invert)
            data = _mm512_ternarylogic_epi32(data, data, data, 0x55);

        const __m512i low = _mm512_permutex2var_epi8(command, lowIndex, data);
        const __m512i high = _mm512_permutex2var_epi8(command, highIndex, data);
        const std::uint64_t lowMask = _pdep_u64(g, evens) | _pdep_u64(d, odds);
        const std::uint64_t highMask = _pdep_u64(g >> 32, evens) | _pdep_u64(d >> 32, odds);
        const std::uint32_t lowCount = static_cast<std::uint32_t>(_mm_popcnt_u64(lowMask));
        const std::uint32_t highCount = static_cast<std::uint32_t>(_mm_popcnt_u64(highMask));
        const __m512i first = _mm512_maskz_compress_epi8(lowMask, low);
        const __m512i second = _mm512_maskz_compress_epi8(highMask, high);
        if (limit - o >= 128) {
            _mm512_storeu_si512(o, first);
            _mm512_storeu_si512(o + lowCount, second);
        } else {
            // Near the end of the output, whole stores would pass it.
            _mm512_mask_storeu_epi8(o, rasterScan::lowBits(lowCount), first);
            _mm512_mask_storeu_epi8(o + lowCount, rasterScan::lowBits(highCount), second);
        }
        o += lowCount + highCount;

        runs += static_cast<std::uint32_t>(_mm_popcnt_u64(s));
        changed += static_cast<std::uint32_t>(_mm_popcnt_u64(d));
        gap = static_cast<std::uint32_t>(std::countl_zero(d));
        dPrev = d;
        gPrev = g;
    }
    // The words past the row: one or two.
    diffs[words] = 0;
    diffs[rasterScan::maskWords(n) - 1] = 0;
    tally = Tally{runs, changed, words};
    return o;
}

// After code() gave up: marks and copies the blocks from `done` on, so
// that the run list can take the row over.
DRV_BLOCK_TARGET void finishMarks(const std::uint8_t* row, std::uint8_t* seed, std::uint32_t n,
                                  std::uint64_t* diffs, std::uint32_t done) noexcept
{
    const std::uint32_t words = (n + 63) / 64;
    for (std::uint32_t w = done; w < words; ++w) {
        diffs[w] = changes(row + 64 * w, seed + 64 * w);
        std::memcpy(seed + 64 * w, row + 64 * w, 64);
    }
    diffs[words - 1] &= rasterScan::lowBits(n - 64 * (words - 1));
    diffs[words] = 0;
    diffs[rasterScan::maskWords(n) - 1] = 0;
}

#undef DRV_BLOCK_TARGET

} // namespace blocks
#endif

#if DRV_RASTER_AVX2
// Marks of the bytes of block w (64 bytes, whole blocks readable) that
// differ from the seed; bytes past the row are compared too.
__attribute__((target("avx512f,avx512bw"))) inline std::uint64_t
blockChanges(const std::uint8_t* row, const std::uint8_t* seed, std::uint32_t w) noexcept
{
    return _mm512_cmpneq_epu8_mask(_mm512_loadu_si512(row + 64 * w), _mm512_loadu_si512(seed + 64 * w));
}

// One pass over a row in the stage's own buffer (whole blocks readable):
// copies the row into the seed (which has room for whole blocks) and
// writes where runs of bytes that differ from the seed start and end to
// `pos` (positionSlots(n) slots). Returns the number of positions listed,
// made even with the row's end; 0 when no byte changed.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"))) std::uint32_t
scanRow(const std::uint8_t* row, std::uint8_t* seed, std::uint32_t n, std::uint32_t* pos,
        std::uint32_t& changed) noexcept
{
    const std::uint32_t words = (n + 63) / 64;
    // Blocks equal to the seed before the first change need neither copy
    // nor list; a row equal to the seed ends here.
    std::uint32_t w = 0;
    while (w < words && !blockChanges(row, seed, w))
        ++w;
    if (w == words)
        return 0;
    const __m512i step = _mm512_set1_epi32(64);
    __m512i base = _mm512_set1_epi32(static_cast<int>(64 * w));
    std::uint64_t d = 0;
    std::uint32_t count = 0;
    changed = 0;
    for (; w < words; ++w, base = _mm512_add_epi32(base, step)) {
        const __m512i bytes = _mm512_loadu_si512(row + 64 * w);
        const std::uint64_t carry = d >> 63;
        d = _mm512_cmpneq_epu8_mask(bytes, _mm512_loadu_si512(seed + 64 * w));
        _mm512_storeu_si512(seed + 64 * w, bytes);
        changed += static_cast<std::uint32_t>(_mm_popcnt_u64(d));
        count += rasterScan::avx512::wordPositions(d ^ (d << 1 | carry), base, pos + count);
    }
    // Bytes past the row, compared with the rest, are no changes: their
    // count goes, and so do the edges they made (the last ones listed).
    changed -= static_cast<std::uint32_t>(_mm_popcnt_u64(d & ~rasterScan::lowBits(n - 64 * (words - 1))));
    while (count && pos[count - 1] >= n)
        --count;
    if (count & 1)
        pos[count++] = n;
    return count;
}
#endif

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

void GDeltaRowStage::AlignedFree::operator()(std::uint8_t* p) const noexcept
{
    ::operator delete[](p, blockAlignment);
}

GDeltaRowStage::AlignedBytes GDeltaRowStage::alignedBytes(std::size_t n)
{
    return AlignedBytes(new (blockAlignment) std::uint8_t[n]());
}

GDeltaRowStage::~GDeltaRowStage() = default;

int GDeltaRowStage::begin()
{
    ready_ = 0;
    if (!source_)
        return 0;
    rowBytes_ = sourceRowBytes();
    maxRowBytes_ = rowBytes_ + (rowBytes_ + 7) / 8;
    input_ = alignedBytes(std::max(source_->maxRowBytes(), rowBytes_) + rasterScan::readSlack);
    // The printer starts from a zero row; in source terms that is the mask.
    // Room for whole blocks, which the block form writes.
    seed_ = alignedBytes(rowBytes_ + rasterScan::readSlack);
    std::memset(seed_.get(), xorMask(), rowBytes_);
    diffs_ = std::make_unique<std::uint64_t[]>(rasterScan::maskWords(rowBytes_));
    edges_ = std::make_unique<std::uint64_t[]>(rasterScan::maskWords(rowBytes_));
    positions_ = std::make_unique<std::uint32_t[]>(rasterScan::positionSlots(rowBytes_));
    runs_ = std::make_unique<std::uint64_t[]>(rasterScan::positionSlots(rowBytes_) / 2 + 16);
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

std::uint32_t GDeltaRowStage::codeMarked(const std::uint8_t* row, std::uint8_t* out,
                                         std::uint32_t readable) noexcept
{
    // A row equal to the seed writes nothing and leaves the seed as it is.
    if (!changed_)
        return 0;
    changed_ = false;
    return codeChanges(row, out, std::max(readable, rowBytes_));
}

std::uint32_t GDeltaRowStage::codeChanges(const std::uint8_t* row, std::uint8_t* out,
                                          std::uint32_t readable) noexcept
{
    const std::uint32_t n = rowBytes_;
    const std::uint32_t words = (n + 63) / 64;
    std::uint8_t* seed = seed_.get();
#if DRV_RASTER_AVX2
    // The block form pays off where most bytes change, in short runs, as in
    // photographs; the run list is quicker on the few runs of text and the
    // long ones of halftones. Rows above and below are alike, so the row
    // before tells which this one is.
    if (dense_ && readable >= 64 * words && rasterScan::avx512::enabled()) {
        blocks::Tally tally;
        const std::uint8_t* limit = out + maxRowBytes_;
        std::uint8_t* end = invert_ ? blocks::code<true>(row, seed, n, diffs_.get(), out, limit, tally)
                                    : blocks::code<false>(row, seed, n, diffs_.get(), out, limit, tally);
        if (end) {
            // A row equal to the seed says nothing of the next.
            if (tally.changed)
                dense_ = tally.changed > n / 2 && tally.runs * 16 > n;
            return static_cast<std::uint32_t>(end - out);
        }
        blocks::finishMarks(row, seed, n, diffs_.get(), tally.done);
    }
#endif
    // Where runs of changes start and end, and the blocks that hold changes
    // into the seed.
    const std::uint64_t* diffs = diffs_.get();
    std::uint64_t* edges = edges_.get();
    std::uint64_t carry = 0;
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint64_t d = diffs[w];
        edges[w] = d ^ (d << 1 | carry);
        carry = d >> 63;
        if (!d)
            continue;
        if (n - 64 * w >= 64)
            std::memcpy(seed + 64 * w, row + 64 * w, 64);
        else
            std::memcpy(seed + 64 * w, row + 64 * w, n - 64 * w);
    }
    std::uint32_t* pos = positions_.get();
    std::uint32_t count = rasterScan::positionsOf(edges, words, pos);
    if (count & 1)
        pos[count++] = n;
    return codeListed(row, count, rasterScan::countBits(diffs, n), out, readable);
}

std::uint32_t GDeltaRowStage::codeListed(const std::uint8_t* row, std::uint32_t count, std::uint32_t changed,
                                         std::uint8_t* out, std::uint32_t readable) noexcept
{
    const std::uint32_t n = rowBytes_;
    bool wide = false;
#if DRV_RASTER_AVX2
    wide = rasterScan::avx512::enabled();
#endif
    const std::uint8_t* limit = out + maxRowBytes_;
    std::uint8_t* end =
        invert_ ? putRuns<true>(row, positions_.get(), count, readable, out, limit, wide, runs_.get())
                : putRuns<false>(row, positions_.get(), count, readable, out, limit, wide, runs_.get());
    dense_ = changed > n / 2 && count / 2 * 16 > n;
    return static_cast<std::uint32_t>(end - out);
}

std::uint32_t GDeltaRowStage::markedLength() const noexcept
{
    return deltaRowLength(diffs_.get(), rowBytes_);
}

std::uint32_t GDeltaRowStage::encodeRow(const std::uint8_t* row, std::uint8_t* out) noexcept
{
    markChanges(row);
    return codeMarked(row, out, rowBytes_);
}

std::int32_t GDeltaRowStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                     std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    const std::int32_t status =
        readPaddedRow(input_.get(), rowBytes_, rowNumber, byteCount, repeatCount, coveredRows);
    if (byteCount == 0)
        return status;
    byteCount = codeRow(input_.get(), row, rowBytes_ + rasterScan::readSlack);
    return status;
}

std::uint32_t GDeltaRowStage::codeRow(const std::uint8_t* row, std::uint8_t* out,
                                      std::uint32_t readable) noexcept
{
#if DRV_RASTER_AVX2
    if (rasterScan::avx512::enabled()) {
        changed_ = false;
        // Dense rows are marked as they are coded.
        if (dense_ && readable >= 64 * ((rowBytes_ + 63) / 64))
            return codeChanges(row, out, readable);
        // Marking, the seed update and the run list in one pass.
        std::uint32_t changed;
        std::uint32_t count = scanRow(row, seed_.get(), rowBytes_, positions_.get(), changed);
        return count ? codeListed(row, count, changed, out, readable) : 0;
    }
#endif
    markChanges(row);
    return codeMarked(row, out, readable);
}
