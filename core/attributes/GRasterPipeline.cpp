#include "GRasterPipeline.h"

#include "GAreaScalingStage.h"
#include "GBitHalvingStage.h"
#include "GBitmapSourceStage.h"
#include "GClip.h"
#include "GClipStage.h"
#include "GDitherMatrix.h"
#include "GDitherStage.h"
#include "GPassThroughStage.h"
#include "GScalingStage.h"

#include <algorithm>

GRasterStage* GRasterPipeline::attach(GRasterStage* last, GRasterStage* stage)
{
    if (!stage)
        return last;
    stage->setSource(last);
    if (!stage->begin()) {
        delete stage;
        return last;
    }
    return stage;
}

namespace {

// The part of `destination` that `visible`, a part of `source`, covers when
// `source` is stretched over `destination`. Both edges of an axis map the
// same way, so parts of one source tile their destination.
GRect mapPart(const GRect& source, const GRect& visible, const GRect& destination)
{
    const auto edge = [](std::int32_t s0, std::int32_t sw, std::int32_t d0, std::int32_t dw, std::int32_t v) {
        return static_cast<std::int16_t>(d0 + (static_cast<std::int64_t>(v - s0) * dw) / sw);
    };
    const std::int32_t sw = source.width(), sh = source.height();
    const std::int32_t dw = destination.width(), dh = destination.height();
    return GRect(edge(source.left(), sw, destination.left(), dw, visible.left()),
                 edge(source.top(), sh, destination.top(), dh, visible.top()),
                 edge(source.left(), sw, destination.left(), dw, visible.right()),
                 edge(source.top(), sh, destination.top(), dh, visible.bottom()));
}

// What the averaging stage delivers for rows of a conversion mode.
GAreaScalingStage::Delivery delivery(GRasterConversion mode)
{
    switch (mode) {
    case GRasterConversion::redGreenBlue:
        return GAreaScalingStage::Delivery::redGreenBlue;
    case GRasterConversion::blueGreenRed:
        return GAreaScalingStage::Delivery::blueGreenRed;
    default:
        return GAreaScalingStage::Delivery::grey;
    }
}

} // namespace

GRasterPipeline::GRasterPipeline(GRasterPipelineDescription d)
{
    const GRasterConversion mode = d.conversionMode;
    const GScalingPolicy policy = d.scalingPolicy;
    std::uint32_t bpp = d.bitmap.bitsPerPixel();
    if (mode == GRasterConversion::grey || mode == GRasterConversion::invertedGrey ||
        mode == GRasterConversion::inverted)
        bpp = std::min<std::uint32_t>(bpp, 8);

    GRect ownDestination = d.sourceRectangle;
    GRect* destination = d.destinationRectangle ? d.destinationRectangle : &ownDestination;

    // Only the part of the source inside the bitmap is drawn, on the part of
    // the destination it would have covered.
    GRect source = d.sourceRectangle;
    const GRect b = d.bitmap.bounds();
    const GRect inside(0, 0, std::max<std::int16_t>(b.width(), 0), std::max<std::int16_t>(b.height(), 0));
    if (source.width() > 0 && source.height() > 0 && destination->width() > 0 && destination->height() > 0) {
        GRect visible;
        inside.intersection(source, visible);
        if (visible != source) {
            *destination = visible.isEmpty() ? GRect() : mapPart(source, visible, *destination);
            source = visible;
        }
    }

    // Only a clip that keeps the inside of its box narrows the destination;
    // any other clip is left to the device, over the whole destination.
    GRect clipped = *destination;
    GRect box;
    const bool cuts = d.clip && d.clip->region() == 0 && d.clip->bounds(box);
    if (cuts)
        destination->intersection(box, clipped);

    // 64-bit areas: the products of two 16-bit sizes times 100 do not fit 32 bits.
    const std::int64_t sourceWidth = source.width();
    const std::int64_t sourceHeight = source.height();
    const std::int64_t sourceArea = sourceWidth * sourceHeight;
    const std::int64_t destinationArea = static_cast<std::int64_t>(clipped.width()) * clipped.height();

    bool scale = false;
    bool dither = false;
    switch (policy) {
    case GScalingPolicy::whenShrinking:
        scale = sourceArea > destinationArea || d.forceScaling == GForceScaling::yes;
        break;
    case GScalingPolicy::alwaysDithered:
        scale = true;
        dither = true;
        break;
    case GScalingPolicy::ditheredWhenShrinking:
        scale = static_cast<std::int64_t>(bpp) * sourceArea > destinationArea;
        dither = scale;
        break;
    default:
        break;
    }

    // A kept box that misses the image leaves nothing to draw.
    if (scale && d.clip && clipped.isEmpty())
        source = GRect();
    GRasterStage* const first = new GBitmapSourceStage(static_cast<std::int32_t>(mode), source, d.bitmap);
    GRasterStage* scaler = nullptr;
    GRasterStage* clipper = nullptr;
    GRasterStage* ditherer = nullptr;
    bool averaging = false;
    bool bits = false;
    const GRect scaledTo = *destination;
    if (scale) {
        const bool sameSize = destination->width() == sourceWidth && destination->height() == sourceHeight;
        const bool shrinks = destination->width() < sourceWidth || destination->height() < sourceHeight;
        // Picking one pixel of several loses the picture's tone (a fine
        // checkerboard prints solid): shrinking averages. Undithered 1-bit
        // rows are averaged as shares of set bits and diffused back into
        // bits of their own palette, which also keeps a transparent image
        // 1-bit; inverted bytes of deeper indices are no colours to average.
        const bool matrix = d.ditherMatrix && d.ditherMatrix->width() > 0 && d.ditherMatrix->height() > 0;
        bits = !dither && bpp == 1;
        averaging = shrinks && (dither ? matrix : bits || mode != GRasterConversion::inverted);
        // Averaged and diffused bits of exactly half the size, with no clip
        // stage between the two, take one stage that does both.
        const bool halves = averaging && bits && sourceWidth == 2 * std::int64_t{destination->width()} &&
                            sourceHeight == 2 * std::int64_t{destination->height()} &&
                            (!cuts || clipped == *destination);
        if (sameSize && (policy != GScalingPolicy::whenShrinking || !d.clip))
            scaler = new GPassThroughStage(*destination);
        else if (halves)
            scaler = new GBitHalvingStage(*destination, first->palette());
        else if (averaging)
            scaler = new GAreaScalingStage(*destination, bits ? GAreaScalingStage::Delivery::bits : delivery(mode));
        else
            scaler = new GScalingStage(*destination);
        if (d.clip) {
            clipper = new GClipStage(d.clip);
            *destination = clipped;
        }
        if (halves)
            ditherer = nullptr;
        else if (averaging && bits)
            ditherer = GDitherStage::newDiffusingBits(*destination, first->palette());
        else if (dither && averaging && bpp == 1)
            ditherer = GDitherStage::newDiffusing(*destination);
        else if (dither)
            ditherer = new GDitherStage(*destination, d.ditherMatrix);
    }

    GRasterStage* last = attach(first, scaler);
    // A depth the averaging cannot read still scales, by picking.
    if (last == first && averaging) {
        last = attach(first, new GScalingStage(scaledTo));
        if (bits) {
            delete ditherer; // picked bits are bits already
            ditherer = nullptr;
        }
    }
    last = attach(last, clipper);
    last = attach(last, ditherer);
    last = attach(last, d.finalStage.release());
    source_ = last;
    ready_ = 1;
    d.bitmap.release();
}

GRasterPipeline::GRasterPipeline(GRasterStage* source, GRasterStage* stage1, GRasterStage* stage2,
                                 GRasterStage* stage3, GRasterStage* stage4, GRasterStage* finalStage)
{
    GRasterStage* last = source;
    for (GRasterStage* stage : {stage1, stage2, stage3, stage4, finalStage})
        last = attach(last, stage);
    source_ = last;
    ready_ = 1;
}

GRasterPipeline::~GRasterPipeline()
{
    GRasterStage* stage = source_;
    while (stage) {
        GRasterStage* before = stage->source();
        delete stage;
        stage = before;
    }
}

std::int32_t GRasterPipeline::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                      std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!source_) {
        byteCount = 0;
        return 0;
    }
    return source_->readRow(row, rowNumber, byteCount, repeatCount, coveredRows);
}
