#pragma once
// A polygon: the list holds the vertices with the first equal to the last.
// Its start point is not a vertex.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GPolygonGraphic : public PointListShape<GPolygonGraphic> {
    GOBJECT_DECLARE(GPolygonGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GPolygonGraphic() noexcept;
    /// Adopts `list` and closes it: unless its last point equals its first,
    /// the list becomes an owned copy with the last point put first, so
    /// [a, b, c] becomes [c, a, b, c].
    GPolygonGraphic(const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GPolygonGraphic(const GPolygonGraphic& other);
    GPolygonGraphic& operator=(const GPolygonGraphic& other);
    ~GPolygonGraphic() override;

    /// visitPolygonGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
