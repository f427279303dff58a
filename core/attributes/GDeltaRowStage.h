#pragma once
// Final stage that delivers each row delta-row coded against the previous
// row (the seed row): PCL raster compression method 3.
//
// Changed bytes are written in groups of 1 to 8. A group of c bytes that
// follows d unchanged bytes (counted from the end of the previous group, or
// the row start) is a command byte (c - 1) x 32 + min(d, 31); when d >= 31,
// (d - 31) / 255 bytes of 0xFF and one byte (d - 31) % 255 follow; then the
// c bytes. A group closes at an unchanged byte, at 8 bytes and at the row
// end. The seed row holds the rows as they came from the source, never
// inverted. It starts as the printer's zero row: zeros, or 0xFF bytes when
// inverting (a source 0x00 prints as 0xFF and so differs from the printer's
// zero). The stage never pads.
//
// A row equal to the seed row codes to 0 bytes, which the chain protocol
// reads as "no row left": consumers that use this stage directly count rows.

#include "GRasterEncoderStage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GDeltaRowStage : public GRasterEncoderStage {
public:
    GDeltaRowStage(std::uint16_t alignment, Invert invert) noexcept : GRasterEncoderStage(alignment, invert)
    {
    }
    ~GDeltaRowStage() override;

    /// Reads the source's row and codes its R bytes into `row` against the
    /// seed row, which then holds the row. A source row shorter than R is
    /// completed with zero bytes. `byteCount` becomes the coded length. No
    /// row before begin().
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Sizes the stage from its source, allocates its row buffer and a seed
    /// row of R bytes equal to the printer's zero row; 0 without a source,
    /// else 1.
    [[nodiscard]] int begin() override;
    /// R + (R + 7) / 8.
    std::uint32_t maxRowBytes() const override;

    /// The seed row (R bytes, owned by the stage), null before begin().
    std::uint8_t* seedRow() const noexcept { return seed_.get(); }
    /// R, the row bytes coded per row; 0 before begin().
    std::uint32_t rowBytes() const noexcept { return rowBytes_; }

    /// Codes R bytes of `row` into `out` (room for maxRowBytes()) against
    /// the seed row and stores the row as the new seed. Returns the coded
    /// length. Only after a successful begin().
    std::uint32_t encodeRow(const std::uint8_t* row, std::uint8_t* out) noexcept;

private:
    friend class GAdaptiveStage;
    /// Marks the bytes of `row` (R bytes) that differ from the seed row;
    /// true when any does. Only after a successful begin().
    bool markChanges(const std::uint8_t* row) noexcept;
    /// Codes `row`, last given to markChanges, into `out` (room for
    /// maxRowBytes()) and makes it the seed; returns the coded length.
    /// `readable` bytes from `row` may be read (more than R lets whole
    /// blocks be copied near the row's end).
    std::uint32_t codeMarked(const std::uint8_t* row, std::uint8_t* out, std::uint32_t readable) noexcept;
    /// The length codeMarked would return for the marked row.
    std::uint32_t markedLength() const noexcept;
    /// markChanges and codeMarked in one go, in one pass over the row where
    /// the processor allows. `row` has whole 64-byte blocks readable
    /// (rasterScan::readSlack past R), as `readable` says.
    std::uint32_t codeRow(const std::uint8_t* row, std::uint8_t* out, std::uint32_t readable) noexcept;
    /// codeMarked for a row known to differ from the seed, or for any row
    /// when the last was dense and the AVX-512 form runs (it marks the row
    /// itself; an equal row codes to 0 bytes); `readable` is at least R.
    std::uint32_t codeChanges(const std::uint8_t* row, std::uint8_t* out, std::uint32_t readable) noexcept;
    /// Codes the `count` run edges listed in the positions (the seed
    /// already updated) and judges from them and the `changed` bytes how
    /// the next row is coded.
    std::uint32_t codeListed(const std::uint8_t* row, std::uint32_t count, std::uint32_t changed,
                             std::uint8_t* out, std::uint32_t readable) noexcept;

    /// Row buffers start on 64-byte boundaries: the block loads and stores
    /// then never split a cache line, and the loads of a row just copied in
    /// take their bytes straight from the copy's stores.
    struct AlignedFree {
        void operator()(std::uint8_t* p) const noexcept;
    };
    using AlignedBytes = std::unique_ptr<std::uint8_t[], AlignedFree>;
    static AlignedBytes alignedBytes(std::size_t n);

    AlignedBytes input_;
    AlignedBytes seed_;
    /// Marks of the bytes that differ from the seed row, and whether any does.
    std::unique_ptr<std::uint64_t[]> diffs_;
    /// Where runs of changed bytes start and end: as marks, then as positions.
    std::unique_ptr<std::uint64_t[]> edges_;
    std::unique_ptr<std::uint32_t[]> positions_;
    /// What the AVX-512 form works out per run before writing it.
    std::unique_ptr<std::uint64_t[]> runs_;
    bool changed_ = false;
    /// Whether the last row coded had its runs close together.
    bool dense_ = false;
    std::uint32_t rowBytes_ = 0;
};
