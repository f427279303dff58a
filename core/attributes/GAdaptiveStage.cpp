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

// Length of the delta-row coding of `row` against `seed`, without writing it.
std::uint32_t deltaRowLength(const std::uint8_t* row, const std::uint8_t* seed, std::uint32_t n) noexcept
{
    std::uint32_t length = 0;
    std::uint32_t gapStart = 0;
    std::uint32_t i = 0;
    while ((i = rasterScan::firstDiff(row, seed, i, n)) < n) {
        std::uint32_t j = rasterScan::firstSame(row, seed, i + 1, n);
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
    input_ = std::make_unique<std::uint8_t[]>(std::max(source_->maxRowBytes(), rowBytes_ + padBytes_));
    ready_ = 1;
    return 1;
}

std::uint32_t GAdaptiveStage::maxRowBytes() const
{
    return maxRowBytes_;
}

void GAdaptiveStage::resetSeedRow() noexcept
{
    if (seed_)
        std::memset(seed_, xorMask(), rowBytes_);
    rowSeen_ = 0;
}

std::uint32_t GAdaptiveStage::writeData(int method, std::uint8_t* data) noexcept
{
    const std::uint8_t* in = input_.get();
    if (method == deltaRowMethod)
        return deltaRow_->encodeRow(in, data);
    std::uint32_t length;
    if (method == packBitsMethod) {
        length = packBits_->encodeRow(input_.get(), data);
    } else {
        std::uint8_t mask = xorMask();
        for (std::uint32_t i = 0; i < rowBytes_; ++i)
            data[i] = in[i] ^ mask;
        std::memset(data + rowBytes_, 0, padBytes_);
        length = rowBytes_ + padBytes_;
    }
    std::memcpy(seed_, in, rowBytes_);
    return length;
}

// Rows whose data may not fit the 16-bit length: the chosen method first,
// then any other that fits. Returns 0 when none does.
int GAdaptiveStage::writeWideData(int method, std::uint8_t* data, std::uint32_t& length) noexcept
{
    const int order[] = {method, deltaRowMethod, packBitsMethod, unencoded};
    for (int candidate : order) {
        if (candidate == deltaRowMethod) {
            if (deltaRowLength(input_.get(), seed_, rowBytes_) > maxBlockLength)
                continue;
        } else if (candidate == unencoded) {
            if (rowBytes_ + padBytes_ > maxBlockLength)
                continue;
        } else {
            // The output buffer has room for any coding; try it there.
            if (packBits_->encodeRow(input_.get(), data) > maxBlockLength)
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
    std::int32_t status = source_->readRow(in, rowNumber, byteCount, repeatCount, coveredRows);
    if (byteCount == 0)
        return status;
    if (byteCount < rowBytes_)
        std::memset(in + byteCount, 0, rowBytes_ - byteCount);

    std::uint32_t seedMatches = rowSeen_ ? rasterScan::countSame(in, seed_, rowBytes_) : 0;
    rowSeen_ = 1;
    std::uint32_t repeats = rowBytes_ > 1 ? rasterScan::countSame(in + 1, in, rowBytes_ - 1) : 0;
    int method;
    if (seedMatches < threshold_ && repeats < threshold_)
        method = unencoded;
    else if (repeats > seedMatches)
        method = packBitsMethod;
    else
        method = deltaRowMethod;

    std::uint8_t* data = row + 3;
    std::uint32_t length;
    row[0] = static_cast<std::uint8_t>(method);
    if (!wide_) {
        length = writeData(method, data);
    } else if (!writeWideData(method, data, length)) {
        // No coding fits: an empty delta row keeps the printer's seed row
        // and ours equal, and the status tells the consumer.
        row[0] = deltaRowMethod;
        length = 0;
        if (status == 0)
            status = 1;
    }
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
