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

    // The marks that count seed matches and repeats are the ones the chosen
    // coder then walks.
    bool changed = deltaRow_->markChanges(in);
    std::uint32_t length = 0;
    int method = deltaRowMethod;
    if (rowSeen_ && !changed) {
        // Equal to the seed: more seed matches than repeats can be, and
        // nothing to write.
        row[0] = deltaRowMethod;
    } else {
        std::uint32_t seedMatches = rowSeen_ ? rowBytes - deltaRow_->changedBytes() : 0;
        packBits_->markRuns(in);
        std::uint32_t repeats = packBits_->repeats();
        if (seedMatches < threshold_ && repeats < threshold_)
            method = unencoded;
        else if (repeats > seedMatches)
            method = packBitsMethod;

        std::uint8_t* data = row + 3;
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
