#pragma once
// What a back-end hands to GRasterPipeline to print an image or pattern:
// which part of which bitmap goes to which rectangle of the page, under
// which clip, in which colour form and through which final encoder.

#include "GBitmap.h"
#include "GRect.h"

#include <cstdint>

class GClip;
class GDitherMatrix;
class GRasterStage;

struct GRasterPipelineDescription {
    /// Part of the bitmap to print, in bitmap rows and columns.
    GRect sourceRectangle;
    /// Size and place on the device. Out: when the source rectangle runs
    /// past the bitmap, the part of it that the bitmap's part covers (empty
    /// when none); then, when a clip stage is made for a clip that keeps the
    /// inside of its box, its intersection with that box. Other clips leave
    /// it whole. Null is taken as the source rectangle (no scaling).
    GRect* destinationRectangle = nullptr;
    /// Clip in force, or null; not owned.
    const GClip* clip = nullptr;
    GBitmap bitmap;
    /// 0 grey, 1 inverted grey, 2 blue-green-red, 3 red-green-blue, 4 inverted.
    std::int32_t conversionMode = 0;
    /// 0 scale when shrinking, 1 always scale and dither, 2 scale and dither
    /// when the data would shrink; any other value builds no scaling, clip
    /// or dither stage.
    std::int32_t scalingPolicy = 0;
    /// Used by policies 1 and 2; not owned. Null leaves the image undithered.
    const GDitherMatrix* ditherMatrix = nullptr;
    /// Last stage; ownership passes to the pipeline.
    GRasterStage* finalStage = nullptr;
    /// 1 makes policy 0 scale in every case.
    std::int32_t forceScaling = 0;
};
