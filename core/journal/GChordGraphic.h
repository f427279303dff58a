#pragma once
// A chord: the arc of GArcGraphic closed by the straight line between its
// ends. The box is the bounding rectangle of the whole ellipse, start and
// end fix the angles and the direction word chooses the sweep.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GChordGraphic : public PointListShape<GChordGraphic> {
    GOBJECT_DECLARE(GChordGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GChordGraphic() noexcept;
    /// Box = `rect` (valid), direction `direction`; start = point 0 and end =
    /// point 1 of `list`, both taken out of the list ((0, 0) for a point the
    /// list does not have).
    GChordGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                  const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GChordGraphic(const GChordGraphic& other);
    GChordGraphic& operator=(const GChordGraphic& other);
    ~GChordGraphic() override;

    /// visitChordGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
