#pragma once
// Halves a 1-bit picture in both directions and diffuses it back into bits
// in one pass: the rows it delivers are byte for byte those of the
// averaging stage (GAreaScalingStage delivering bits) followed by the
// diffusing stage for bits (GDitherStage::newDiffusingBits). This is the
// path of a 600-dpi black-and-white image on a 300-dpi printer.
//
// Each destination pixel stands for a 2 x 2 block of source pixels: its
// level is the share of set pixels (0, 64, 128, 191 or 255), which the
// diffusion turns into a bit, carrying the error right and down. The two
// stages build a row of levels and read it back; this one reads the two
// source rows' bytes directly, and a block of eight destination pixels
// whose 32 source pixels are all clear or all set (solid black or white,
// which passes no error on) costs one step. The pipeline builder uses it
// where the two stages would stand next to each other: an undithered
// 1-bit source shrunk to exactly half its width and height, no clip stage
// between them.

#include "GRectStage.h"

#include <cstdint>
#include <memory>

class GBitHalvingStage : public GRectStage {
public:
    /// `destinationRect` is half the source's size; `palette` is what the
    /// source's bits stand for (null allowed; not owned, must outlive the stage).
    GBitHalvingStage(const GRect& destinationRect, GPaletteTable* palette) noexcept;
    ~GBitHalvingStage() override;

    /// 0 without a source, for a source depth other than 1, and unless
    /// the source is twice the destination's width and height (both not
    /// empty). Otherwise sizes the buffers and returns 1.
    [[nodiscard]] int begin() override;
    /// The next 1-bit row, maxRowBytes() bytes, repeat count 1. Past the
    /// destination's height, or once the source runs dry, its rows count as
    /// clear, so the stage always delivers a row; consumers stop by
    /// counting rows. Skipping rows does nothing, as in the diffusing stage.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    std::uint32_t maxRowBytes() const override;
    /// 1.
    std::uint8_t bitsPerPixel() const override;
    /// The palette given to the constructor.
    GPaletteTable* palette() const override;

private:
    /// The next source row: read into whichever buffer `keep` is not, or
    /// the row before again while the source's repeat count stands; zeros
    /// once the source runs dry.
    const std::uint8_t* nextSourceRow(const std::uint8_t* keep, std::int32_t& status);
    /// Diffuses the levels of the blocks of `top` and `bottom` into `out`.
    void diffuse(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out);

    GPaletteTable* palette_;
    std::uint32_t width_ = 0;
    std::int64_t height_ = 0;
    std::uint32_t sourceBytes_ = 0;
    std::unique_ptr<std::uint8_t[]> rows_;
    std::uint8_t* buffers_[3] = {};
    const std::uint8_t* last_ = nullptr;
    std::uint32_t pending_ = 0;
    std::int64_t destinationRow_ = 0;
    /// The errors carried into the current row and the next, two rows of
    /// width + 2 in turn, as the diffusing stage keeps them. An error is
    /// one only where its stamp names the row that wrote it (one more than
    /// that row's number); any other entry counts as 0, so the long runs
    /// of black and white, which hand no error down, write nothing.
    std::unique_ptr<std::int32_t[]> errors_;
    std::unique_ptr<std::uint32_t[]> stamps_;
    std::uint32_t diffusionRow_ = 0;
};
