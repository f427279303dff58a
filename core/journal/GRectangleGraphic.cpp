/*
 * Builds a rectangle from its box alone, using the point-list base's constructor that takes no
 * list, and dispatches it to the peripheral's visit. A null peripheral gets no visit and accept
 * returns 0.
 */
#include "GRectangleGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GRectangleGraphic)

GRectangleGraphic::GRectangleGraphic() noexcept = default;

GRectangleGraphic::GRectangleGraphic(const GRect& rect, GObject* state, const std::uint32_t& key) noexcept
    : PointListShape(rect, state, key)
{
}

GRectangleGraphic::GRectangleGraphic(const GRectangleGraphic& other) = default;

GRectangleGraphic& GRectangleGraphic::operator=(const GRectangleGraphic& other) = default;

GRectangleGraphic::~GRectangleGraphic() = default;

std::int16_t GRectangleGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitRectangleGraphic(this) : std::int16_t{0};
}
