#pragma once
// Bézier segments that continue from the current position: three points per
// segment (two control points, then the segment end). Its start point is
// not a vertex.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GPolyBezierToGraphic : public PointListShape<GPolyBezierToGraphic> {
    GOBJECT_DECLARE(GPolyBezierToGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GPolyBezierToGraphic() noexcept;
    /// Adopts `list` unchanged.
    GPolyBezierToGraphic(const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GPolyBezierToGraphic(const GPolyBezierToGraphic& other);
    GPolyBezierToGraphic& operator=(const GPolyBezierToGraphic& other);
    ~GPolyBezierToGraphic() override;

    /// visitPolyBezierToGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
