#pragma once
// A first chain stage that delivers rows from memory, for driving the row
// stages in tests. Each row carries its own repeat count; row numbers count
// delivered rows, and skipRows moves past rows the way a bitmap source does.
// A row may say it covers several image rows (as a coder that folds repeats).

#include "GRasterStage.h"

#include <cstdint>
#include <cstring>
#include <vector>

class RowSourceStage : public GRasterStage {
public:
    struct Row {
        std::vector<std::uint8_t> bytes;
        std::uint8_t repeat = 1;
        std::uint8_t covered = 1;
    };

    RowSourceStage(GRect bounds, std::uint8_t bitsPerPixel, std::uint32_t maxRowBytes)
        : bounds_(bounds), bpp_(bitsPerPixel), max_(maxRowBytes)
    {
    }

    void add(std::vector<std::uint8_t> bytes, std::uint8_t repeat = 1, std::uint8_t covered = 1)
    {
        rows_.push_back({std::move(bytes), repeat, covered});
    }

    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override
    {
        if (next_ >= rows_.size()) {
            byteCount = 0;
            return 0;
        }
        const Row& r = rows_[next_];
        std::memcpy(row, r.bytes.data(), r.bytes.size());
        rowNumber = static_cast<std::int16_t>(next_);
        byteCount = static_cast<std::uint32_t>(r.bytes.size());
        repeatCount = r.repeat;
        coveredRows = r.covered;
        ++next_;
        return status_;
    }
    void skipRows(std::uint16_t count) override
    {
        skipped_ += count;
        next_ += count;
    }
    std::uint32_t maxRowBytes() const override { return max_; }
    GRect bounds() const override { return bounds_; }
    std::uint8_t bitsPerPixel() const override { return bpp_; }

    /// Status every readRow returns (the chain passes it on).
    void setStatus(std::int32_t status) { status_ = status; }
    std::uint32_t skipped() const { return skipped_; }

private:
    GRect bounds_;
    std::uint8_t bpp_;
    std::uint32_t max_;
    std::vector<Row> rows_;
    std::size_t next_ = 0;
    std::uint32_t skipped_ = 0;
    std::int32_t status_ = 0;
};
