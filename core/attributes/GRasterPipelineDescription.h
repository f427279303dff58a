#pragma once
// What a back-end hands to GRasterPipeline to print an image or pattern:
// which part of which bitmap goes to which rectangle of the page, under
// which clip, in which colour form and through which final encoder.

#include "GBitmap.h"
#include "GRasterStage.h"
#include "GRect.h"

#include <cstdint>
#include <memory>

class GClip;
class GDitherMatrix;

/// The colour form of the rows the source stage delivers (its 32-bit mode).
enum class GRasterConversion : std::int32_t {
    grey = 0,         ///< grey levels, 8 bits at most
    invertedGrey = 1, ///< grey levels with 1 for black
    blueGreenRed = 2, ///< colour in stored order
    redGreenBlue = 3, ///< colour, red first
    inverted = 4      ///< the bits inverted, 8 bits at most
};

/// When the pipeline builds its scaling (and dither) step.
enum class GScalingPolicy : std::int32_t {
    whenShrinking = 0,         ///< only to shrink, unless forced; never dithered
    alwaysDithered = 1,        ///< always, then dithered
    ditheredWhenShrinking = 2, ///< when the data would shrink, then dithered
    none = 3                   ///< no scaling, clip or dither stage (so is any other value)
};

/// Whether the whenShrinking policy scales in every case.
enum class GForceScaling : std::int32_t { no = 0, yes = 1 };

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
    GRasterConversion conversionMode = GRasterConversion::grey;
    GScalingPolicy scalingPolicy = GScalingPolicy::whenShrinking;
    /// Used by the dithered policies; not owned. Null leaves the image undithered.
    const GDitherMatrix* ditherMatrix = nullptr;
    /// Last stage; the pipeline takes it.
    std::unique_ptr<GRasterStage> finalStage;
    GForceScaling forceScaling = GForceScaling::no;

    /// How a back-end's device takes images. `colour` prints red-green-blue
    /// rows, scaled only to shrink; grey output prints grey rows, dithered
    /// through `matrix` where the data would shrink when `dither` (the
    /// device's own levels are few), else scaled only to shrink.
    enum class Output : std::uint8_t { grey, colour };
    enum class Dithering : std::uint8_t { off, whenShrinking };
    /// `source` of `bitmap` on `destination` (updated as above) under
    /// `clip`, through `finalStage`, in the form `output` asks.
    static GRasterPipelineDescription forDevice(const GBitmap& bitmap, const GRect& source, GRect& destination,
                                                const GClip* clip, std::unique_ptr<GRasterStage> finalStage,
                                                Output output, Dithering dithering,
                                                const GDitherMatrix* matrix);
};
