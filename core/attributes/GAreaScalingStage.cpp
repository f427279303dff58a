/*
 * Averages source pixels into destination pixels. begin() fixes the column bins, level tables and
 * buffers and must return 1 before rows can be read. For the next destination row, readRow()
 * clears the column totals, has readSourceRow() fetch the source rows behind it into input_, adds
 * them with accumulate() and divides with finish(). Totals stand in sums_, or in packed_ when a
 * 1-bit row is exactly halved. The source only moves forward, tracked by sourceNext_ and
 * sourcePending_, and skipped destination rows reach it at the next read.
 */
#include "GAreaScalingStage.h"

#include "GColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// The window loads of the 1-bit count read up to 8 bytes from a bit's byte.
constexpr std::uint32_t loadSlack = 8;

// Four 16-bit counters, the set pixels of each pixel pair of a byte, most
// significant pair in the lowest counter.
constexpr std::array<std::uint64_t, 256> pairCounts = [] {
    std::array<std::uint64_t, 256> t{};
    // For example 0xB4, pairs 10 11 01 00, gives the counters 1, 2, 1, 0 from the lowest up:
    // 0x0000000100020001.
    for (std::uint32_t b = 0; b < 256; ++b)
        for (std::uint32_t k = 0; k < 4; ++k)
            t[b] |= static_cast<std::uint64_t>(std::popcount((b >> (6 - 2 * k)) & 3u)) << (16 * k);
    return t;
}();

// The byte at p lands in the top bits, so the leftmost pixel of a 1-bit row is the most
// significant bit on any host. It always reads eight bytes, which is why input_ is allocated with
// loadSlack bytes past its row.
std::uint64_t loadBigEndian64(const std::uint8_t* p) noexcept
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

// Set pixels among `width` pixels of a 1-bit row from pixel `start` on.
std::uint32_t countSet(const std::uint8_t* row, std::uint32_t start, std::uint32_t width) noexcept
{
    std::uint32_t n = 0;
    while (width > 0) {
        // Dropping up to 7 leading bits leaves at least 57 valid ones in the window, so 56 pixels
        // fit from any start. With start 13 and width 10, the load begins at byte 1, shifts left
        // by 5 and keeps the top 10 bits.
        const std::uint32_t take = std::min<std::uint32_t>(width, 56);
        const std::uint64_t window = loadBigEndian64(row + (start >> 3)) << (start & 7);
        n += static_cast<std::uint32_t>(std::popcount(window >> (64 - take)));
        start += take;
        width -= take;
    }
    return n;
}

} // namespace

GAreaScalingStage::GAreaScalingStage(const GRect& destinationRect, Delivery delivery)
    : GRectStage(destinationRect), delivery_(delivery)
{
}

GAreaScalingStage::~GAreaScalingStage() = default;

int GAreaScalingStage::begin()
{
    // Cleared first, so that a begin() that fails leaves readRow() delivering no bytes instead of
    // using the bins of an earlier source.
    ready_ = 0;
    if (!source_)
        return 0;
    const GRect sourceRect = source_->bounds();
    sourceWidth_ = sourceRect.width();
    sourceHeight_ = sourceRect.height();
    destinationWidth_ = rect_.width();
    destinationHeight_ = rect_.height();
    if (sourceWidth_ <= 0 || sourceHeight_ <= 0 || destinationWidth_ <= 0 || destinationHeight_ <= 0)
        return 0;
    bitsPerPixel_ = source_->bitsPerPixel();
    const bool inColour = delivery_ == Delivery::redGreenBlue || delivery_ == Delivery::blueGreenRed;
    if (delivery_ == Delivery::bits ? bitsPerPixel_ != 1
                                    : bitsPerPixel_ != 1 && bitsPerPixel_ != 4 && bitsPerPixel_ != 8 &&
                                          (bitsPerPixel_ != 24 || !inColour))
        return 0;

    colour_ = bitsPerPixel_ == 24;
    // A palette handed out by palette() before this call is destroyed here.
    greys_.reset();
    const GPaletteTable* p = source_->palette();
    if (delivery_ == Delivery::bits) {
        // The share of set bits, whatever the bits stand for.
        level_[0] = 0;
        level_[1] = 255;
    } else if (p && !colour_) {
        // The entry count is held to what an index of this depth can reach, 16 for 4 bits, and a
        // negative count is taken as 0. Indices without a colour keep the zeros set below and
        // average as black.
        const auto used = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(p->entries(), 0)),
                                                  1u << bitsPerPixel_);
        std::memset(level_, 0, sizeof level_);
        std::memset(components_, 0, sizeof components_);
        bool greys = true;
        for (std::uint32_t i = 0; i < used; ++i) {
            const GColor* c = p->at(i);
            if (!c)
                continue;
            const GRGBColor rgb = c->rgb();
            // The weights add up to 100, so white stays 255 and no level can overflow a byte; pure
            // green gives 59 * 255 / 100 = 150.
            level_[i] = static_cast<std::uint8_t>((59 * rgb.green() + 30 * rgb.red() + 11 * rgb.blue()) / 100);
            const bool blueFirst = delivery_ == Delivery::blueGreenRed;
            components_[i][0] = blueFirst ? rgb.blue() : rgb.red();
            components_[i][1] = rgb.green();
            components_[i][2] = blueFirst ? rgb.red() : rgb.blue();
            greys = greys && rgb.red() == rgb.green() && rgb.green() == rgb.blue();
        }
        if (inColour && greys) {
            // A palette of greys averages as levels and says they are grey.
            RWTPtrOrderedVector<GColor> ramp;
            for (int i = 0; i < 256; ++i)
                ramp.append(new GRGBColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                          static_cast<std::uint8_t>(i), 0));
            greys_ = std::make_unique<GPaletteTable>(ramp);
            // The vector holds plain pointers, so the 256 colours made above are deleted here,
            // after the table has been built from them.
            ramp.clearAndDestroy();
        }
        // One entry that is not grey turns the whole image into colour rows, which triples the
        // totals and the output bytes per column.
        colour_ = inColour && !greys;
    } else {
        for (std::uint32_t i = 0; i < 256; ++i)
            level_[i] = static_cast<std::uint8_t>(i);
    }
    const std::uint32_t channels = colour_ ? 3 : 1;

    const auto sw = static_cast<std::uint64_t>(sourceWidth_);
    const auto dw = static_cast<std::uint64_t>(destinationWidth_);
    binStart_ = std::make_unique<std::uint32_t[]>(dw);
    binWidth_ = std::make_unique<std::uint32_t[]>(dw);
    for (std::uint64_t d = 0; d < dw; ++d) {
        // Scaling 10 columns to 4 gives starts 0, 2, 5, 7 and widths 2, 3, 2, 3. When enlarging, b
        // - a can be 0; the minimum width of 1 then repeats a source column and keeps the divisor
        // in finish() above zero. The 64-bit products cannot overflow.
        const std::uint64_t a = d * sw / dw;
        const std::uint64_t b = (d + 1) * sw / dw;
        binStart_[d] = static_cast<std::uint32_t>(a);
        binWidth_[d] = static_cast<std::uint32_t>(std::max<std::uint64_t>(b - a, 1));
    }
    // Stays at the common width only if all bins share it; 0 means mixed widths and rules out the
    // count table in finish().
    uniformWidth_ = binWidth_[0];
    for (std::uint64_t d = 1; d < dw && uniformWidth_; ++d)
        if (binWidth_[d] != uniformWidth_)
            uniformWidth_ = 0;
    halving_ = bitsPerPixel_ == 1 && !colour_ && sw == 2 * dw;
    if (halving_) {
        // One source byte holds eight pixels and so fills one word of four destination columns: 5
        // columns need 2 words.
        packedWords_ = static_cast<std::uint32_t>((dw + 3) / 4);
        packed_ = std::make_unique<std::uint64_t[]>(packedWords_);
    }
    sums_ = std::make_unique<std::uint64_t[]>(dw * channels);

    const auto pixelBytes = static_cast<std::uint32_t>((sw * bitsPerPixel_ + 7) / 8);
    // The source may need more room than its pixels take, or report less than accumulate() reads,
    // so the larger size is used.
    inputBytes_ = std::max(source_->maxRowBytes(), pixelBytes);
    input_ = std::make_unique<std::uint8_t[]>(inputBytes_ + loadSlack);
    held_ = std::make_unique<std::uint8_t[]>(dw * channels);
    maxRowBytes_ = static_cast<std::uint32_t>(dw * channels);

    // Room for the level table of the largest uniform bin, made once.
    levelTotal_ = -1;
    // The tallest bin is the height ratio rounded up: 10 rows to 4 give (10 + 4 - 1) / 4 = 3. The
    // table needs one entry more than the pixels in a bin, because counts run from 0 to the total.
    const std::int64_t rowsPerBin =
        sourceHeight_ > destinationHeight_ ? (sourceHeight_ + destinationHeight_ - 1) / destinationHeight_ : 1;
    levelRoom_ = std::min<std::int64_t>(static_cast<std::int64_t>(uniformWidth_) * rowsPerBin, 0xFFFF) + 1;
    levelForCount_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(levelRoom_));
    destinationRow_ = 0;
    sourceNext_ = 0;
    sourcePending_ = 0;
    // No source row is held yet, so the first row of an enlarged image is read and not copied from
    // an unfilled buffer.
    heldSource_ = -1;
    ready_ = 1;
    return 1;
}

std::uint32_t GAreaScalingStage::maxRowBytes() const
{
    return maxRowBytes_;
}

std::uint8_t GAreaScalingStage::bitsPerPixel() const
{
    return colour_ ? 24 : 8;
}

GPaletteTable* GAreaScalingStage::palette() const
{
    return greys_.get();
}

std::uint32_t GAreaScalingStage::rowBytes() const noexcept
{
    return static_cast<std::uint32_t>(destinationWidth_) * (colour_ ? 3u : 1u);
}

std::int64_t GAreaScalingStage::firstSourceRow(std::int64_t r) const noexcept
{
    // Given the destination height it returns the source height, so the last bin closes exactly on
    // the last source row.
    return r * sourceHeight_ / destinationHeight_;
}

std::int32_t GAreaScalingStage::readSourceRow(std::int64_t s)
{
    // The number of source rows between the next undelivered one and the one wanted.
    std::int64_t gap = s - sourceNext_;
    if (gap < 0)
        return 0; // the row in input_ already
    // A repeated row serves later requests without a read. After row 0 came with repeat 5, four
    // repeats are pending; asking for row 2 uses two of them and leaves rows 3 and 4.
    if (sourcePending_ > gap) {
        sourcePending_ -= static_cast<std::uint32_t>(gap + 1);
        sourceNext_ = s + 1;
        return 0;
    }
    // Pending repeats are passed over first, and only the rest is skipped in the source. That rest
    // goes in parts because skipRows() takes 16 bits: 70,000 rows become 65,535 and 4,465.
    gap -= sourcePending_;
    sourcePending_ = 0;
    while (gap > 0) {
        const auto part = static_cast<std::uint16_t>(std::min<std::int64_t>(gap, 0xFFFF));
        source_->skipRows(part);
        gap -= part;
    }
    std::int16_t number = 0;
    std::uint32_t count = 0;
    std::uint8_t repeat = 1, covered = 1;
    const std::int32_t status = source_->readRow(input_.get(), number, count, repeat, covered);
    // Without this the previous row would still be in input_ and be averaged a second time.
    if (count == 0)
        std::memset(input_.get(), 0, inputBytes_);
    // A repeat of n stands for this row and n - 1 more; 0 is treated like 1.
    sourcePending_ = repeat > 1 ? repeat - 1u : 0u;
    sourceNext_ = s + 1;
    return status;
}

// Runs once for each source row of a bin, on totals that readRow() has cleared. For 1-bit rows it
// counts set pixels and leaves their levels to finish(); deeper rows are turned into levels here.
void GAreaScalingStage::accumulate()
{
    if (colour_) {
        accumulateColour();
        return;
    }
    const auto dw = static_cast<std::uint32_t>(destinationWidth_);
    const std::uint8_t* in = input_.get();
    if (halving_) {
        std::uint64_t* packed = packed_.get();
        // One addition per byte updates four columns. Unused bits at the end of the row may be
        // counted too, but finish() reads only the real columns.
        for (std::uint32_t i = 0; i < packedWords_; ++i)
            packed[i] += pairCounts[in[i]];
        return;
    }
    std::uint64_t* sums = sums_.get();
    const std::uint32_t* start = binStart_.get();
    const std::uint32_t* width = binWidth_.get();
    switch (bitsPerPixel_) {
    case 1:
        // With one source column per destination column a plain bit test replaces the eight-byte
        // load.
        if (uniformWidth_ == 1) {
            for (std::uint32_t d = 0; d < dw; ++d)
                sums[d] += (in[start[d] >> 3] >> (7 - (start[d] & 7))) & 1u;
        } else {
            for (std::uint32_t d = 0; d < dw; ++d)
                sums[d] += countSet(in, start[d], width[d]);
        }
        break;
    case 4:
        for (std::uint32_t d = 0; d < dw; ++d) {
            std::uint64_t sum = 0;
            // The even pixel is in the high half of its byte, the odd one in the low half.
            for (std::uint32_t s = start[d], end = start[d] + width[d]; s < end; ++s)
                sum += level_[(in[s >> 1] >> ((s & 1) ? 0 : 4)) & 0x0F];
            sums[d] += sum;
        }
        break;
    default: // 8
        for (std::uint32_t d = 0; d < dw; ++d) {
            std::uint64_t sum = 0;
            for (std::uint32_t s = start[d], end = start[d] + width[d]; s < end; ++s)
                sum += level_[in[s]];
            sums[d] += sum;
        }
        break;
    }
}

void GAreaScalingStage::accumulateColour()
{
    const auto dw = static_cast<std::uint32_t>(destinationWidth_);
    const std::uint8_t* in = input_.get();
    std::uint64_t* sums = sums_.get();
    const std::uint32_t* start = binStart_.get();
    const std::uint32_t* width = binWidth_.get();
    for (std::uint32_t d = 0; d < dw; ++d) {
        std::uint64_t a = 0, b = 0, c = 0;
        for (std::uint32_t s = start[d], end = start[d] + width[d]; s < end; ++s) {
            const std::uint8_t* pixel = nullptr;
            // 24-bit pixels keep the component order of the source, while palette colours already
            // stand in delivery order in components_.
            switch (bitsPerPixel_) {
            case 24:
                pixel = in + 3 * static_cast<std::size_t>(s);
                break;
            case 8:
                pixel = components_[in[s]];
                break;
            case 4:
                pixel = components_[(in[s >> 1] >> ((s & 1) ? 0 : 4)) & 0x0F];
                break;
            default:
                pixel = components_[(in[s >> 3] >> (7 - (s & 7))) & 1u];
                break;
            }
            a += pixel[0];
            b += pixel[1];
            c += pixel[2];
        }
        sums[3 * d] += a;
        sums[3 * d + 1] += b;
        sums[3 * d + 2] += c;
    }
}

void GAreaScalingStage::finishColour(std::int64_t rows, std::uint8_t* out)
{
    const auto dw = static_cast<std::uint32_t>(destinationWidth_);
    const std::uint32_t* width = binWidth_.get();
    for (std::uint32_t d = 0; d < dw; ++d) {
        // The divisor is the number of pixels in the bin, and half of it is added to round to
        // nearest: a sum of 510 over 4 pixels gives (510 + 2) / 4 = 128.
        const std::uint64_t total = static_cast<std::uint64_t>(width[d]) * static_cast<std::uint64_t>(rows);
        for (std::uint32_t k = 0; k < 3; ++k)
            out[3 * d + k] = static_cast<std::uint8_t>((sums_[3 * d + k] + total / 2) / total);
    }
}

// `rows` must be the number of rows accumulated since the totals were cleared, because it is part
// of the divisor.
void GAreaScalingStage::finish(std::int64_t rows, std::uint8_t* out)
{
    if (colour_) {
        finishColour(rows, out);
        return;
    }
    const auto dw = static_cast<std::uint32_t>(destinationWidth_);
    const std::uint32_t* width = binWidth_.get();
    if (bitsPerPixel_ != 1) {
        for (std::uint32_t d = 0; d < dw; ++d) {
            const std::uint64_t total = static_cast<std::uint64_t>(width[d]) * static_cast<std::uint64_t>(rows);
            out[d] = static_cast<std::uint8_t>((sums_[d] + total / 2) / total);
        }
        return;
    }
    // A 1-bit pixel is one of two levels: the mean follows from the count
    // of set pixels.
    const std::uint64_t l0 = level_[0], l1 = level_[1];
    // Two set pixels of four, with levels 0 and 255, give (2 * 255 + 2 * 0 + 2) / 4 = 128.
    const auto mean = [l0, l1](std::uint64_t ones, std::uint64_t total) {
        return static_cast<std::uint8_t>((ones * l1 + (total - ones) * l0 + total / 2) / total);
    };
    const std::int64_t uniformTotal = static_cast<std::int64_t>(uniformWidth_) * rows;
    if (uniformWidth_ != 0 && uniformTotal <= 0xFFFF) {
        // The table is kept while bins hold the same number of pixels. Bins of alternately 2 and 3
        // rows change the total, so it is rebuilt each time.
        if (levelTotal_ != uniformTotal) {
            if (uniformTotal + 1 > levelRoom_) {
                levelRoom_ = uniformTotal + 1;
                levelForCount_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(levelRoom_));
            }
            for (std::int64_t k = 0; k <= uniformTotal; ++k)
                levelForCount_[static_cast<std::size_t>(k)] =
                    mean(static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(uniformTotal));
            levelTotal_ = uniformTotal;
        }
        const std::uint8_t* table = levelForCount_.get();
        if (halving_) {
            const std::uint64_t* packed = packed_.get();
            std::uint32_t d = 0;
            for (; d + 4 <= dw; d += 4) {
                // The lowest counter is the leftmost of the four columns, the order pairCounts was
                // built in.
                const std::uint64_t w = packed[d >> 2];
                out[d] = table[w & 0xFFFF];
                out[d + 1] = table[(w >> 16) & 0xFFFF];
                out[d + 2] = table[(w >> 32) & 0xFFFF];
                out[d + 3] = table[w >> 48];
            }
            // The last one to three columns of a width that is not a multiple of four.
            for (; d < dw; ++d)
                out[d] = table[(packed[d >> 2] >> (16 * (d & 3))) & 0xFFFF];
        } else {
            for (std::uint32_t d = 0; d < dw; ++d)
                out[d] = table[sums_[d]];
        }
        return;
    }
    // Bins of mixed width have no common total, so each mean is worked out by itself.
    for (std::uint32_t d = 0; d < dw; ++d)
        out[d] = mean(sums_[d], static_cast<std::uint64_t>(width[d]) * static_cast<std::uint64_t>(rows));
}

std::int32_t GAreaScalingStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                        std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    const std::uint32_t bytes = rowBytes();
    const std::int64_t r = destinationRow_;
    std::int32_t status = 0;
    std::int64_t n = 1;
    if (r >= destinationHeight_) {
        // Past the destination: rows as from a source run dry.
        std::memset(row, colour_ ? 0 : level_[0], bytes);
    } else if (sourceHeight_ > destinationHeight_) {
        // There are more source rows than destination rows here, so the bin holds at least one row
        // and the divisor is not zero.
        const std::int64_t first = firstSourceRow(r), end = firstSourceRow(r + 1);
        if (halving_)
            std::memset(packed_.get(), 0, sizeof(std::uint64_t) * packedWords_);
        else
            std::memset(sums_.get(), 0, sizeof(std::uint64_t) * bytes);
        for (std::int64_t s = first; s < end; ++s) {
            // Only the status of the bin's last source row reaches the caller.
            status = readSourceRow(s);
            accumulate();
        }
        finish(end - first, row);
    } else {
        const std::int64_t s = firstSourceRow(r);
        // The same source row comes up again when a repeat was cut at 255 or skipRows() moved
        // within it. The finished row is then copied and the status stays 0.
        if (s != heldSource_) {
            if (halving_)
                std::memset(packed_.get(), 0, sizeof(std::uint64_t) * packedWords_);
            else
                std::memset(sums_.get(), 0, sizeof(std::uint64_t) * bytes);
            status = readSourceRow(s);
            accumulate();
            finish(1, held_.get());
            heldSource_ = s;
        }
        std::memcpy(row, held_.get(), bytes);
        // The destination rows that take the same source row.
        const std::int64_t next = ((s + 1) * destinationHeight_ + sourceHeight_ - 1) / sourceHeight_;
        // `next` is the first destination row of the following source row. From 2 rows to 5, row 0
        // gives (5 + 1) / 2 = 3 and stands three times. The repeat count has 8 bits, so 300 equal
        // rows go out as 255 and then 45.
        n = std::clamp<std::int64_t>(next - r, 1, 255);
    }
    // Cut to 16 bits, so it wraps above 32,767; destinationRow_ keeps the full position.
    rowNumber = static_cast<std::int16_t>(r);
    repeatCount = static_cast<std::uint8_t>(n);
    coveredRows = 1;
    destinationRow_ = r + n;
    byteCount = bytes;
    return status;
}

void GAreaScalingStage::skipRows(std::uint16_t count)
{
    // The source is left alone here; the next readRow() works out which source rows it needs, and
    // readSourceRow() skips up to them.
    if (ready_)
        destinationRow_ += count;
}
