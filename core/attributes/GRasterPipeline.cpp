#include "GRasterPipeline.h"

#include "GBitmapSourceStage.h"
#include "GClip.h"
#include "GClipStage.h"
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

GRasterPipeline::GRasterPipeline(GRasterPipelineDescription d)
{
    const std::int32_t mode = d.conversionMode;
    const std::int32_t policy = d.scalingPolicy;
    std::uint32_t bpp = d.bitmap.bitsPerPixel();
    if (mode == 0 || mode == 1 || mode == 4)
        bpp = std::min<std::uint32_t>(bpp, 8);

    auto* source = new GBitmapSourceStage(mode, d.sourceRectangle, d.bitmap);

    GRect ownDestination = d.sourceRectangle;
    GRect* destination = d.destinationRectangle ? d.destinationRectangle : &ownDestination;
    GRect clipped = *destination;
    GRect box;
    if (d.clip && d.clip->bounds(box))
        destination->intersection(box, clipped);

    // 64-bit areas: the products of two 16-bit sizes times 100 do not fit 32 bits.
    const std::int64_t sourceWidth = d.sourceRectangle.width();
    const std::int64_t sourceHeight = d.sourceRectangle.height();
    const std::int64_t sourceArea = sourceWidth * sourceHeight;
    const std::int64_t destinationArea = static_cast<std::int64_t>(clipped.width()) * clipped.height();

    bool scale = false;
    bool dither = false;
    switch (policy) {
    case 0:
        scale = sourceArea > destinationArea || d.forceScaling == 1;
        break;
    case 1:
        scale = true;
        dither = true;
        break;
    case 2:
        scale = static_cast<std::int64_t>(bpp) * sourceArea > destinationArea;
        dither = scale;
        break;
    default:
        break;
    }

    GRasterStage* scaler = nullptr;
    GRasterStage* clipper = nullptr;
    GRasterStage* ditherer = nullptr;
    if (scale) {
        const bool sameSize = destination->width() == sourceWidth && destination->height() == sourceHeight;
        if (sameSize && (policy != 0 || !d.clip))
            scaler = new GPassThroughStage(*destination);
        else
            scaler = new GScalingStage(*destination);
        if (d.clip) {
            clipper = new GClipStage(d.clip);
            *destination = clipped;
        }
        if (dither)
            ditherer = new GDitherStage(*destination, d.ditherMatrix);
    }

    GRasterStage* last = source;
    last = attach(last, scaler);
    last = attach(last, clipper);
    last = attach(last, ditherer);
    last = attach(last, d.finalStage);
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
