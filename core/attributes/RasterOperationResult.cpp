/*
 * Works out in software what a ternary raster operation paints, one source pixel at a time.
 * layerOf() reads the bitmap through a pipeline as plain rows, turns each pixel into a colour and
 * uses ignoresPage(), keepsPage() and over() to choose a painted cell or an empty one. The layer
 * can be passed to the next layerOf() call as its knowledge of the page. masksOf() then splits a
 * layer into one 1-bit bitmap per distinct colour.
 */
#include "RasterOperationResult.h"

#include "GBitmapDescription.h"
#include "GColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GRasterPipeline.h"
#include "GRasterPipelineDescription.h"
#include "GRasterRowReader.h"
#include "GUncompressedStage.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

using Rgb = RasterOperationResult::Rgb;

const Rgb white{255, 255, 255};

// The operation's bit for pattern bit p, source bit s and page bit d.
int bitOf(std::uint8_t code, int p, int s, int d)
{
    // The three bits form an index from 0 to 7 into the code: pattern 1, source 0 and page 1 give
    // 4 + 0 + 1, so bit 5 is the answer.
    return (code >> (p * 4 + s * 2 + d)) & 1;
}

// Pixel `x` of a row of the pipeline's form: indices into `palette`, grey
// levels, or red, green and blue.
Rgb pixelAt(const std::uint8_t* row, std::int32_t x, std::int32_t bits, const GPaletteTable* palette)
{
    std::uint32_t value = 0;
    if (bits == 24)
        return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
    // Packed pixels start at the high end of a byte. At 4 bits, pixel 5 is the low half of byte 2;
    // at 1 bit, pixel 10 is bit 5 of byte 1.
    if (bits == 8)
        value = row[x];
    else if (bits == 4)
        value = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
    else
        value = (row[x / 8] >> (7 - x % 8)) & 1;
    if (palette) {
        const GColor* c =
            value < static_cast<std::uint32_t>(palette->entries()) ? palette->at(value) : nullptr;
        // An index past the palette's end, or an entry that is null, gives black.
        if (!c)
            return {0, 0, 0};
        const GRGBColor rgb = c->rgb();
        return {rgb.red(), rgb.green(), rgb.blue()};
    }
    // Grey levels without a palette: 1 bit is black or white.
    const auto grey = static_cast<std::uint8_t>(bits == 1 ? value * 255 : bits == 4 ? value * 17 : value);
    // The factors stretch each depth to the full range: 15 at 4 bits gives 15 * 17 = 255.
    return {grey, grey, grey};
}

} // namespace

bool RasterOperationResult::isSourceCopy() const noexcept
{
    // 0xCC has bits 2, 3, 6 and 7 set, exactly the indices whose source bit is 1, so pattern and
    // page have no influence.
    return code_ == 0xCC;
}

Rgb RasterOperationResult::over(const Rgb& source, const Rgb& page) const noexcept
{
    Rgb out{};
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 8; ++j) {
            // Each of the 24 colour bits is computed alone. With code 0x66, source 1 over page 1
            // selects bit 3 or 7, both 0, so a white source over white gives black.
            const int b = bitOf(code_, brush_[c] >> j & 1, source[c] >> j & 1, page[c] >> j & 1);
            out[c] = static_cast<std::uint8_t>(out[c] | b << j);
        }
    return out;
}

bool RasterOperationResult::keepsPage(const Rgb& source) const noexcept
{
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 8; ++j) {
            const int p = brush_[c] >> j & 1, s = source[c] >> j & 1;
            // Page 0 must give 0 and page 1 must give 1 at every bit. Code 0x88 with a white
            // source passes: bits 2 and 6 are 0, bits 3 and 7 are 1.
            if (bitOf(code_, p, s, 0) != 0 || bitOf(code_, p, s, 1) != 1)
                return false;
        }
    return true;
}

bool RasterOperationResult::ignoresPage(const Rgb& source) const noexcept
{
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 8; ++j) {
            const int p = brush_[c] >> j & 1, s = source[c] >> j & 1;
            // Both page values must give the same bit. Code 0x88 with a black source passes, since
            // bits 0, 1, 4 and 5 are all 0: the result is black on any page.
            if (bitOf(code_, p, s, 0) != bitOf(code_, p, s, 1))
                return false;
        }
    return true;
}

std::optional<RasterOperationResult::Layer> RasterOperationResult::layerOf(const GBitmap& bitmap,
                                                                           const GRect& source,
                                                                           const GRect& destination,
                                                                           const Layer* before) const
{
    // The source's pixels as they are, unscaled.
    GRect cells(0, 0, source.width(), source.height());
    GRasterPipelineDescription d;
    d.sourceRectangle = source;
    d.destinationRectangle = &cells;
    d.bitmap = bitmap;
    d.conversionMode = GRasterConversion::redGreenBlue;
    d.scalingPolicy = GScalingPolicy::none;
    d.finalStage = std::make_unique<GUncompressedStage>(1, GRasterEncoderStage::Invert::No);
    GRasterPipeline pipeline(std::move(d));
    const GRect bounds = pipeline.bounds();
    const std::int32_t w = bounds.width(), h = bounds.height(), bits = pipeline.bitsPerPixel();
    // Only these depths have a layout in pixelAt(), which would read any other depth as 1 bit.
    if (w <= 0 || h <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return std::nullopt;
    GRasterRowReader rows(pipeline, static_cast<std::uint32_t>(h));
    if (!rows.isReady())
        return std::nullopt;
    Layer layer;
    layer.destination = destination;
    layer.width = w;
    layer.height = h;
    layer.cells.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Equal sizes are needed as well as equal destinations, because the earlier cells are looked
    // up by the same index.
    const bool known =
        before && before->destination == destination && before->width == w && before->height == h;
    const GPaletteTable* palette = pipeline.palette();
    for (std::int32_t y = 0; y < h; ++y) {
        // A row must hold every pixel before pixelAt() indexes it: 10 pixels at 4 bits need (40 +
        // 7) / 8 = 5 bytes.
        if (!rows.next() || rows.row().size() < (static_cast<std::size_t>(w) * bits + 7) / 8)
            return std::nullopt;
        for (std::int32_t x = 0; x < w; ++x) {
            const Rgb s = pixelAt(rows.row().data(), x, bits, palette);
            // One cell is appended per pixel, so the current size is the index of this pixel. An
            // earlier cell that was left empty tells nothing about the page either.
            const std::optional<Rgb>& under =
                known ? before->cells[layer.cells.size()] : std::optional<Rgb>();
            // The order matters. A result free of the page needs no page colour, so white serves
            // as a dummy. A known colour is tried before keepsPage(), so a kept colour is recorded
            // as painted. Example: a black mask pixel under 0x88 gives a black cell, and a picture
            // pixel drawn next with 0x66 over it gives its own colour.
            if (ignoresPage(s))
                layer.cells.emplace_back(over(s, white));
            else if (under)
                layer.cells.emplace_back(over(s, *under));
            else if (keepsPage(s))
                layer.cells.emplace_back(std::nullopt);
            else
                layer.cells.emplace_back(over(s, white)); // the page not known: white paper
        }
    }
    return layer;
}

std::vector<RasterOperationResult::Mask> RasterOperationResult::masksOf(const Layer& layer)
{
    std::vector<Mask> masks;
    std::vector<Rgb> colours;
    // Colours are listed once each, in order of first appearance; empty cells add none, so a layer
    // that paints nothing yields no masks.
    for (const auto& cell : layer.cells)
        if (cell && std::find(colours.begin(), colours.end(), *cell) == colours.end())
            colours.push_back(*cell);
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(layer.width) + 7) / 8;
    for (const Rgb& colour : colours) {
        GBitmapDescription d;
        d.ownsBits = 1;
        d.byteSize = rowBytes * static_cast<std::uint32_t>(layer.height);
        d.bits = new (std::nothrow) std::uint8_t[d.byteSize];
        // A failed allocation drops the masks already made, so the caller gets all of them or an
        // empty list.
        if (!d.bits)
            return {};
        std::fill_n(d.bits, d.byteSize, std::uint8_t{0xFF});
        // All bits start at 1 and painted cells are cleared, high bit first: cell 10 clears 0x20
        // in byte 1 of its row. An empty cell equals no colour, and the spare bits at a row's end
        // stay 1.
        for (std::int32_t y = 0; y < layer.height; ++y)
            for (std::int32_t x = 0; x < layer.width; ++x)
                if (layer.cells[static_cast<std::size_t>(y * layer.width + x)] == colour)
                    d.bits[y * rowBytes + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
        // Rows are packed to whole bytes only, matching rowBytes: a width of 10 takes 2 bytes.
        d.rowAlignment = 1;
        d.bounds =
            GRect(0, 0, static_cast<std::int16_t>(layer.width), static_cast<std::int16_t>(layer.height));
        d.bitsPerPixel = 1;
        RWTPtrOrderedVector<GColor> entries;
        // Entry order follows the bits: index 0, the cleared bit, is the painted colour, and index
        // 1 is white.
        entries.append(new GRGBColor(colour[0], colour[1], colour[2], 0));
        entries.append(new GRGBColor(255, 255, 255, 0));
        d.palette = new GPaletteTable(entries);
        entries.clearAndDestroy();
        masks.push_back({colour, GBitmap(d)});
    }
    return masks;
}
