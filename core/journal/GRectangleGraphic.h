#pragma once
// A rectangle: its box. The N-up filter draws its page borders with it and
// the reducing filter merges filled ones.
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>

class GRectangleGraphic : public PointListShape<GRectangleGraphic> {
    GOBJECT_DECLARE(GRectangleGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GRectangleGraphic() noexcept;
    /// Box = `rect` (valid), no points.
    GRectangleGraphic(const GRect& rect, GObject* state, const std::uint32_t& key) noexcept;
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GRectangleGraphic(const GRectangleGraphic& other);
    GRectangleGraphic& operator=(const GRectangleGraphic& other);
    ~GRectangleGraphic() override;

    /// visitRectangleGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
