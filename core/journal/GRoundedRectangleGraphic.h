#pragma once
// A rectangle with rounded corners: its box, and the corner size (width and
// height of the corner ellipse).
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GRoundedRectangleGraphic : public PointListShape<GRoundedRectangleGraphic> {
    GOBJECT_DECLARE(GRoundedRectangleGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GRoundedRectangleGraphic() noexcept;
    /// Box = `rect` (valid); corner = point 0 of `list`, taken out of the list
    /// ((0, 0) for an empty list).
    GRoundedRectangleGraphic(const GRect& rect, const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GRoundedRectangleGraphic(const GRoundedRectangleGraphic& other);
    GRoundedRectangleGraphic& operator=(const GRoundedRectangleGraphic& other);
    ~GRoundedRectangleGraphic() override;

    /// visitRoundedRectangleGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
