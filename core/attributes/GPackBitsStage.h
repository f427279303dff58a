#pragma once
// Final stage that delivers each row PackBits run-length coded: PCL raster
// compression method 2, also the run-length compression of PCL XL.
//
// A row is coded as runs. A literal run is a control byte n (0..127) and
// n + 1 bytes; a repeat run is a control byte 257 - k and one byte that
// stands k times (k = 2..128). 0x80 is never written. How runs are cut is
// fixed, so output is byte-for-byte reproducible:
//  - a single byte followed by the same byte becomes a repeat run;
//  - three equal bytes leave a literal run (which keeps at least one byte)
//    and start a repeat run; pairs stay inside literal runs;
//  - literal and repeat runs close at 128 bytes; a literal of 128 ending in
//    a pair waits for the next byte, which may still split off a repeat.

#include "GRasterEncoderStage.h"

#include <cstdint>
#include <memory>

class GPackBitsStage : public GRasterEncoderStage {
public:
    GPackBitsStage(std::uint16_t alignment, Invert invert) noexcept : GRasterEncoderStage(alignment, invert)
    {
    }
    ~GPackBitsStage() override;

    /// Reads the source's row into the stage's own buffer and codes exactly
    /// R + P bytes into `row`: the R row bytes (inverted when asked), then P
    /// zero pad bytes (never inverted), where R = (bits per pixel x width +
    /// 7) / 8 of the source and P pads R to the alignment. A source row
    /// shorter than R is completed with zero bytes; bytes past R are ignored.
    /// `byteCount` becomes the coded length. No row before begin().
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Sizes the stage from its source and allocates its row buffer; 0
    /// without a source, else 1.
    [[nodiscard]] int begin() override;
    /// R + (R + 126) / 127, plus 2 when the row is padded; larger only for
    /// alignments where that would not hold the worst case (never for 1, 2 or 4).
    std::uint32_t maxRowBytes() const override;

    /// R, the row bytes coded per row; 0 before begin().
    std::uint32_t rowBytes() const noexcept { return rowBytes_; }
    /// P, the zero bytes appended to every row before coding.
    std::uint32_t padBytes() const noexcept { return padBytes_; }

    /// Codes `count` bytes of `in` into `out` with the run cutting above;
    /// each byte leaves as `byte ^ xorMask`. `out` must hold
    /// maxEncodedBytes(count) bytes. Returns the coded length. Allocates its
    /// scratch marks (std::bad_alloc when memory is short); a stage codes
    /// its rows with marks allocated once in begin().
    static std::uint32_t encode(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out,
                                std::uint8_t xorMask = 0);
    /// Worst-case coded length of `count` bytes: count + count / 128 rounded up.
    static constexpr std::uint32_t maxEncodedBytes(std::uint32_t count) noexcept
    {
        return count + (count + 127) / 128;
    }

private:
    friend class GAdaptiveStage;
    /// Writes the pad into `input` (room for R + P bytes) and marks its
    /// runs. Only after a successful begin().
    void markRuns(std::uint8_t* input) noexcept;
    /// Codes the R + P bytes of `input` last given to markRuns into `out`
    /// (room for maxRowBytes()); returns the coded length. `readable` bytes
    /// from `input` may be read (at least R + P; more lets whole blocks be
    /// copied near the row's end).
    std::uint32_t codeMarked(const std::uint8_t* input, std::uint8_t* out, std::uint32_t readable) noexcept;
    /// markRuns, then codeMarked; `input` is the stage's own buffer.
    std::uint32_t encodeRow(std::uint8_t* input, std::uint8_t* out) noexcept;

    /// Sized to the larger of the source's maxRowBytes and R + P, and
    /// rasterScan::readSlack more.
    std::unique_ptr<std::uint8_t[]> input_;
    /// The row coded last, in a buffer like input_ (the two swap after each
    /// row), and its coding (maxRowBytes()): a row equal to it is not coded
    /// again.
    std::unique_ptr<std::uint8_t[]> previous_;
    std::unique_ptr<std::uint8_t[]> previousCoded_;
    std::uint32_t previousLength_ = 0;
    bool hasPrevious_ = false;
    /// Marks of the input bytes equal to the next, then of where output
    /// runs start, which bytes they write and which are repeats; each sized
    /// for R + P bytes. The pairs are marked with the row, the rest when it
    /// is coded.
    std::unique_ptr<std::uint64_t[]> marks_;
    /// Where the long runs start and end, taken from their marks.
    std::unique_ptr<std::uint32_t[]> positions_;
    std::uint32_t rowBytes_ = 0;
    std::uint32_t padBytes_ = 0;
};
