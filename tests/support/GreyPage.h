#pragma once
// A rendered page as 8-bit grey pixels (0 black, 255 white), read from a
// raw PGM, kept as a PNG for a person to look at, and compared with
// another render or with boxes where the job drew.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drvtest {

/// A rectangle of pixels, right and bottom exclusive.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class GreyPage {
public:
    GreyPage() = default;
    /// A white page.
    GreyPage(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool empty() const noexcept { return pixels_.empty(); }
    std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void set(int x, int y, std::uint8_t grey) { pixels_[static_cast<std::size_t>(y) * width_ + x] = grey; }
    /// Paints the box (clipped to the page).
    void fill(PixelBox box, std::uint8_t grey);
    /// Ink: darker than half.
    bool ink(int x, int y) const { return at(x, y) < 128; }

    /// A binary PGM ("P5", maxval 255); an empty page and `error` set when
    /// the bytes are not one whole such image.
    static GreyPage fromPgm(std::string_view bytes, std::string& error);
    /// Writes the page as an 8-bit grey PNG; false when it cannot.
    bool writePng(const std::string& path) const;

    /// Fraction of the page's pixels that have ink on one page and none
    /// within one pixel of them on the other (so a one-pixel shift is
    /// forgiven), over the area both pages cover. Pages whose sizes differ by
    /// more than a pixel differ entirely (1).
    static double inkDifference(const GreyPage& a, const GreyPage& b);
    /// Fraction of 8x8 cells whose mean grey differs by more than a quarter
    /// of the scale, over the area both pages cover. Pages whose sizes differ
    /// by more than a pixel differ entirely (1).
    static double toneDifference(const GreyPage& a, const GreyPage& b);

    /// The page turned a quarter clockwise: a landscape page that came out
    /// of a portrait feed (its top along the left edge) read upright.
    GreyPage turnedClockwise() const;

    /// True when some pixel inside the box (clipped to the page) has ink.
    bool hasInkIn(PixelBox box) const;
    /// Inked pixels lying outside every box.
    std::size_t inkOutside(const std::vector<PixelBox>& boxes) const;
    /// The smallest box holding every inked pixel (all zero when none).
    PixelBox inkBounds() const;
    /// Fraction of the page's pixels that have ink.
    double inkFraction() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace drvtest
