#include "GPackBitsStage.h"

#include "RasterScan.h"

#include <algorithm>
#include <cstring>

namespace {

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

// PackBits coding of `count` bytes of `in` with the cutting rules above.
// `marks` holds the pair and long-run edge marks of the input
// (maskWords(count) words each); `pos` has positionSlots(count) slots;
// `limit` is the end of the output.
template <bool Invert>
std::uint32_t packBits(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable,
                       const std::uint64_t* marks, std::uint32_t* pos, std::uint8_t* out,
                       const std::uint8_t* limit) noexcept
{
    const std::uint32_t words = rasterScan::maskWords(count);
    const std::uint32_t edges = rasterScan::positionsOf(marks + words, words, pos);
    const Walk w{in, count, marks, limit};
    return static_cast<std::uint32_t>(walkRuns<Invert>(w, readable, pos, edges, out) - out);
}

#if DRV_RASTER_AVX2
// packBits compiled for AVX-512, where the literal copies of the walk take
// one store.
template <bool Invert>
__attribute__((target("avx512f,avx512bw,avx512vl"))) std::uint32_t
packBitsWide(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable, const std::uint64_t* marks,
             std::uint32_t* pos, std::uint8_t* out, const std::uint8_t* limit) noexcept
{
    return packBits<Invert>(in, count, readable, marks, pos, out, limit);
}
#endif

template <bool Invert>
inline std::uint32_t packBitsAny(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable,
                                 const std::uint64_t* marks, std::uint32_t* pos, std::uint8_t* out,
                                 const std::uint8_t* limit) noexcept
{
#if DRV_RASTER_AVX2
    if (rasterScan::avx512::enabled())
        return packBitsWide<Invert>(in, count, readable, marks, pos, out, limit);
#endif
    return packBits<Invert>(in, count, readable, marks, pos, out, limit);
}

std::uint32_t packBitsMasked(const std::uint8_t* in, std::uint32_t count, std::uint32_t readable,
                             const std::uint64_t* marks, std::uint32_t* pos, std::uint8_t* out,
                             const std::uint8_t* limit, std::uint8_t xorMask) noexcept
{
    // Complementing every byte keeps the run structure, so only the bytes
    // written differ.
    if (xorMask == 0xFF)
        return packBitsAny<true>(in, count, readable, marks, pos, out, limit);
    std::uint32_t n = packBitsAny<false>(in, count, readable, marks, pos, out, limit);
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

} // namespace

GPackBitsStage::~GPackBitsStage() = default;

std::uint32_t GPackBitsStage::encode(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out,
                                     std::uint8_t xorMask)
{
    std::uint32_t words = rasterScan::maskWords(count);
    auto marks = std::make_unique<std::uint64_t[]>(2 * std::size_t{words});
    rasterScan::markPairs(in, count, marks.get());
    rasterScan::markLongRuns(marks.get(), count, marks.get() + words);
    auto pos = std::make_unique<std::uint32_t[]>(rasterScan::positionSlots(count));
    return packBitsMasked(in, count, count, marks.get(), pos.get(), out, out + maxEncodedBytes(count),
                          xorMask);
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
    input_ = std::make_unique<std::uint8_t[]>(std::max<std::uint32_t>(source_->maxRowBytes(), n) +
                                              rasterScan::readSlack);
    marks_ = std::make_unique<std::uint64_t[]>(2 * std::size_t{rasterScan::maskWords(n)});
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
    rasterScan::markPairs(input, rowBytes_ + padBytes_, marks_.get());
}

std::uint32_t GPackBitsStage::repeats() const noexcept
{
    return rowBytes_ > 1 ? rasterScan::countBits(marks_.get(), rowBytes_ - 1) : 0;
}

std::uint32_t GPackBitsStage::codeMarked(const std::uint8_t* input, std::uint8_t* out,
                                         std::uint32_t readable) noexcept
{
    // The long-run marks are made here: a row sent another way needs only the pairs.
    std::uint32_t n = rowBytes_ + padBytes_;
    std::uint32_t words = rasterScan::maskWords(n);
    std::uint64_t* marks = marks_.get();
    rasterScan::markLongRuns(marks, n, marks + words);
    return packBitsMasked(input, n, std::max(readable, n), marks, positions_.get(), out, out + maxRowBytes_,
                          xorMask());
}

std::uint32_t GPackBitsStage::encodeRow(std::uint8_t* input, std::uint8_t* out) noexcept
{
    // A row of one byte value, such as a blank one, is a single run: coded
    // without marks.
    std::uint32_t n = rowBytes_ + padBytes_;
    std::memset(input + rowBytes_, xorMask(), padBytes_);
    if (n > 1 && rasterScan::allEqual(input, n)) {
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
    markRuns(input);
    return codeMarked(input, out, n + rasterScan::readSlack);
}

std::int32_t GPackBitsStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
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
    byteCount = encodeRow(input_.get(), row);
    return status;
}
