#pragma once
// A pie wedge: the arc of GArcGraphic closed through the ellipse centre.
// The box is the bounding rectangle of the whole ellipse, start and end fix
// the angles and the direction word chooses the sweep.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GPieGraphic : public PointListShape<GPieGraphic> {
    GOBJECT_DECLARE(GPieGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GPieGraphic() noexcept;
    /// Box = `rect` (valid), direction `direction`; start = point 0 and end =
    /// point 1 of `list`, both taken out of the list ((0, 0) for a point the
    /// list does not have).
    GPieGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GPieGraphic(const GPieGraphic& other);
    GPieGraphic& operator=(const GPieGraphic& other);
    ~GPieGraphic() override;

    /// visitPieGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
