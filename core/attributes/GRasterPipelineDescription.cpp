/*
 * Fills a pipeline description from a back-end's choice of output form, leaving the default
 * policy, scaling only to shrink, for colour and for undithered grey.
 */
#include "GRasterPipelineDescription.h"

GRasterPipelineDescription GRasterPipelineDescription::forDevice(const GBitmap& bitmap, const GRect& source,
                                                                 GRect& destination, const GClip* clip,
                                                                 std::unique_ptr<GRasterStage> finalStage,
                                                                 Output output, Dithering dithering,
                                                                 const GDitherMatrix* matrix)
{
    GRasterPipelineDescription d;
    d.sourceRectangle = source;
    // Kept as a pointer, so the caller's rectangle must outlive the description's use and receives
    // the updated placement.
    d.destinationRectangle = &destination;
    d.clip = clip;
    d.bitmap = bitmap;
    d.finalStage = std::move(finalStage);
    // Colour takes precedence: the dithering choice and matrix are then ignored.
    if (output == Output::colour) {
        d.conversionMode = GRasterConversion::redGreenBlue;
    } else if (dithering == Dithering::whenShrinking) {
        d.scalingPolicy = GScalingPolicy::ditheredWhenShrinking;
        d.ditherMatrix = matrix;
    }
    return d;
}
