// Raster output of the PCL XL back-end: images and raster patterns sent
// through the raster pipeline in blocks.

#include "GZephrin.h"

#include "GBitmap.h"
#include "GClipToSingleRectangle.h"
#include "GColor.h"
#include "GBitmapImp.h"
#include "GDitherMatrix.h"
#include "GLzwBitmap.h"
#include "GPackBitsStage.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GRasterPaint.h"
#include "GRasterPipeline.h"
#include "GRasterRowReader.h"
#include "GUncompressedStage.h"
#include "GZephrinImageMemo.h"
#include "RWByteOrder.h"
#include "UprightRaster.h"
#include "XlOperators.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// Turns bits per pixel into the depth code of the image operators: 1 gives 0, 2 to 4 give 1, and
// the rest, 8 and 24 alike, give 2. sendColourSpace sizes its palette from the same code, so the
// two must change together.
std::uint8_t colorDepth(std::uint8_t bitsPerPixel)
{
    if (bitsPerPixel <= 1)
        return 0;
    if (bitsPerPixel <= 4)
        return 1;
    return 2;
}

} // namespace

// Returns 1 only if writeRaster wrote the pattern. A null paint, a null bitmap, empty bounds or a
// skipped raster give 0, so the caller can tell that patternId was not defined.
std::int32_t GZephrin::downloadPattern(GRasterPaint* paint, std::int16_t patternId)
{
    if (!paint)
        return 0;
    const GBitmap& bitmap = paint->bitmap();
    if (bitmap.isNull())
        return 0;
    const GRect bounds = bitmap.bounds();
    const std::int32_t width = bounds.width(), height = bounds.height();
    if (width <= 0 || height <= 0)
        return 0;
    std::int32_t factor = 1;
    // The factor enlarges the pattern with the resolution: at 600 dpi it is 600 / 150 = 4, at
    // 1,200 dpi it is 8. When neither condition holds it stays 1.
    if (paint->firstFlag() != 0 || (patternScaling_ == 1 && paint->combinedFlags() == 0))
        factor = static_cast<std::uint8_t>(yResolution_ / 150);
    // Below 150 dpi the factor would be 0 and the pattern vanish.
    factor = std::max(factor, 1);
    // The target is a square built on the shorter side, so an 8 by 16 bitmap at factor 4 is placed
    // as 32 by 32. The cap keeps the casts to 16 bits below from wrapping.
    const std::int32_t side = std::min<std::int32_t>(std::min(width, height) * factor, 32767);
    const GRasterSent sent =
        writeRaster(bitmap, nullptr, bounds,
                    GRect(0, 0, static_cast<std::int16_t>(side), static_cast<std::int16_t>(side)), 1, patternId);
    return sent == GRasterSent::written ? 1 : 0;
}

// Builds the pipeline, announces the colour space, opens the image or pattern, sends its rows in
// blocks and closes it. Each return of skipped comes before the begin operator, so no image is
// left open in the stream.
GRasterSent GZephrin::writeRaster(const GBitmap& original, const GClipToSingleRectangle* clip,
                                           const GRect& source, const GRect& destination, std::int32_t pattern,
                                           std::int16_t patternId)
{
    GBitmap bitmap = original;
    if (bitmap.isCompressed()) {
        bitmap = expandedLzwBitmap(original);
        // Packed bits are no pixels: an image whose packing fails is left out.
        if (bitmap.isNull())
            return GRasterSent::skipped;
    }

    using Description = GRasterPipelineDescription;
    // Patterns go out plain whatever the compression setting is; a pattern also takes no part in
    // the widening and the memo below.
    const bool compressed = rasterCompression_ == 3 && pattern == 0;
    // Grey output dithers where the data would shrink, except with two
    // bits per pixel and at 1,200 dpi.
    const bool dither = !colorOutput_ && !twoBits_ && xResolution_ != 1200 && yResolution_ != 1200;
    GRect placed = destination;
    const auto pipelineFor = [&](bool coded) {
        std::unique_ptr<GRasterStage> finalStage;
        if (coded)
            finalStage = std::make_unique<GPackBitsStage>(4, GRasterEncoderStage::Invert::No);
        else
            finalStage = std::make_unique<GUncompressedStage>(4, GRasterEncoderStage::Invert::No);
        // The lambda can run twice, so the placement is set back to the caller's rectangle before
        // each build rather than carried over from the first one.
        placed = destination;
        return std::make_unique<GRasterPipeline>(Description::forDevice(
            bitmap, source, placed, clip, std::move(finalStage),
            colorOutput_ ? Description::Output::colour : Description::Output::grey,
            dither ? Description::Dithering::whenShrinking : Description::Dithering::off, ditherMatrix()));
    };
    std::unique_ptr<GRasterPipeline> chain = pipelineFor(compressed);
    // The printer prints an image one column wide as its first rows only:
    // such an image's rows are read plain and go out two columns wide.
    const bool widened = pattern == 0 && chain->bounds().width() == 1;
    // Packed rows cannot have a pixel doubled in place, so the pipeline is rebuilt with the plain
    // stage. The compressed flag stays set: writeWidenedRows packs the doubled rows itself.
    if (widened && compressed)
        chain = pipelineFor(false);
    GRasterPipeline& pipeline = *chain;

    const std::uint8_t bits = pipeline.bitsPerPixel();
    const GPaletteTable* palette = pipeline.palette();
    if (palette && bits != 24 && palette->entries() > 256)
        return GRasterSent::skipped; // an indexed image cannot carry more colours than 256
    const std::uint8_t depth = colorDepth(bits);
    const std::uint8_t mapping = sendColourSpace(palette, bits, depth);
    const GRect out = pipeline.bounds();
    // Negative extents are raised to 0 before the unsigned casts; -1 would otherwise become 65535
    // and slip past the test for an empty image below.
    const auto height = static_cast<std::uint16_t>(std::max<std::int16_t>(out.height(), 0));
    const auto width = static_cast<std::uint16_t>(widened ? 2 : std::max<std::int16_t>(out.width(), 0));
    const auto destinationWidth = static_cast<std::uint16_t>(std::max<std::int16_t>(placed.width(), 0));
    const auto destinationHeight = static_cast<std::uint16_t>(std::max<std::int16_t>(placed.height(), 0));
    // The printer refuses an image of no rows or columns: nothing is visible.
    if (width == 0 || height == 0 || destinationWidth == 0 || destinationHeight == 0)
        return GRasterSent::skipped;
    // An image made as the last one was (a letter head on every page)
    // sends that one's blocks again.
    GZephrinImageMemo::Making making;
    bool again = false;
    if (pattern == 0 && !widened) {
        // The flags take bits 0 to 3 and the resolutions start at bits 16 and 32, so they do not
        // mix. Compressed colour output without dithering or two-bit mode, for example, has 1 + 4
        // = 5 in its low bits. A new setting that changes the sent bytes needs a place here, or
        // stale blocks would be sent again.
        const std::uint64_t settings = std::uint64_t{compressed} | std::uint64_t{dither} << 1 |
                                       std::uint64_t{colorOutput_ != 0} << 2 | std::uint64_t{twoBits_ != 0} << 3 |
                                       std::uint64_t{xResolution_} << 16 | std::uint64_t{yResolution_} << 32;
        making = GZephrinImageMemo::making(source, destination, clip, settings, ditherMatrix_);
        if (!imageMemo_)
            imageMemo_ = std::make_unique<GZephrinImageMemo>();
        again = imageMemo_->holds(bitmap, making);
    }
    // A block holds at least one row of the largest size the pipeline can
    // deliver, so a row longer than a block fits.
    std::optional<GRasterRowReader> rows;
    // A repeated image needs no rows from the pipeline, so the reader stays empty. Code that
    // dereferences rows must run only when again is false.
    if (!again) {
        GRasterRowReader::Options blocks;
        blocks.blockLimit = imageBlockBytes;
        rows.emplace(pipeline, height, blocks);
        // The failure is kept in the sink, since the return value alone says only that the image
        // was skipped.
        if (!rows->isReady()) {
            sink_.keep(GChannelSink::outOfMemory);
            return GRasterSent::skipped;
        }
    }

    xlSetCursor(stream_, placed.left(), placed.top());
    if (pattern)
        xlBeginRastPattern(stream_, mapping, depth, width, height, destinationWidth, destinationHeight,
                           patternId, 0);
    else
        xlBeginImage(stream_, mapping, depth, width, height, destinationWidth, destinationHeight);
    const std::uint8_t compressMode = compressed ? 1 : 0;
    // The memo is not asked about widened images, so again is false here and rows holds a reader.
    if (widened) {
        writeWidenedRows(*rows, bits, compressed);
        xlEndImage(stream_);
        return GRasterSent::written;
    }
    // Sends one block: the read operator with its row range, then the data length, then the bytes.
    // Length and bytes pass through the same clamp, so the announced count matches what is
    // written.
    const auto sendBlock = [&](std::uint32_t firstRow, std::uint32_t rowCount, const std::uint8_t* data,
                               std::size_t length) {
        const auto first = static_cast<std::uint16_t>(firstRow);
        const auto count = static_cast<std::uint16_t>(rowCount);
        if (pattern)
            xlReadRastPattern(stream_, first, count, compressMode);
        else
            xlReadImage(stream_, first, count, compressMode);
        xlWriteDataLength(stream_, rwbytes::clampTo<std::uint32_t>(length));
        xlWriteRawBytes(stream_, data, rwbytes::clampTo<std::uint32_t>(length));
    };
    if (again) {
        for (const GZephrinImageMemo::Block& block : imageMemo_->blocks())
            sendBlock(block.firstRow, block.rows, imageMemo_->bytes() + block.offset, block.length);
        xlEndImage(stream_);
        return GRasterSent::written;
    }
    // Only an image sent whole is sent again.
    bool keeping = pattern == 0 && imageMemo_->begin(bitmap, making);
    std::uint32_t rowsSent = 0;
    // A block of zero rows marks the end of the image.
    for (GRasterRowReader::Block block = rows->nextBlock(); block.rows != 0; block = rows->nextBlock()) {
        sendBlock(block.firstRow, block.rows, block.bytes.data(), block.bytes.size());
        // Once a block cannot be added, keeping turns false and the short circuit stops further
        // additions; the image itself still goes out in full.
        keeping = keeping && imageMemo_->add(block.firstRow, block.rows, block.bytes.data(), block.bytes.size());
        rowsSent += block.rows;
    }
    // Fewer rows than announced means the reader stopped early. The memo is emptied so that a
    // later equal image is produced afresh instead of repeating the partial one.
    if (keeping && rowsSent != height)
        imageMemo_->clear();
    if (pattern)
        xlEndRastPattern(stream_);
    else
        xlEndImage(stream_);
    return GRasterSent::written;
}

// Expects plain rows, and an image already opened with a width of 2; the caller closes it
// afterwards. Doubled rows gather in block until flush sends them.
void GZephrin::writeWidenedRows(GRasterRowReader& rows, std::uint8_t bits, bool compressed)
{
    // Each plain row holds one pixel; it is repeated beside itself.
    const std::uint32_t pixelBytes = bits == 24 ? 3 : 1;
    // Two pixels padded to a multiple of four bytes: 1, 4 and 8 bits give 4 bytes, 24 bits give
    // (48 + 31) / 32 * 4 = 8.
    const std::uint32_t rowBytes = (std::uint32_t{bits} * 2 + 31) / 32 * 4;
    std::vector<std::uint8_t> row(rowBytes), coded(GPackBitsStage::maxEncodedBytes(rowBytes)), block;
    std::uint32_t first = 0, count = 0;
    const auto flush = [&] {
        // The last flush may find nothing pending; returning here avoids a read operator for zero
        // rows.
        if (count == 0)
            return;
        xlReadImage(stream_, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count),
                    compressed ? 1 : 0);
        xlWriteDataLength(stream_, rwbytes::clampTo<std::uint32_t>(block.size()));
        xlWriteRawBytes(stream_, block.data(), rwbytes::clampTo<std::uint32_t>(block.size()));
        first += count;
        count = 0;
        block.clear();
    };
    while (rows.next()) {
        const std::span<const std::uint8_t> in = rows.row();
        std::fill(row.begin(), row.end(), std::uint8_t{0});
        std::copy_n(in.begin(), std::min<std::size_t>(in.size(), pixelBytes), row.begin());
        // The leading pixel is copied into the bits beside it and the rest is cleared: at 1 bit
        // 0x80 becomes 0xC0, at 4 bits 0xA7 becomes 0xAA.
        if (bits == 1)
            row[0] = static_cast<std::uint8_t>((row[0] & 0x80) | (row[0] & 0x80) >> 1);
        else if (bits == 4)
            row[0] = static_cast<std::uint8_t>((row[0] & 0xF0) | (row[0] & 0xF0) >> 4);
        else
            std::copy_n(row.begin(), pixelBytes, row.begin() + pixelBytes);
        if (compressed) {
            const std::uint32_t n = GPackBitsStage::encode(row.data(), rowBytes, coded.data());
            block.insert(block.end(), coded.begin(), coded.begin() + n);
        } else {
            block.insert(block.end(), row.begin(), row.end());
        }
        ++count;
        // coded has the size of the worst packed row, so the block is sent while such a row could
        // still bring it to the limit.
        if (block.size() + coded.size() >= imageBlockBytes)
            flush();
    }
    flush();
}

// Announces the colour space and returns the mapping for the begin operator: 0 for direct pixels,
// 1 for indexes into the palette sent here.
std::uint8_t GZephrin::sendColourSpace(const GPaletteTable* palette, std::uint8_t bits, std::uint8_t depth)
{
    if (!palette || (colorOutput_ && bits == 24)) {
        xlSetColorSpace(stream_, colorOutput_ ? 2 : 1);
        return 0;
    }
    // The palette is sent at the full size its depth can address: 2, 16 or 256 entries. With 200
    // colours at depth 2 the last 56 entries stay zero, and colour output sends 768 bytes.
    const std::uint32_t paletteSize = std::uint32_t{1} << (depth == 0 ? 1 : depth == 1 ? 4 : 8);
    const std::uint32_t components = colorOutput_ ? 3 : 1;
    std::vector<std::uint8_t> data(std::size_t{paletteSize} * components, 0);
    const std::uint32_t used = std::min<std::uint32_t>(static_cast<std::uint32_t>(palette->entries()), paletteSize);
    for (std::uint32_t i = 0; i < used; ++i) {
        const GColor* colour = palette->at(i);
        if (!colour)
            continue;
        const GRGBColor rgb = colour->rgb();
        if (colorOutput_) {
            data[i * 3] = rgb.red();
            data[i * 3 + 1] = rgb.green();
            data[i * 3 + 2] = rgb.blue();
        } else {
            // Grey is a weighted sum in whole numbers: pure red gives 30 * 255 / 100 = 76, and
            // white gives 255 because the weights add up to 100.
            data[i] = static_cast<std::uint8_t>((11 * rgb.blue() + 59 * rgb.green() + 30 * rgb.red()) / 100);
        }
    }
    xlSetColorSpacePalette(stream_, colorOutput_ ? 2 : 1, 2, data.data(),
                           rwbytes::clampTo<std::uint32_t>(data.size()));
    return 1;
}
