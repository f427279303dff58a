#pragma once
// Builds, owns and reads a chain of raster stages: a bitmap source, then
// scaling (or a pass-through), clipping and dithering as the description's
// policy asks, then the final encoder. Stages whose begin() fails are
// deleted and left out, so the image goes through without that step.
// Reading the pipeline reads the last stage kept.

#include "GRasterPipelineDescription.h"
#include "GRasterStage.h"

#include <cstdint>

class GRasterPipeline : public GRasterStage {
public:
    /// Builds and begins the chain. The description's destination rectangle
    /// is overwritten with the place of what is drawn (see
    /// GRasterPipelineDescription); a kept clip box that misses the image
    /// leaves an empty destination and a chain that delivers no row.
    explicit GRasterPipeline(GRasterPipelineDescription description);
    /// Chains `source`, then each non-null stage in order, then `finalStage`;
    /// each after the source is begun and, when begin() fails, deleted and
    /// left out. Takes ownership of every stage given.
    GRasterPipeline(GRasterStage* source, GRasterStage* stage1, GRasterStage* stage2, GRasterStage* stage3,
                    GRasterStage* stage4, GRasterStage* finalStage);
    /// Deletes the chain from its last stage back to its first.
    ~GRasterPipeline() override;

    /// The last stage's row; without a chain, no row.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;

private:
    /// Attaches `stage` behind `last` and begins it; returns the new last
    /// stage (`last` again when the stage was dropped).
    static GRasterStage* attach(GRasterStage* last, GRasterStage* stage);
};
