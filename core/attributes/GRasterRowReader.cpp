/*
 * Pulls rows from a raster chain and turns repeat and coverage counts into single sends. next
 * reads the chain only when the current row's repeats are used up, and nextBlock calls next to
 * pack rows, with optional prefixes, into one buffer. Both advance the same count of image rows
 * done, so single rows and blocks can be mixed.
 */
#include "GRasterRowReader.h"

#include "GOSFactory.h"
#include "GRasterStage.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

void GRasterRowReader::Release::operator()(std::uint8_t* bytes) const noexcept
{
    if (platform)
        platform->deallocate(bytes);
    else
        ::operator delete(bytes);
}

GRasterRowReader::Buffer GRasterRowReader::buffer(std::uint64_t bytes)
{
    // A refused size gives a null buffer, which isReady reports just as it does a failed
    // allocation.
    if (bytes == 0 || bytes > 0x7FFFFFFFu)
        return Buffer(nullptr, Release{nullptr});
    GOSFactory* platform = GOSFactory::instance();
    void* block = platform ? platform->allocate(static_cast<std::size_t>(bytes))
                           : ::operator new(static_cast<std::size_t>(bytes), std::nothrow);
    // The deleter keeps the allocator used here, so the block returns to it even if the platform
    // instance changes later.
    return Buffer(static_cast<std::uint8_t*>(block), Release{platform});
}

GRasterRowReader::GRasterRowReader(GRasterStage& chain, std::uint32_t height, const Options& options)
    : chain_(chain), height_(height), options_(options),
      capacity_(std::max<std::uint32_t>(chain.maxRowBytes(), 1))
{
    // A padding row longer than the chain's rows still fits.
    const auto largest =
        std::max<std::uint32_t>(capacity_, rwbytes::clampTo<std::uint32_t>(options_.padRow.size()));
    row_ = buffer(largest);
    // A row is added only while the block is empty or below its limit, so this leaves room for one
    // more prefix and largest row.
    if (options_.blockLimit != 0)
        block_ = buffer(std::uint64_t{options_.blockLimit} + largest + options_.prefixRoom);
}

GRasterRowReader::~GRasterRowReader() = default;

bool GRasterRowReader::next()
{
    if (!isReady() || done_ >= height_)
        return false;
    if (repeatsLeft_ == 0) {
        std::int16_t rowNumber = 0;
        std::uint32_t byteCount = 0;
        std::uint8_t repeat = 1;
        std::uint8_t covered = 1;
        // Once set, the end is final: the chain is not read again, even if it could deliver later.
        if (!ended_ && (chain_.readRow(row_.get(), rowNumber, byteCount, repeat, covered) != 0 || byteCount == 0))
            ended_ = true;
        if (ended_) {
            if (options_.padRow.empty())
                return false;
            std::memcpy(row_.get(), options_.padRow.data(), options_.padRow.size());
            byteCount = rwbytes::clampTo<std::uint32_t>(options_.padRow.size());
            repeat = 1;
            covered = 1;
        }
        // A stage never claims more than its largest row; the buffer holds no more.
        rowBytes_ = ended_ ? byteCount : std::min(byteCount, capacity_);
        // Counts of zero are raised to 1, so that each send makes progress towards the height.
        covered_ = std::max<std::uint8_t>(covered, 1);
        repeatsLeft_ = std::max<std::uint8_t>(repeat, 1);
    }
    // With a repeat of 3 and 2 rows covered, three calls give the same bytes and add 6 to the rows
    // done.
    --repeatsLeft_;
    done_ += covered_;
    return true;
}

std::span<const std::uint8_t> GRasterRowReader::row() const noexcept
{
    return {row_.get(), rowBytes_};
}

GRasterRowReader::Block GRasterRowReader::nextBlock(const Prefix& prefix)
{
    Block block;
    block.firstRow = done_;
    if (!block_)
        return block;
    std::uint32_t used = 0;
    // With a limit of 100, a capacity of 40 and full rows without prefixes, two rows are gathered:
    // 40 + 40 is below 100, 80 + 40 is not.
    while ((used == 0 || used + capacity_ < options_.blockLimit) && next()) {
        if (prefix)
            used += std::min(prefix(rowBytes_, block_.get() + used), options_.prefixRoom);
        std::memcpy(block_.get() + used, row_.get(), rowBytes_);
        used += rowBytes_;
        block.rows = done_ - block.firstRow;
    }
    // The span points into the reader's own buffer, so the next call overwrites it.
    block.bytes = {block_.get(), used};
    return block;
}
