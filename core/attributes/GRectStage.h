#pragma once
// Base of the stages that report a rectangle of their own as their bounds
// (the pass-through stage and the scaling stage).

#include "GRasterStage.h"

class GRectStage : public GRasterStage {
public:
    explicit GRectStage(const GRect& rect) noexcept : rect_(rect) {}

    /// The rectangle given to the constructor.
    GRect bounds() const override;

protected:
    GRect rect_;
};
