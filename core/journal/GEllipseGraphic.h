#pragma once
// An ellipse inscribed in its box.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GEllipseGraphic : public PointListShape<GEllipseGraphic> {
    GOBJECT_DECLARE(GEllipseGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GEllipseGraphic() noexcept;
    /// Box = `rect` (valid), direction `direction`, no points.
    GEllipseGraphic(const GRect& rect, std::int32_t direction, GObject* state,
                    const std::uint32_t& key) noexcept;
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GEllipseGraphic(const GEllipseGraphic& other);
    GEllipseGraphic& operator=(const GEllipseGraphic& other);
    ~GEllipseGraphic() override;

    /// visitEllipseGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
