#pragma once
// Scales its source's rows to the destination rectangle given to it while
// keeping their tone: a destination pixel that stands for several source
// pixels takes the mean grey level of all of them, where picking one of
// them would print a fine pattern (a dithered picture, a checkerboard) as
// the colour of whichever pixels the pick meets. The pipeline puts it
// before the dither stage where an image shrinks.
//
// It reads rows of 1, 4 or 8 bits per pixel (palette indices, or grey
// levels without a palette) and, by its delivery:
// - grey: 8-bit grey rows without a palette;
// - bits: from 1-bit rows only, the share of set bits of each bin as 0 to
//   255, for a diffusing stage to turn back into bits of the same palette;
// - a colour order: 24-bit rows of 24-bit sources, and of palettes that
//   hold a colour, in that order; rows of a palette of greys as 8-bit
//   levels with a 256-level grey palette; grey levels as they are.
// Each destination column takes the source columns
// [d * sw / dw, (d + 1) * sw / dw) and each destination row the source
// rows [r * sh / dh, (r + 1) * sh / dh), so every source pixel counts once
// when shrinking. Along an axis that enlarges, a source pixel is repeated
// (rows as a repeat count), as the plain scaling stage does.

#include "GRectStage.h"

#include <cstdint>
#include <memory>

class GAreaScalingStage : public GRectStage {
public:
    enum class Delivery : std::uint8_t { grey, bits, redGreenBlue, blueGreenRed };

    explicit GAreaScalingStage(const GRect& destinationRect, Delivery delivery = Delivery::grey);
    ~GAreaScalingStage() override;

    /// 0 without a source, when the source or destination has no width or
    /// height, or for a source depth other than 1, 4 or 8 (and 24 in a
    /// colour order; only 1 for bits). Otherwise
    /// builds the column bins and grey table and returns 1.
    [[nodiscard]] int begin() override;
    /// The next destination row (dw pixels) with its repeat count.
    /// Once the source runs dry its rows count as zero bytes, so the stage
    /// always delivers a row; consumers stop by counting rows.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Skips `count` destination rows and the source rows behind them.
    void skipRows(std::uint16_t count) override;
    std::uint32_t maxRowBytes() const override;
    /// 24 for colour rows, else 8.
    std::uint8_t bitsPerPixel() const override;
    /// The grey palette for a palette of greys in a colour order, else null.
    GPaletteTable* palette() const override;

private:
    /// The first source row (from the top) of destination row `r`.
    std::int64_t firstSourceRow(std::int64_t r) const noexcept;
    /// Moves the source to source row `s` (never back) and reads it into input_.
    std::int32_t readSourceRow(std::int64_t s);
    /// Adds the pixels of input_ into the column sums.
    void accumulate();
    /// Turns the column sums over `rows` source rows into grey levels.
    void finish(std::int64_t rows, std::uint8_t* out);
    void accumulateColour();
    void finishColour(std::int64_t rows, std::uint8_t* out);
    /// Bytes of one delivered row.
    std::uint32_t rowBytes() const noexcept;

    Delivery delivery_;
    /// Rows go out as 24-bit colour: sums_ holds three per column.
    bool colour_ = false;
    /// Each palette index's three components in the delivered order.
    std::uint8_t components_[256][3] = {};
    /// The 256 greys reported for a palette of greys in a colour order.
    std::unique_ptr<GPaletteTable> greys_;

    std::int32_t sourceWidth_ = 0;
    std::int32_t sourceHeight_ = 0;
    std::int32_t destinationWidth_ = 0;
    std::int32_t destinationHeight_ = 0;
    std::uint32_t bitsPerPixel_ = 0;
    std::uint32_t inputBytes_ = 0;
    /// Grey level of each palette index (identity without a palette).
    std::uint8_t level_[256] = {};
    /// First source column and column count of each destination column.
    std::unique_ptr<std::uint32_t[]> binStart_;
    std::unique_ptr<std::uint32_t[]> binWidth_;
    /// Every destination column takes two source columns (exact halving of
    /// a 1-bit row): counted a byte at a time.
    bool halving_ = false;
    /// Every destination column takes the same number of source columns.
    std::uint32_t uniformWidth_ = 0;
    /// Per destination column: 1-bit sources count set pixels, deeper ones
    /// sum grey levels.
    std::unique_ptr<std::uint64_t[]> sums_;
    /// Four 16-bit counters per word, for the halving path.
    std::unique_ptr<std::uint64_t[]> packed_;
    std::uint32_t packedWords_ = 0;
    std::unique_ptr<std::uint8_t[]> input_;
    /// The grey level for each count of set pixels over a uniform bin of
    /// levelTotal_ pixels (1-bit sources).
    std::unique_ptr<std::uint8_t[]> levelForCount_;
    std::int64_t levelTotal_ = -1;
    std::int64_t levelRoom_ = 0;

    /// Next destination row to deliver.
    std::int64_t destinationRow_ = 0;
    /// Source rows taken from the source so far (the next one it delivers).
    std::int64_t sourceNext_ = 0;
    /// The source's last row, standing this many more times.
    std::uint32_t sourcePending_ = 0;
    /// Enlarging vertically: the source row last turned into a destination
    /// row, kept in held_ for the rows that repeat it.
    std::int64_t heldSource_ = -1;
    std::unique_ptr<std::uint8_t[]> held_;
};
