#pragma once
// Turns rows of 1, 4 or 8 bits per pixel (palette indices, or grey levels
// when the source has no palette) into 1-bit rows by comparing each pixel's
// grey level with the threshold matrix row for that image row. A delivered
// bit is 1 (white) when the grey level is at least the threshold; the
// stage's palette is black (index 0), white (index 1).
//
// The matrix is placed by the source's left and top: its column left mod
// width meets the first pixel, and image row 0 uses matrix row top mod
// height. A source row that stands several times (repeat count n) is
// delivered n times, each against its own matrix row.
//
// A diffusing stage (newDiffusing) takes 8-bit grey rows without a palette
// and uses no matrix: each pixel takes the nearer of black and white and
// hands its error on to the pixels right of it and below it, so every part
// of the picture keeps its mean grey (black and white pixels print as they
// are and hand nothing on, so solid areas stay solid). The pipeline diffuses a 1-bit picture
// it shrinks by averaging: such a picture is already a halftone, and a
// threshold matrix laid over its means meets its pattern (a 36% ordered
// dither halved can print a quarter of its ink), where diffusion cannot.

#include "GPixelConverterStage.h"

#include <cstdint>
#include <memory>

class GDitherMatrix;
class GPaletteTable;

class GDitherStage : public GPixelConverterStage {
public:
    /// `matrix` stays the caller's and must outlive the stage (null allowed:
    /// begin then fails).
    GDitherStage(const GRect& rect, const GDitherMatrix* matrix);
    /// A stage that diffuses instead of thresholding (owned by the caller).
    static GDitherStage* newDiffusing(const GRect& rect);
    /// A diffusing stage for the shares of set bits of 1-bit rows (the
    /// averaging stage's bits): its bits stand for what those rows' bits
    /// stood for, so it reports their palette, `palette` (null allowed; not
    /// owned, must outlive the stage).
    static GDitherStage* newDiffusingBits(const GRect& rect, GPaletteTable* palette);
    bool diffuses() const noexcept { return diffusing_; }
    ~GDitherStage() override;

    /// 0 (nothing dithered) without a source, for a source depth other than
    /// 1, 4 or 8, without a matrix or for a matrix with no rows or columns,
    /// and for a source of no width; a diffusing stage also for a depth
    /// other than 8 and for a source with a palette. Otherwise sizes the buffers, builds the
    /// grey table from the source's palette and returns 1.
    [[nodiscard]] int begin() override;
    /// The next 1-bit row, maxRowBytes() bytes, with repeat count 1; a
    /// final partial byte is padded with 0 bits. Byte count 0 when the
    /// source has no row left.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// (right - left + 7) / 8 of the source's bounds.
    std::uint32_t maxRowBytes() const override;
    /// 1.
    std::uint8_t bitsPerPixel() const override;
    /// Black, white, owned by the stage; for diffused bits, their palette.
    GPaletteTable* palette() const override;

private:
    void threshold(std::int16_t rowNumber, std::uint8_t* out);
    void diffuse(std::uint8_t* out);

    std::unique_ptr<GPaletteTable> palette_;
    /// Diffused bits: the palette reported in place of palette_.
    bool bitsPalette_ = false;
    GPaletteTable* bitsPaletteTable_ = nullptr;
    std::uint8_t grey_[256] = {};
    /// Every grey table entry is its own index (rows of grey levels).
    bool greyIsLevel_ = false;
    const GDitherMatrix* matrix_;
    std::uint32_t matrixWidth_ = 0;
    std::uint32_t matrixHeight_ = 0;
    std::uint32_t xPhase_ = 0;
    std::uint32_t yPhase_ = 0;
    /// One matrix row, rotated by the x phase and repeated across the image
    /// (sized from the matrix width and the image width, never less).
    std::unique_ptr<std::uint8_t[]> thresholdRow_;
    std::uint32_t thresholdBytes_ = 0;
    bool diffusing_ = false;
    /// Diffusion: the errors carried into the current row and the next,
    /// two rows of width + 2 in turn.
    std::unique_ptr<std::int32_t[]> errors_;
    std::uint32_t diffusionRow_ = 0;
};
