#pragma once
// An open polyline: start is the first vertex and the list holds the
// following vertices.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GPolyLineGraphic : public PointListShape<GPolyLineGraphic> {
    GOBJECT_DECLARE(GPolyLineGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GPolyLineGraphic() noexcept;
    /// Start = point 0 of `list`, taken out of the list ((0, 0) for an empty
    /// list).
    GPolyLineGraphic(const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GPolyLineGraphic(const GPolyLineGraphic& other);
    GPolyLineGraphic& operator=(const GPolyLineGraphic& other);
    ~GPolyLineGraphic() override;

    /// True when it has points and every one lies on its start: a line of
    /// no length, which a flat cap leaves unprinted and a square cap prints
    /// as a square of the pen's width.
    bool hasNoLength() const noexcept;

    /// visitPolyLineGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
