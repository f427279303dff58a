#pragma once
// A stage that hands its source's rows on unchanged and reports its own
// rectangle; the pipeline uses it where the destination equals the source
// size.

#include "GRectStage.h"

class GPassThroughStage : public GRectStage {
public:
    explicit GPassThroughStage(const GRect& rect) noexcept : GRectStage(rect) {}

    /// The source's row, with the same five arguments and the source's
    /// status; without a source, no row (byte count 0) and status 0.
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override;
    /// Passed on to the source, so that a stage behind this one (a clip)
    /// can skip rows above its top.
    void skipRows(std::uint16_t count) override;
};
