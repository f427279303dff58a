#include "GBitHalvingStage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// The set pixels of each pixel pair of a byte, one byte a pair, the most
// significant pair in the lowest byte: two rows' sums stay apart.
constexpr std::array<std::uint32_t, 256> pairCounts = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t b = 0; b < 256; ++b)
        for (std::uint32_t k = 0; k < 4; ++k)
            t[b] |= static_cast<std::uint32_t>(std::popcount((b >> (6 - 2 * k)) & 3u)) << (8 * k);
    return t;
}();

constexpr std::uint64_t lowBits = 0x5555555555555555u;

// The low pixel of each pair of a word of bytes, gathered into the low
// nibble of each byte: bit 3 the byte's first pair, bit 0 its last.
constexpr std::uint64_t pairNibbles(std::uint64_t word) noexcept
{
    std::uint64_t x = word & lowBits;
    x = (x | (x >> 1)) & 0x3333333333333333u;
    return (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
}

// Four bytes of pixels from the nibbles of eight bytes (loaded in memory
// order): byte m holds nibble 2m, then nibble 2m + 1.
constexpr std::uint32_t nibbleBytes(std::uint64_t nibbles) noexcept
{
    std::uint64_t x = ((nibbles & 0x000F000F000F000Fu) << 4) | ((nibbles >> 8) & 0x000F000F000F000Fu);
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
    return static_cast<std::uint32_t>(x | (x >> 16));
}

// The mean of a block of four 1-bit pixels with k of them set, rounded as
// the averaging stage rounds it.
constexpr std::array<std::int32_t, 5> blockLevel = [] {
    std::array<std::int32_t, 5> t{};
    for (std::int32_t k = 0; k <= 4; ++k)
        t[static_cast<std::size_t>(k)] = (k * 255 + 2) / 4;
    return t;
}();

} // namespace

GBitHalvingStage::GBitHalvingStage(const GRect& destinationRect, GPaletteTable* palette) noexcept
    : GRectStage(destinationRect), palette_(palette)
{
}

GBitHalvingStage::~GBitHalvingStage() = default;

int GBitHalvingStage::begin()
{
    ready_ = 0;
    if (!source_ || source_->bitsPerPixel() != 1)
        return 0;
    const GRect s = source_->bounds();
    const std::int64_t dw = rect_.width(), dh = rect_.height();
    if (dw <= 0 || dh <= 0 || s.width() != 2 * dw || s.height() != 2 * dh)
        return 0;
    width_ = static_cast<std::uint32_t>(dw);
    height_ = dh;
    sourceBytes_ = std::max(source_->maxRowBytes(), (2 * width_ + 7) / 8);
    rows_ = std::make_unique<std::uint8_t[]>(3 * std::size_t{sourceBytes_});
    for (std::size_t i = 0; i < 3; ++i)
        buffers_[i] = rows_.get() + i * sourceBytes_;
    errors_ = std::make_unique<std::int32_t[]>(2 * (std::size_t{width_} + 2));
    stamps_ = std::make_unique<std::uint32_t[]>(2 * (std::size_t{width_} + 2));
    maxRowBytes_ = (width_ + 7) / 8;
    last_ = nullptr;
    pending_ = 0;
    destinationRow_ = 0;
    diffusionRow_ = 0;
    ready_ = 1;
    return 1;
}

std::uint32_t GBitHalvingStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint8_t GBitHalvingStage::bitsPerPixel() const
{
    return 1;
}

GPaletteTable* GBitHalvingStage::palette() const
{
    return palette_;
}

const std::uint8_t* GBitHalvingStage::nextSourceRow(const std::uint8_t* keep, std::int32_t& status)
{
    status = 0;
    if (pending_ > 0) {
        --pending_;
        return last_;
    }
    std::uint8_t* into = keep == buffers_[0] ? buffers_[1] : buffers_[0];
    std::int16_t number = 0;
    std::uint32_t count = 0;
    std::uint8_t repeat = 1, covered = 1;
    status = source_->readRow(into, number, count, repeat, covered);
    if (count == 0)
        std::memset(into, 0, sourceBytes_);
    pending_ = repeat > 1 ? repeat - 1u : 0u;
    last_ = into;
    return into;
}

std::int32_t GBitHalvingStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                       std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    const std::int64_t r = destinationRow_;
    std::int32_t status = 0;
    if (r >= height_) {
        // Past the destination: rows as from a source run dry.
        const std::uint8_t* clear = buffers_[2];
        diffuse(clear, clear, row);
    } else {
        const std::uint8_t* top = nextSourceRow(nullptr, status);
        const std::uint8_t* bottom = nextSourceRow(top, status);
        diffuse(top, bottom, row);
    }
    rowNumber = static_cast<std::int16_t>(r);
    repeatCount = 1;
    coveredRows = 1;
    destinationRow_ = r + 1;
    byteCount = maxRowBytes_;
    return status;
}

void GBitHalvingStage::diffuse(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out)
{
    // The diffusing stage's steps (Floyd and Steinberg's weights in
    // sixteenths; black and white pass no error on), over levels taken from
    // the blocks as they are needed.
    const std::uint32_t width = width_;
    const std::size_t hereAt = (diffusionRow_ & 1) * (std::size_t{width} + 2) + 1;
    const std::size_t belowAt = ((diffusionRow_ + 1) & 1) * (std::size_t{width} + 2); // [x] is under x - 1
    const std::uint32_t written = diffusionRow_; // the stamp of the row before
    const std::uint32_t stamp = ++diffusionRow_;
    const std::int32_t* here = errors_.get() + hereAt;
    const std::uint32_t* hereStamps = stamps_.get() + hereAt;
    std::int32_t* below = errors_.get() + belowAt;
    std::uint32_t* belowStamps = stamps_.get() + belowAt;
    const auto hand = [&](std::uint32_t x, std::int32_t error) {
        below[x] = error;
        belowStamps[x] = stamp;
    };
    std::int32_t carry = 0;
    std::int32_t before = 0;
    std::int32_t under = 0;
    // A block all clear or all set is a black or white pixel: it prints as
    // it is and carries nothing on, so a run of them hands down only what
    // the pixels before it handed to its first two pixels.
    std::uint32_t runStart = 0;
    const auto closeRun = [&](std::uint32_t end) {
        const std::uint32_t n = end - runStart;
        if (n == 0)
            return;
        hand(runStart, before);
        if (n == 1) {
            before = under;
        } else {
            hand(runStart + 1, under);
            before = 0;
        }
        carry = under = 0;
    };
    // A block of a grey level: the run before it ends there.
    const auto grey = [&](std::uint32_t x, std::uint32_t count) -> bool {
        closeRun(x);
        runStart = x + 1;
        const std::int32_t above = hereStamps[x] == written ? here[x] : 0;
        const std::int32_t v = blockLevel[count] + ((above + carry * 7 + 8) >> 4);
        const bool white = v >= 128;
        const std::int32_t error = v - (white ? 255 : 0);
        hand(x, before + 3 * error);
        before = under + 5 * error;
        under = error;
        carry = error;
        return white;
    };
    // Thirty-two pixels from eight bytes of each source row; `bytes` output
    // bytes are written.
    const auto step = [&](std::uint32_t first, std::uint64_t t, std::uint64_t b, std::uint32_t bytes) {
        std::uint32_t bits = nibbleBytes(pairNibbles(t));
        const std::uint64_t differs = t ^ b;
        const std::uint64_t mixed = (differs | (differs >> 1) | (t ^ (t >> 1))) & lowBits;
        for (std::uint64_t greys = pairNibbles(mixed); greys != 0;) {
            // The next grey block in pixel order: byte j, pair k.
            const auto j = static_cast<std::uint32_t>(std::countr_zero(greys) / 8);
            const auto nibble = static_cast<std::uint32_t>((greys >> (8 * j)) & 0x0F);
            const auto k = static_cast<std::uint32_t>(std::countl_zero(nibble) - 28);
            greys &= ~(std::uint64_t{8u >> k} << (8 * j));
            const auto tb = static_cast<std::uint8_t>(t >> (8 * j)),
                       bb = static_cast<std::uint8_t>(b >> (8 * j));
            const std::uint32_t count = ((pairCounts[tb] + pairCounts[bb]) >> (8 * k)) & 0xFF;
            const std::uint32_t p = 4 * j + k;
            const std::uint32_t bit = (0x80u >> (p & 7)) << (8 * (p / 8)); // output bytes in memory order
            bits = grey(first + p, count) ? bits | bit : bits & ~bit;
        }
        std::memcpy(out + first / 8, &bits, bytes);
    };
    const std::uint32_t words = width / 32;
    for (std::uint32_t w = 0; w < words; ++w) {
        std::uint64_t t = 0, b = 0;
        std::memcpy(&t, top + 8 * std::size_t{w}, 8);
        std::memcpy(&b, bottom + 8 * std::size_t{w}, 8);
        step(32 * w, t, b, 4);
    }
    if (const std::uint32_t rest = width - 32 * words) {
        // The pixels after the last whole step, their source bits past the
        // row cleared: clear blocks are black and carry nothing.
        std::uint8_t t[8] = {}, b[8] = {};
        const std::uint32_t sourceBits = 2 * rest;
        std::memcpy(t, top + 8 * std::size_t{words}, (sourceBits + 7) / 8);
        std::memcpy(b, bottom + 8 * std::size_t{words}, (sourceBits + 7) / 8);
        if (sourceBits % 8) {
            const auto keep = static_cast<std::uint8_t>(0xFF << (8 - sourceBits % 8));
            t[sourceBits / 8] &= keep;
            b[sourceBits / 8] &= keep;
        }
        std::uint64_t tw = 0, bw = 0;
        std::memcpy(&tw, t, 8);
        std::memcpy(&bw, b, 8);
        step(32 * words, tw, bw, (rest + 7) / 8);
    }
    closeRun(width);
    hand(width, before);
}
