// Raster output of the PCL 5e back-end: images and user-defined patterns
// through the raster pipeline, their palettes and render values, and the
// cutting of rows into transfers.

#include "GPcl5e.h"

#include "GAdaptiveStage.h"
#include "GBitmap.h"
#include "GClip.h"
#include "GColor.h"
#include "GDitherMatrix.h"
#include "GLzwBitmap.h"
#include "GPackBitsStage.h"
#include "GPcl5eImageMemo.h"
#include "GPcl5ePatternTable.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GRasterPaint.h"
#include "GRasterPipeline.h"
#include "GRasterRowReader.h"
#include "GUncompressedStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An LZW-packed bitmap made plain by the shared rule; the packed bitmap
// itself when its packing does not hold. Printers of this language have
// always been sent the expanded rows under the packed bitmap's own row
// alignment and bands, so the plain bits are taken over under those.
GBitmap expandedBitmap(const GBitmap& bitmap)
{
    if (!bitmap.isCompressed())
        return bitmap;
    const GBitmap plain = expandedLzwBitmap(bitmap);
    const GBitmapImp* imp = bitmap.imp();
    if (plain.isNull())
        return bitmap;
    if (imp->rowAlignment() == 4 && !imp->isBanded())
        return plain;
    auto bits = std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[plain.bitsSize()]);
    if (!bits)
        return bitmap;
    std::copy_n(plain.bits(), plain.bitsSize(), bits.get());
    return plainBitmapLike(*imp, std::move(bits), plain.bitsSize(), imp->rowAlignment(), true);
}

// A 1-bit image without a palette carries the platform's convention, 0
// black and 1 white, as the other languages print it; left to the pipeline
// it would be read as printer bits (1 black). The view shares the bits.
GBitmap withPlatformPalette(const GBitmap& bitmap)
{
    GBitmapImp* imp = bitmap.imp();
    if (!imp || imp->palette() || imp->storedBitsPerPixel() != 1 || imp->planes() > 1 || imp->compression() != 0)
        return bitmap;
    RWTPtrOrderedVector<GColor> colours;
    colours.append(new GRGBColor(0, 0, 0, 0));
    colours.append(new GRGBColor(255, 255, 255, 0));
    auto* palette = new GPaletteTable(colours);
    colours.clearAndDestroy();
    GBitmapDescription d;
    d.ownsBits = 0;
    d.bits = imp->bits();
    d.byteSize = imp->bitsSize();
    d.rowAlignment = imp->rowAlignment();
    d.bounds = imp->bounds();
    d.bitsPerPixel = imp->storedBitsPerPixel();
    d.planes = imp->planes();
    d.channelOrder = imp->channelOrder();
    d.compression = 0;
    d.palette = palette;
    d.bottomUp = imp->isBottomUp();
    d.bandStep = imp->bandStep();
    d.rowsPerBand = imp->rowsPerBand();
    d.bandExtra = imp->bandExtra();
    return GBitmap(d);
}

// Whether a raster operation (of source, destination and the brush's
// pattern, white 1) leaves the destination where the source is white and
// not where it is black, whatever the pattern.
bool keepsDestinationUnderWhite(std::int32_t operation)
{
    const auto result = [operation](int p, int s, int d) { return (operation >> (p * 4 + s * 2 + d)) & 1; };
    for (int p = 0; p < 2; ++p)
        if (result(p, 1, 0) != 0 || result(p, 1, 1) != 1 || (result(p, 0, 0) == 0 && result(p, 0, 1) == 1))
            return false;
    return true;
}

std::array<std::uint8_t, 3> paletteColour(const GPaletteTable* palette, int index)
{
    if (!palette || index < 0 || index >= palette->entries())
        return {0, 0, 0};
    const GColor* c = palette->at(static_cast<std::size_t>(index));
    if (!c)
        return {0, 0, 0};
    const GRGBColor rgb = c->rgb();
    return {rgb.red(), rgb.green(), rgb.blue()};
}

} // namespace

const GDitherMatrix* GPcl5e::ditherMatrix() const noexcept
{
    return dynamic_cast<const GDitherMatrix*>(ditherMatrix_.get());
}

// ---- Palettes -------------------------------------------------------------------

std::int32_t GPcl5e::setRasterColours(const GPaletteTable* palette, std::int32_t bitsPerPixel,
                                      std::int32_t pattern)
{
    std::unique_ptr<GPaletteTable> ramp;
    if (bitsPerPixel == 8 && !palette) {
        RWTPtrOrderedVector<GColor> colours;
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            colours.append(new GRGBColor(v, v, v, 0));
        }
        ramp = std::make_unique<GPaletteTable>(colours);
        colours.clearAndDestroy();
        palette = ramp.get();
    }
    const bool colourOrGrey = colorMode_ == 0 || colorMode_ == 1;
    if (palette && (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
        if (colourOrGrey) {
            enterPclMode(0, 0);
            const std::int32_t base = pattern ? 7 : 4;
            setRasterPalette(bitsPerPixel,
                             base + (bitsPerPixel == 1   ? 0
                                     : bitsPerPixel == 4 ? 1
                                                         : 2),
                             palette);
        }
        return 1;
    }
    if (colourOrGrey) {
        enterPclMode(0, 0);
        setRenderMode(pattern ? 2 : 3);
    }
    return 0;
}

void GPcl5e::setRasterPalette(std::int32_t bitsPerPixel, std::int32_t renderValue,
                              const GPaletteTable* palette)
{
    if (renderValue != renderMode_)
        setRenderMode(renderValue);
    const std::int32_t count = 1 << std::clamp(bitsPerPixel, 0, 8);
    std::vector<std::array<std::uint8_t, 3>> colours(static_cast<std::size_t>(count));
    for (std::int32_t j = 0; j < count; ++j) {
        auto c = paletteColour(palette, j);
        if (colorMode_ == 0) {
            const std::uint8_t g = greyLevel(c[0], c[1], c[2]);
            c = {g, g, g};
        }
        colours[static_cast<std::size_t>(j)] = c;
    }
    if (colours == keptPalette_ && paletteRenderMode_ == renderMode_)
        return;
    paletteRenderMode_ = renderMode_;
    enterPclMode(0, 0);
    keptPalette_ = colours;
    for (std::int32_t j = 0; j < count; ++j) {
        const auto& c = colours[static_cast<std::size_t>(j)];
        send(Tpl::paletteEntry, {c[0], c[1], c[2], j});
    }
}

// ---- Patterns -------------------------------------------------------------------

std::int32_t GPcl5e::patternSide(GRasterPaint* paint, GBitmap& bitmap, std::int32_t* resolution)
{
    if (resolution)
        *resolution = xResolution_;
    if (!paint)
        return 0;
    bitmap = paint->bitmap();
    const GRect bounds = bitmap.bounds();
    if (bitmap.isNull() || bounds.width() <= 0 || bounds.height() <= 0)
        return 0;
    const bool blackAndWhite = colorMode_ == 2 || GPcl5ePatternTable::blackAndWhiteTile(bitmap);
    // Enlarged, a tile pixel is 1/150 inch, as on the other printers. The
    // printer reads a colour definition at 300 dpi whatever its own
    // resolution (so dividing the resolution by 300 printed a tile half
    // its size at 300 dpi); a black-and-white one names its resolution.
    std::int32_t factor = 1;
    if (paint->firstFlag() || (key277Flag_ && paint->combinedFlags() == 0))
        factor = static_cast<std::uint8_t>(blackAndWhite ? yResolution_ / 150 : 300 / 150);
    if (colorMode_ == 1 && bitmap.bitsPerPixel() > 7) {
        const GBitmap reduced = bitmap.reduceColors();
        if (!reduced.isNull())
            bitmap = reduced;
    }
    // Below 150 (300) dpi the factor would be 0; above the published byte
    // count of one definition the pattern is enlarged less.
    factor = std::max(factor, 1);
    const std::int32_t bits =
        blackAndWhite ? 1 : std::min<std::int32_t>(bitmap.bitsPerPixel(), colorMode_ == 0 ? 8 : 24);
    // The other printers draw the tile in the page's own units, so a page
    // shrunk into a cell (or enlarged) shrinks its tile with it; here the
    // definition is in printer pixels and takes that scale itself.
    const float pageScale =
        std::isfinite(scaleX_) && scaleX_ >= 1.0f / 64 && scaleX_ <= 64.0f ? scaleX_ : 1.0f;
    const auto sideFor = [&](std::int32_t f) {
        const std::int64_t unscaled = std::min<std::int64_t>(std::int64_t{f} * bounds.height(),
                                                             std::int64_t{f} * bounds.width());
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::llround(static_cast<double>(unscaled) * pageScale), 1, 32767));
    };
    // The definition's header: 12 bytes in format 20 (black and white), else 8.
    const std::int64_t header = blackAndWhite ? 12 : 8;
    const auto patternBytes = [&](std::int64_t side) { return header + (side * bits + 7) / 8 * side; };
    // Black and white names the definition's resolution: a pattern too large
    // enlarged goes out less enlarged at a lower resolution, the same size
    // on paper.
    if (blackAndWhite && factor > 1 && patternBytes(sideFor(factor)) > transferLimit)
        for (std::int32_t g = factor - 1; g >= 1; --g) {
            if (factor % g != 0 || xResolution_ * g % factor != 0 || patternBytes(sideFor(g)) > transferLimit)
                continue;
            if (resolution)
                *resolution = xResolution_ * g / factor;
            return sideFor(g);
        }
    while (factor > 1 && patternBytes(sideFor(factor)) > transferLimit)
        --factor;
    const std::int32_t side = sideFor(factor);
    // Not enlarged it still exceeds one definition: the printer cannot take it.
    return patternBytes(side) > transferLimit ? -1 : side;
}

std::int32_t GPcl5e::downloadPattern(GRasterPaint* paint, std::int16_t patternId, std::uint8_t& renderValue)
{
    GBitmap bitmap;
    std::int32_t resolution = 0;
    const std::int32_t side = patternSide(paint, bitmap, &resolution);
    if (side <= 0)
        return 0;
    const GRect square(0, 0, static_cast<std::int16_t>(side), static_cast<std::int16_t>(side));
    patternResolution_ = resolution;
    const GRasterSent sent = writeRaster(bitmap, nullptr, bitmap.bounds(), square, 1, patternId, 0);
    patternResolution_ = 0;
    if (sent != GRasterSent::written)
        return 0;
    renderValue = renderMode_;
    return 1;
}

// ---- Images and patterns ----------------------------------------------------------

GRasterSent GPcl5e::writeRaster(const GBitmap& bitmap, const GClip* clip, const GRect& source,
                                const GRect& destination, std::int32_t pattern, std::int16_t patternId,
                                std::int32_t preScaled)
{
    if (destination.width() <= 0 || destination.height() <= 0)
        return GRasterSent::skipped;
    // An image made as the last one was (a figure on every page) sends
    // that one's rows again.
    GPcl5eImageMemo* keep = nullptr;
    if (!pattern && options_.rememberImages) {
        const GPcl5eImageMemo::Making how =
            GPcl5eImageMemo::making(clip, source, destination, colorMode_, preScaled, ditherMatrix_);
        if (!imageMemo_)
            imageMemo_ = std::make_unique<GPcl5eImageMemo>();
        if (imageMemo_->holds(bitmap, how))
            return sendRememberedImage(destination);
        if (imageMemo_->begin(bitmap, how))
            keep = imageMemo_.get();
    }
    const GBitmap plain = expandedBitmap(bitmap);
    const GBitmap expanded = pattern ? plain : withPlatformPalette(plain);
    const std::int32_t strips =
        writeRasterRows(expanded, clip, source, destination, pattern, patternId, preScaled, keep);
    // Only an image sent whole in one piece is sent again.
    if (keep && strips == 1)
        keep->finish();
    else if (keep)
        keep->clear();
    if (strips <= 1)
        return strips == 1 ? GRasterSent::written : GRasterSent::skipped;
    // Rows too wide for one transfer go out as side-by-side images of
    // narrower rows, each mapping its share of the source onto its share of
    // the destination.
    const std::int32_t sl = source.left(), sw = source.width();
    const std::int32_t dl = destination.left(), dw = destination.width();
    GRasterSent sent = GRasterSent::written;
    for (std::int32_t k = 0; k < strips; ++k) {
        const std::int32_t s0 = sl + sw * k / strips;
        const std::int32_t s1 = std::max(s0 + 1, sl + sw * (k + 1) / strips);
        const std::int32_t d0 = dl + dw * k / strips, d1 = dl + dw * (k + 1) / strips;
        if (d1 <= d0)
            continue;
        if (writeRaster(expanded, clip,
                        GRect(static_cast<std::int16_t>(s0), source.top(), static_cast<std::int16_t>(s1),
                              source.bottom()),
                        GRect(static_cast<std::int16_t>(d0), destination.top(),
                              static_cast<std::int16_t>(d1), destination.bottom()),
                        pattern, patternId, preScaled) != GRasterSent::written)
            sent = GRasterSent::skipped;
    }
    return sent;
}

std::int32_t GPcl5e::writeRasterRows(const GBitmap& bitmap, const GClip* clip, const GRect& source,
                                     const GRect& destination, std::int32_t pattern, std::int16_t patternId,
                                     std::int32_t preScaled, GPcl5eImageMemo* keep)
{
    const bool blackAndWhite = colorMode_ == 2;
    GAdaptiveStage* adaptive = nullptr;
    GRect placed = destination;
    GRasterPipelineDescription description =
        rasterDescription(bitmap, clip, source, placed, pattern, preScaled, adaptive);
    const bool deviceSize = description.forceScaling == GForceScaling::yes;
    GRasterPipeline pipeline(std::move(description));
    if (pipeline.source() != adaptive)
        adaptive = nullptr; // left out of the chain, and deleted
    const std::int32_t d = pipeline.bitsPerPixel();
    const GRect bounds = pipeline.bounds();
    const std::int32_t W = bounds.width(), H = bounds.height();
    if (W <= 0 || H <= 0)
        return 0;
    const std::uint32_t rowCapacity = std::max<std::uint32_t>(pipeline.maxRowBytes(), 1);
    // One row of method 5 must fit one transfer.
    if (adaptive && rowCapacity > static_cast<std::uint32_t>(transferLimit) && W > 1)
        return std::min<std::int32_t>(W, static_cast<std::int32_t>(rowCapacity / 30000 + 1));
    // Rows are compressed as they are read; a transfer carries as many as
    // stay below the block limit, and always at least one. Method 2 puts
    // each row's transfer command before it.
    const std::int32_t method = pattern ? 0 : blackAndWhite ? 2 : 5;
    GRasterRowReader::Options blocks;
    blocks.blockLimit = pattern ? 0u : static_cast<std::uint32_t>(rasterBlockLimit);
    blocks.prefixRoom = method == 2 ? rowPrefixRoom : 0u;
    GRasterRowReader rows(pipeline, static_cast<std::uint32_t>(H), blocks);
    if (!rows.isReady()) {
        sink_.keep(GChannelSink::outOfMemory);
        return 0;
    }

    const bool blackAndWhiteDefinition = pattern && (blackAndWhite || GPcl5ePatternTable::blackAndWhiteTile(bitmap));
    if ((colorMode_ == 0 || colorMode_ == 1) && !blackAndWhiteDefinition)
        setRasterColours(pipeline.palette(), d, pattern);
    const bool transparentSource = !pattern && keepsDestinationUnderWhite(logicalOperation_);
    if (pattern)
        startRasterPattern(patternId, W, H, d, blackAndWhiteDefinition);
    else
        startRasterImage(placed, destination, W, H, deviceSize, transparentSource);

    if (pattern) {
        while (rows.next())
            writeBytes(rows.row().data(), rwbytes::clampTo<std::int32_t>(rows.row().size()));
        return 1;
    }
    if (keep && !keep->setLayout(d, pipeline.palette(), placed, W, H, deviceSize, method))
        keep = nullptr;
    GRasterRowReader::Prefix prefix;
    if (method == 2)
        prefix = [this](std::uint32_t rowBytes, std::uint8_t* out) {
            interpreter_.variables[0] = static_cast<std::int32_t>(rowBytes);
            interpreter_.templateText = tplText(Tpl::rasterTransfer);
            return static_cast<std::uint32_t>(tplRunToBuffer(&interpreter_, out, rowPrefixRoom));
        };
    for (GRasterRowReader::Block block = rows.nextBlock(prefix); block.rows != 0; block = rows.nextBlock(prefix)) {
        if (method == 5) {
            send(Tpl::rasterTransfer, {rwbytes::clampTo<std::int32_t>(block.bytes.size())});
            // Each transfer starts from a blank seed row.
            adaptive->resetSeedRow();
        }
        writeBytes(block.bytes.data(), rwbytes::clampTo<std::int32_t>(block.bytes.size()));
        if (keep && !keep->add(block.bytes.data(), block.bytes.size()))
            keep = nullptr;
    }
    if (!blackAndWhite)
        send(Tpl::rasterEnd);
    if (transparentSource)
        applySourceTransparency(sourceTransparent_);
    return 1;
}

GRasterSent GPcl5e::sendRememberedImage(const GRect& destination)
{
    // The same commands around the same rows as writeRasterRows sends.
    const GPcl5eImageMemo::Layout& layout = imageMemo_->layout();
    if (colorMode_ == 0 || colorMode_ == 1)
        setRasterColours(layout.palette.get(), layout.bitsPerPixel, 0);
    const bool transparentSource = keepsDestinationUnderWhite(logicalOperation_);
    startRasterImage(layout.placed, destination, layout.width, layout.height, layout.deviceSize,
                     transparentSource);
    for (const GPcl5eImageMemo::Block& block : imageMemo_->blocks()) {
        if (layout.method == 5)
            send(Tpl::rasterTransfer, {rwbytes::clampTo<std::int32_t>(block.length)});
        writeBytes(imageMemo_->bytes() + block.offset, rwbytes::clampTo<std::int32_t>(block.length));
    }
    if (colorMode_ != 2)
        send(Tpl::rasterEnd);
    if (transparentSource)
        applySourceTransparency(sourceTransparent_);
    return GRasterSent::written;
}

GRasterPipelineDescription GPcl5e::rasterDescription(const GBitmap& bitmap, const GClip* clip, const GRect& source,
                                                     GRect& placed, std::int32_t pattern, std::int32_t preScaled,
                                                     GAdaptiveStage*& adaptive) const
{
    GRasterPipelineDescription description;
    description.sourceRectangle = source;
    description.destinationRectangle = &placed;
    description.clip = clip;
    description.bitmap = bitmap;
    description.ditherMatrix = ditherMatrix();
    const std::int32_t b = bitmap.bitsPerPixel();
    bool force = pattern != 0;
    if (colorMode_ == 1 && !(pattern && GPcl5ePatternTable::blackAndWhiteTile(bitmap))) {
        description.conversionMode = GRasterConversion::redGreenBlue;
    } else if (colorMode_ == 2 || (pattern && GPcl5ePatternTable::blackAndWhiteTile(bitmap))) {
        // Black and white: the printer's bits, 1 for black; a pre-scaled
        // 1- or 4-bit image is only scaled, anything else dithered.
        description.conversionMode = preScaled ? GRasterConversion::inverted : GRasterConversion::invertedGrey;
        description.scalingPolicy = (b == 1 || b == 4) && preScaled ? GScalingPolicy::whenShrinking
                                                                    : GScalingPolicy::alwaysDithered;
        force = true;
    }
    // Under a clip that cuts into the image, the rows go out at device size.
    GRect box;
    if (clip && (clip->region() == 1 ||
                 (clip->bounds(box) && (box.left() > placed.left() || box.top() > placed.top() ||
                                        box.right() < placed.right() || box.bottom() < placed.bottom()))))
        force = true;
    description.forceScaling = force ? GForceScaling::yes : GForceScaling::no;
    if (pattern) {
        description.finalStage = std::make_unique<GUncompressedStage>(1, GRasterEncoderStage::Invert::No);
    } else if (colorMode_ == 2) {
        description.finalStage = std::make_unique<GPackBitsStage>(1, GRasterEncoderStage::Invert::No);
    } else {
        auto stage = std::make_unique<GAdaptiveStage>(1, GRasterEncoderStage::Invert::No);
        adaptive = stage.get();
        description.finalStage = std::move(stage);
    }
    return description;
}

void GPcl5e::startRasterPattern(std::int16_t patternId, std::int32_t width, std::int32_t height,
                                std::int32_t bitsPerPixel, bool blackAndWhite)
{
    enterPclMode(0, 0);
    if (blackAndWhite)
        send(Tpl::patternDefineMono,
             {patternId, width, height, patternResolution_ > 0 ? patternResolution_ : xResolution_});
    else
        send(Tpl::patternDefineColour, {patternId, width, height, 0, bitsPerPixel});
}

void GPcl5e::startRasterImage(const GRect& placed, const GRect& destination, std::int32_t width,
                              std::int32_t height, bool deviceSize, bool transparentSource)
{
    // An operation that keeps the destination under white source pixels
    // (source AND destination: an image's transparent form) is the
    // printer's transparent source mode: its 0 bits leave what lies under
    // them. Without the logical-operation capability it is the only way
    // the printer has to carry it.
    if (transparentSource)
        applySourceTransparency(1);
    // Images share the picture frame's anchor with the shapes.
    const std::int32_t top = pageMedium_ ? pageMedium_->printableOrigin().y() : 0;
    moveCursor(placed.left(), placed.top() + top, 1, 1);
    if (rasterPresentation_ != 0) {
        send(Tpl::rasterPresentation);
        rasterPresentation_ = 0;
    }
    if (colorMode_ == 2)
        send(Tpl::rasterStartPacked, {0, width});
    else if (deviceSize)
        send(Tpl::rasterStartDelta, {0, width, height});
    else
        send(Tpl::rasterStartScaled, {xResolution_, width, height, destination.width(), destination.height()});
}
