#pragma once
// An elliptical arc: the box is the bounding rectangle of the whole ellipse,
// start and end fix the start and end angles (each on the ray from the
// ellipse centre) and the direction word chooses the sweep (0 one way, any
// other value the other).
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GArcGraphic : public PointListShape<GArcGraphic> {
    GOBJECT_DECLARE(GArcGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GArcGraphic() noexcept;
    /// Box = `rect` (valid), direction `direction`; start = point 0 and end =
    /// point 1 of `list`, both taken out of the list ((0, 0) for a point the
    /// list does not have).
    GArcGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GArcGraphic(const GArcGraphic& other);
    GArcGraphic& operator=(const GArcGraphic& other);
    ~GArcGraphic() override;

    /// visitArcGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
