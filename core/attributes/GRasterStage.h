#pragma once
// One link of a raster chain. Each stage pulls rows from the stage before it
// (its source), changes them and hands them on; the consumer at the end of
// the chain pulls from the last stage.
//
// The chain protocol:
//  1. The builder creates a stage, calls setSource with the stage before it,
//     then begin() once. A stage whose begin() returns 0 is left out.
//  2. The consumer asks the last stage for maxRowBytes() after begin() and
//     gives readRow a buffer of at least that many bytes.
//  3. Each readRow delivers the next row. A byte count of 0 means no row is
//     left; the buffer is then untouched.
//  4. The repeat count n says the delivered row stands n times in a row: the
//     consumer sends it n times before calling readRow again, and each send
//     accounts for `coveredRows` image rows. The first stage of a chain sets
//     both to 1.
//  5. The status returned by the first stage passes through unchanged; a
//     consumer takes a non-zero status as the end of the rows
//     (GRasterRowReader does).
//
// A chain is built, read and destroyed by one thread.

#include "GRect.h"

#include <cstdint>

class GPaletteTable;

class GRasterStage {
public:
    GRasterStage() noexcept = default;
    GRasterStage(const GRasterStage&) = delete;
    GRasterStage& operator=(const GRasterStage&) = delete;
    /// Never deletes the source: the owner of the whole chain does.
    virtual ~GRasterStage();

    /// Delivers the next row into `row`, which holds at least maxRowBytes()
    /// bytes. `rowNumber` and `byteCount` are outputs; `repeatCount` and
    /// `coveredRows` are passed along the chain and may be changed by a
    /// stage. Returns the source's status (0 from every source in this
    /// library). A stage without a source (or not begun) delivers no row.
    virtual std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                 std::uint8_t& repeatCount, std::uint8_t& coveredRows) = 0;
    /// Skips `count` rows of the source. The base does nothing and does not
    /// pass the call on; stages that can skip override it.
    virtual void skipRows(std::uint16_t count);
    /// Prepares the stage; 1 when it is ready, 0 when it cannot work (the
    /// builder then leaves it out). The base marks itself ready and returns 1.
    [[nodiscard]] virtual int begin();
    /// Largest number of bytes one delivered row can take. The base answers
    /// its source's value (0 without a source).
    virtual std::uint32_t maxRowBytes() const;
    /// Rectangle of the rows delivered. The base answers its source's (an
    /// empty rectangle without a source).
    virtual GRect bounds() const;
    /// Bits per pixel of the rows delivered; the base answers its source's (0 without one).
    virtual std::uint8_t bitsPerPixel() const;
    /// Palette of the rows delivered, or null; owned by the stage that
    /// answers it. The base answers its source's (null without one).
    virtual GPaletteTable* palette() const;

    /// Sets the stage this one reads from (not owned) and returns it.
    GRasterStage* setSource(GRasterStage* source) noexcept;
    GRasterStage* source() const noexcept { return source_; }
    /// 1 once begin() has succeeded.
    std::int32_t isReady() const noexcept { return ready_; }

protected:
    /// Not owned.
    GRasterStage* source_ = nullptr;
    /// 0 until begin() succeeds.
    std::int32_t ready_ = 0;
    /// Set by begin() of the stages that size their own output.
    std::uint32_t maxRowBytes_ = 0;
};
