#pragma once
// A rectangle placed with a rotation: a cell of an N-up sheet, or a page
// (its printable origin, its size and its turn) to be placed into one.
// Angles are kept in 0 to 359. Two frames are equal when their angles,
// origins and extents are equal (the rotation is not compared).

#include "GPoint.h"
#include "GTransformAttribute.h"

#include <cstdint>

class GPageFrame {
public:
    /// Angle 0, origin and extent (0, 0), rotation 0.
    GPageFrame() = default;
    /// Both angles normalised into 0 to 359.
    GPageFrame(std::int32_t angle, const GPoint& origin, const GPoint& extent, std::int32_t rotation);
    virtual ~GPageFrame() = default;
    GPageFrame(const GPageFrame&) = default;
    GPageFrame& operator=(const GPageFrame&) = default;

    /// Equal angles, origins and extents.
    virtual bool isEqual(const GPageFrame& other) const;
    bool operator==(const GPageFrame& other) const { return isEqual(other); }

    std::int32_t angle() const noexcept { return angle_; }
    void setAngle(std::int32_t angle);
    const GPoint& origin() const noexcept { return origin_; }
    void setOrigin(const GPoint& origin) noexcept { origin_ = origin; }
    const GPoint& extent() const noexcept { return extent_; }
    std::int32_t rotation() const noexcept { return rotation_; }

    /// The transform that centres `page` (origin = the page's printable
    /// origin, extent = its size, rotation = its turn) in `cell` at the
    /// largest uniform scale that fits: angle (cell rotation + page
    /// rotation) in 0 to 359, the origin at the corner the angle puts the
    /// page's top left in, scale (s, s). A page without width or height
    /// gets scale 0.
    static GTransformAttribute placementTransform(const GPageFrame& cell, const GPageFrame& page);

private:
    std::int32_t angle_ = 0;
    GPoint origin_;
    GPoint extent_;
    std::int32_t rotation_ = 0;
};
