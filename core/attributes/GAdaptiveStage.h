#pragma once
// Final stage that delivers rows in PCL raster compression method 5
// (adaptive). Each row becomes one block: a command byte (0 unencoded,
// 2 PackBits, 3 delta row), the data length as 16 bits high byte first, and
// the data. The method is chosen per row from two counts over the R row
// bytes, seed matches (bytes equal to the seed row; taken as 0 for the first
// row of a block) and repeats (bytes equal to the byte before):
//  - both below R / 3: unencoded (row bytes, then zero pad bytes);
//  - else repeats above seed matches: PackBits;
//  - else delta row against the seed row.
// A row delivered with a repeat count n > 1 and covered rows 1 is followed by
// a duplicate-rows command 05 00 n-1 and handed on with repeat count 1 and
// covered rows n. The seed row then holds the row as it came from the source.
//
// Use with a row alignment of 1: the back-ends do, and the method has no
// place for padding beyond an unencoded row's.

#include "GDeltaRowStage.h"
#include "GPackBitsStage.h"
#include "GRasterEncoderStage.h"

#include <cstdint>
#include <memory>

class GAdaptiveStage : public GRasterEncoderStage {
public:
    GAdaptiveStage(std::uint16_t alignment, Invert invert) noexcept : GRasterEncoderStage(alignment, invert)
    {
    }
    ~GAdaptiveStage() override;

    /// Reads the source's row and writes its block (and any duplicate-rows
    /// command) into `row`; `byteCount` becomes the bytes written. A source
    /// row shorter than R is completed with zero bytes. Returns the source's
    /// status, except that 1 reports a row too wide for any method's 16-bit
    /// length (more than 65,535 data bytes however coded): its block is then
    /// an empty delta row, which repeats the seed row. No row before begin().
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Sizes the stage from its source and creates its inner PackBits and
    /// delta-row coders (which only size themselves from the source); 0
    /// without a source, else 1.
    [[nodiscard]] int begin() override;
    /// R + 6 + the larger of (R + 7) / 8 and the PackBits overhead; with an
    /// alignment above 1, never less than an unencoded padded row needs.
    std::uint32_t maxRowBytes() const override;

    /// Returns the seed row to the printer's zero row (zeros, or 0xFF bytes
    /// in source terms when inverting) and makes the next row the first of a
    /// new block (not judged by seed matches). For callers that start a new
    /// transfer, after which the printer's seed row is zero.
    void resetSeedRow() noexcept;

    std::uint32_t rowBytes() const noexcept { return rowBytes_; }
    std::uint32_t padBytes() const noexcept { return padBytes_; }
    /// R / 3: counts below it on both sides send a row unencoded.
    std::uint32_t threshold() const noexcept { return threshold_; }

private:
    std::uint32_t writeData(int method, std::uint8_t* data) noexcept;
    int writeWideData(int method, std::uint8_t* data, std::uint32_t& length) noexcept;
    /// Bytes of input_ the coders may read: the padded row and the slack past it.
    std::uint32_t readable() const noexcept;

    std::unique_ptr<std::uint8_t[]> input_;
    /// 0 until the first row after begin() or resetSeedRow().
    std::int32_t rowSeen_ = 0;
    /// The inner delta-row stage's seed row; not owned.
    std::uint8_t* seed_ = nullptr;
    std::uint32_t rowBytes_ = 0;
    std::uint32_t padBytes_ = 0;
    std::uint32_t threshold_ = 0;
    std::unique_ptr<GPackBitsStage> packBits_;
    std::unique_ptr<GDeltaRowStage> deltaRow_;
    /// Set when some row's data could exceed the 16-bit block length.
    bool wide_ = false;
    /// Whether the last row equalled its seed row.
    bool lastSameAsSeed_ = false;
};
