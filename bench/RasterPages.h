#pragma once
// Page content for the raster benchmarks: what a driver's encoders really
// see, built without any font file or image so that every machine makes
// the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace rasterpages {

/// One page of raster rows, top to bottom, each `rowBytes` long. Every row
/// is delivered `repeat` times in a row (the repeat count of the chain
/// protocol), so a page with repeat 2 prints twice its `height` rows.
struct Page {
    std::string name;
    std::int16_t width = 0;  // pixels
    std::int16_t height = 0; // rows held (and delivered) before repeats
    std::uint8_t bpp = 1;
    std::uint8_t repeat = 1;
    std::uint32_t rowBytes = 0;
    std::vector<std::uint8_t> bytes;

    const std::uint8_t* row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * rowBytes; }
};

/// Sheet sizes in inches x 100.
struct Sheet {
    int width;
    int height;
};
inline constexpr Sheet letter{850, 1100};
inline constexpr Sheet a4{827, 1169};

/// 1-bit page of running text drawn from stroked glyph shapes at `dpi`:
/// one-inch margins, a heading, then paragraphs of 12-point body text.
Page textPage(const std::string& name, Sheet sheet, int dpi);
/// The text page at `dpi` across and half of it down, each row delivered
/// twice: what a 2x vertical scaling stage hands the encoder.
Page scaledTextPage(const std::string& name, Sheet sheet, int dpi);
/// 1-bit page of a photograph (smooth shapes, texture and grain) through an
/// 8 x 8 ordered dither, edge to edge.
Page halftonePage(const std::string& name, Sheet sheet, int dpi);
/// 1-bit all-white page.
Page blankPage(const std::string& name, Sheet sheet, int dpi);
/// 24-bit photograph, blue-green-red bytes per pixel, with sensor grain.
Page photoPage(const std::string& name, Sheet sheet, int dpi);

} // namespace rasterpages
