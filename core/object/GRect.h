#pragma once
// A rectangle of page, raster and clip geometry in 16-bit device units,
// held as its top-left and bottom-right corners. Nothing assumes the edges
// are ordered until normalize() is called, so width and height may be
// negative. All arithmetic wraps modulo 65536. A plain value: not persistable.

#include "GPoint.h"

#include <cstdint>

class GRect {
public:
    /// All four edges 0.
    constexpr GRect() noexcept = default;
    constexpr GRect(const GPoint& topLeft, const GPoint& bottomRight) noexcept
        : topLeft_(topLeft), bottomRight_(bottomRight)
    {
    }
    constexpr GRect(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) noexcept
        : topLeft_(left, top), bottomRight_(right, bottom)
    {
    }
    constexpr GRect(const GRect&) noexcept = default;
    constexpr GRect& operator=(const GRect&) noexcept = default;

    /// True when both corners are equal.
    constexpr bool operator==(const GRect& other) const noexcept
    {
        return this == &other || (topLeft_ == other.topLeft_ && bottomRight_ == other.bottomRight_);
    }
    constexpr bool operator!=(const GRect& other) const noexcept { return !(*this == other); }

    constexpr std::int16_t left() const noexcept { return topLeft_.x(); }
    constexpr std::int16_t top() const noexcept { return topLeft_.y(); }
    constexpr std::int16_t right() const noexcept { return bottomRight_.x(); }
    constexpr std::int16_t bottom() const noexcept { return bottomRight_.y(); }
    void setLeft(std::int16_t left) noexcept { topLeft_.setX(left); }
    void setTop(std::int16_t top) noexcept { topLeft_.setY(top); }
    void setRight(std::int16_t right) noexcept { bottomRight_.setX(right); }
    void setBottom(std::int16_t bottom) noexcept { bottomRight_.setY(bottom); }
    void setTopLeft(const GPoint& p) noexcept { topLeft_ = p; }
    void setBottomRight(const GPoint& p) noexcept { bottomRight_ = p; }
    /// The corners themselves; writing through the references moves the edges.
    GPoint& topLeft() noexcept { return topLeft_; }
    const GPoint& topLeft() const noexcept { return topLeft_; }
    GPoint& bottomRight() noexcept { return bottomRight_; }
    const GPoint& bottomRight() const noexcept { return bottomRight_; }

    /// right - left, wrapped to 16 bits; negative when the edges are reversed.
    std::int16_t width() const noexcept;
    /// bottom - top, wrapped to 16 bits; negative when the edges are reversed.
    std::int16_t height() const noexcept;
    /// Moves the rectangle by `by`; each edge wraps to 16 bits.
    void offset(const GPoint& by) noexcept;
    /// Swaps left with right and top with bottom where they are reversed.
    void normalize() noexcept;
    /// True when left equals right or top equals bottom.
    bool isEmpty() const noexcept;
    /// Writes the overlap of this rectangle and `other` to `out` and returns
    /// `out`; an overlap without area (touching or disjoint) is written as
    /// four zeros. `out` may be this rectangle or `other`.
    GRect& intersection(const GRect& other, GRect& out) const noexcept;

private:
    GPoint topLeft_;
    GPoint bottomRight_;
};
