/*
 * Maps destination rows and pixels back to source ones with integer arithmetic, picking or
 * repeating them without blending. begin takes the sizes from the source and the destination
 * rectangle, builds the column map and sets the vertical remainder. readRow then moves that
 * remainder on, skips or repeats source rows, and sends each row through the map when the widths
 * differ. skipRows moves the same remainder and row counter without delivering, so reads and skips
 * can be mixed. Until begin succeeds, readRow delivers no row and skipRows does nothing.
 */
#include "GScalingStage.h"

#include <algorithm>
#include <cstring>
#include <limits>

GScalingStage::GScalingStage(const GRect& destinationRect) : GRectStage(destinationRect) {}

GScalingStage::~GScalingStage() = default;

int GScalingStage::begin()
{
    // Cleared first, so a stage begun again and refused delivers nothing.
    ready_ = 0;
    if (!source_)
        return 0;
    sourceRect_ = source_->bounds();
    sourceWidth_ = sourceRect_.width();
    sourceHeight_ = sourceRect_.height();
    destinationWidth_ = rect_.width();
    destinationHeight_ = rect_.height();
    if (sourceWidth_ <= 0 || sourceHeight_ <= 0 || destinationWidth_ <= 0 || destinationHeight_ <= 0)
        return 0;
    bitsPerPixel_ = source_->bitsPerPixel();
    sourceMaxRowBytes_ = source_->maxRowBytes();

    rowCounter_ = 0;
    pendingRepeats_ = 0;
    horizontalScaling_ = sourceWidth_ != destinationWidth_;
    verticalScaling_ = sourceHeight_ != destinationHeight_;
    horizontalShrink_ = sourceWidth_ > destinationWidth_;
    verticalShrink_ = sourceHeight_ > destinationHeight_;
    // Starting at the source height makes the first shrinking step 1, so the first source row is
    // used and none is skipped before it.
    vertical_ = verticalShrink_ ? sourceHeight_ : 0;
    const std::uint32_t bpp = bitsPerPixel_;
    // Rows of unchanged width pass on without their pixels being touched, so only a horizontal
    // scale limits the depth.
    if (horizontalScaling_ && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        return 0;

    const auto dw = static_cast<std::uint32_t>(destinationWidth_);
    const auto sw = static_cast<std::uint32_t>(sourceWidth_);
    maxRowBytes_ = (bpp * dw + 7) / 8;
    // Without horizontal scaling the source writes straight into the consumer's buffer, which must
    // therefore hold the source's largest row too.
    if (!horizontalScaling_)
        maxRowBytes_ = std::max(maxRowBytes_, sourceMaxRowBytes_);

    if (horizontalScaling_) {
        const std::uint32_t inputBytes = std::max(sourceMaxRowBytes_, (bpp * sw + 7) / 8);
        input_ = std::make_unique<std::uint8_t[]>(inputBytes);
        // Raised to the buffer's size so that a blank row in readRow clears every byte the column
        // map can reach.
        sourceMaxRowBytes_ = inputBytes;
        columns_ = std::make_unique<std::uint32_t[]>(dw);
        if (bpp == 24) {
            // Error accumulator: s is floor(d * sw / dw) when enlarging and
            // floor((d - 1) * sw / dw) when shrinking.
            std::uint64_t s = 0;
            std::uint64_t error = 0;
            for (std::uint32_t d = 0; d < dw; ++d) {
                if (horizontalShrink_)
                    columns_[d] = d == 0 ? 0 : static_cast<std::uint32_t>(s + 1);
                else
                    columns_[d] = static_cast<std::uint32_t>(s);
                if (!horizontalShrink_ || d > 0) {
                    error += sw;
                    while (error >= dw) {
                        error -= dw;
                        ++s;
                    }
                }
            }
        } else {
            // 16.16 fixed-point step.
            const std::uint64_t step = (static_cast<std::uint64_t>(dw) * 65536u + sw - 1) / sw;
            // Destination column where source pixel s starts. Enlarging 2 pixels to 5 gives a step
            // of 163840 and edges 0, 2 and 5, so the map is 0, 0, 1, 1, 1.
            auto edge = [step](std::uint64_t s) { return (s * step) >> 16; };
            if (!horizontalShrink_) {
                std::uint32_t d = 0;
                for (std::uint32_t s = 0; s < sw && d < dw; ++s) {
                    const std::uint64_t n = std::max<std::uint64_t>(1, edge(s + 1) - edge(s));
                    for (std::uint64_t k = 0; k < n && d < dw; ++k)
                        columns_[d++] = s;
                }
                while (d < dw)
                    columns_[d++] = sw - 1;
            } else {
                columns_[0] = 0;
                std::uint64_t s = 0;
                // Each further column takes the pixel after the first one whose right edge reaches
                // it. Shrinking 4 pixels to 2 gives edges 0, 0, 1, 1, 2, so column 1 takes pixel
                // 2.
                for (std::uint32_t d = 1; d < dw; ++d) {
                    while (edge(s + 1) < d)
                        ++s;
                    columns_[d] = static_cast<std::uint32_t>(std::min<std::uint64_t>(s + 1, sw - 1));
                }
            }
        }
    }

    // Rows standing for more than 255 destination rows are delivered in parts.
    if (verticalScaling_ && !verticalShrink_ && destinationHeight_ > 255 * sourceHeight_) {
        held_ = std::make_unique<std::uint8_t[]>(std::max(maxRowBytes_, 1u));
    }
    ready_ = 1;
    return 1;
}

std::uint32_t GScalingStage::maxRowBytes() const
{
    return maxRowBytes_;
}

void GScalingStage::skipSource(std::int64_t rows)
{
    // skipRows takes a 16-bit count, so 70000 rows go as 65535 and then 4465.
    while (rows > 0) {
        const auto part = static_cast<std::uint16_t>(std::min<std::int64_t>(rows, 0xFFFF));
        source_->skipRows(part);
        rows -= part;
    }
}

std::int32_t GScalingStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                    std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!ready_ || !source_) {
        byteCount = 0;
        return 0;
    }
    // The rest of a long repeat comes from the held copy; reading the source here would lose a
    // row.
    if (pendingRepeats_ > 0) {
        const std::int64_t n = std::min<std::int64_t>(pendingRepeats_, 255);
        pendingRepeats_ -= n;
        std::memcpy(row, held_.get(), heldBytes_);
        byteCount = heldBytes_;
        repeatCount = static_cast<std::uint8_t>(n);
        coveredRows = 1;
        rowNumber = rowCounter_;
        rowCounter_ = static_cast<std::int16_t>(rowCounter_ + n);
        return 0;
    }

    const std::int64_t sh = sourceHeight_;
    const std::int64_t dh = destinationHeight_;
    std::int64_t n = 1;
    if (verticalScaling_) {
        if (verticalShrink_) {
            // q is the number of source rows to advance, the last of which is read. For 10 rows
            // shrunk to 4, q runs 1, 2, 3, 2 and the remainder 4, 2, 4, 2, which picks source rows
            // 0, 2, 5 and 7.
            const std::int64_t q = (sh - vertical_ + dh) / dh;
            vertical_ = q * dh - sh + vertical_;
            skipSource(q - 1);
        } else {
            // The remainder carries what rounding up gave away. For 3 rows enlarged to 7, the
            // repeats are 3, 2 and 2 with remainders 2, 1 and 0, which add up to exactly 7.
            const std::int64_t r = dh - vertical_;
            vertical_ = 0;
            n = r / sh;
            if (r % sh != 0) {
                ++n;
                vertical_ = sh - r % sh;
            }
        }
    }

    std::uint8_t* target = horizontalScaling_ ? input_.get() : row;
    std::uint32_t count = 0;
    const std::int32_t status = source_->readRow(target, rowNumber, count, repeatCount, coveredRows);
    if (count == 0) {
        // The source ran dry: a blank row keeps the destination's row count.
        count = sourceMaxRowBytes_;
        std::memset(target, 0, count);
    }
    // Replaces the source's number with the first destination row this delivery stands for.
    rowNumber = rowCounter_;
    if (horizontalScaling_) {
        scaleRow(input_.get(), row);
        count = maxRowBytes_;
    }
    // The repeat count is one byte. A row standing for 600 goes out as 255, 255 and 90, the later
    // parts from the held copy.
    if (n > 255) {
        heldBytes_ = std::min(count, maxRowBytes_);
        std::memcpy(held_.get(), row, heldBytes_);
        pendingRepeats_ = n - 255;
        n = 255;
    }
    repeatCount = static_cast<std::uint8_t>(n);
    rowCounter_ = static_cast<std::int16_t>(rowCounter_ + n);
    byteCount = count;
    return status;
}

void GScalingStage::scaleRow(const std::uint8_t* in, std::uint8_t* out) const noexcept
{
    const auto dw = static_cast<std::uint32_t>(destinationWidth_);
    const std::uint32_t* map = columns_.get();
    switch (bitsPerPixel_) {
    case 8:
        for (std::uint32_t d = 0; d < dw; ++d)
            out[d] = in[map[d]];
        break;
    case 24:
        for (std::uint32_t d = 0; d < dw; ++d) {
            const std::uint8_t* p = in + 3 * static_cast<std::size_t>(map[d]);
            out[3 * d] = p[0];
            out[3 * d + 1] = p[1];
            out[3 * d + 2] = p[2];
        }
        break;
    case 4:
        // Two pixels share a byte, the even one in the high half. An odd width leaves the low half
        // of the last byte zero.
        for (std::uint32_t d = 0; d < dw; d += 2) {
            const std::uint32_t s0 = map[d];
            std::uint32_t v = ((s0 & 1) ? in[s0 >> 1] & 0x0F : in[s0 >> 1] >> 4) << 4;
            if (d + 1 < dw) {
                const std::uint32_t s1 = map[d + 1];
                v |= (s1 & 1) ? in[s1 >> 1] & 0x0F : in[s1 >> 1] >> 4;
            }
            out[d >> 1] = static_cast<std::uint8_t>(v);
        }
        break;
    default: // 1
        // The loop only sets bits, so the row must start out clear.
        std::memset(out, 0, maxRowBytes_);
        for (std::uint32_t d = 0; d < dw; ++d) {
            const std::uint32_t s = map[d];
            if (in[s >> 3] & (0x80u >> (s & 7)))
                out[d >> 3] = static_cast<std::uint8_t>(out[d >> 3] | (0x80u >> (d & 7)));
        }
        break;
    }
}

void GScalingStage::skipRows(std::uint16_t count)
{
    if (!ready_ || !source_ || count == 0)
        return;
    std::int64_t k = count;
    // Held repeats are used up first: their source row is already read and the remainder already
    // moved past it.
    if (pendingRepeats_ > 0) {
        const std::int64_t taken = std::min(k, pendingRepeats_);
        pendingRepeats_ -= taken;
        rowCounter_ = static_cast<std::int16_t>(rowCounter_ + taken);
        k -= taken;
        if (k == 0)
            return;
    }
    rowCounter_ = static_cast<std::int16_t>(rowCounter_ + k);
    if (!verticalScaling_) {
        skipSource(k);
        return;
    }
    const std::int64_t sh = sourceHeight_;
    const std::int64_t dh = destinationHeight_;
    if (verticalShrink_) {
        // The readRow step taken k times at once. Skipping 2 rows at the start of 10 to 4 passes
        // source rows 0 to 2 and leaves remainder 2, so the next read picks row 5, as after two
        // reads.
        const std::int64_t q = (k * sh - vertical_ + dh) / dh;
        vertical_ = q * dh - k * sh + vertical_;
        skipSource(q);
    } else {
        // Whole multiples of the destination height are finished source rows. For 3 to 7, skipping
        // 1 row leaves remainder 3 and no source row passed, so the next read repeats the first
        // row for the 2 rows left.
        const std::int64_t t = k * sh + vertical_;
        skipSource(t / dh);
        vertical_ = t % dh;
    }
}
