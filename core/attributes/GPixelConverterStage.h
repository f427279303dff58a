#pragma once
// Abstract base of the stages that rebuild each row pixel by pixel into
// another form (the dither stage, the palette expander). It keeps the left
// and top of the rectangle given to its constructor, which the converters
// use to place their patterns.

#include "GRasterStage.h"

#include <cstdint>

class GPixelConverterStage : public GRasterStage {
public:
    explicit GPixelConverterStage(const GRect& rect) noexcept : left_(rect.left()), top_(rect.top()) {}

    std::int16_t left() const noexcept { return left_; }
    std::int16_t top() const noexcept { return top_; }

protected:
    std::int16_t left_;
    std::int16_t top_;
};
