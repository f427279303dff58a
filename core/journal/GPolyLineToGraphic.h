#pragma once
// Polyline vertices that follow the current position. Its start point is
// the current position when the recorder sets it; it is not a vertex.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GPolyLineToGraphic : public PointListShape<GPolyLineToGraphic> {
    GOBJECT_DECLARE(GPolyLineToGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GPolyLineToGraphic() noexcept;
    /// Adopts `list` unchanged.
    GPolyLineToGraphic(const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GPolyLineToGraphic(const GPolyLineToGraphic& other);
    GPolyLineToGraphic& operator=(const GPolyLineToGraphic& other);
    ~GPolyLineToGraphic() override;

    /// visitPolyLineToGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
