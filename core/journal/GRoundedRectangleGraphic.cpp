/*
 * Builds a rounded rectangle from a box and a list whose leading entry is a size, not a vertex,
 * and dispatches it to the peripheral.
 */
#include "GRoundedRectangleGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GRoundedRectangleGraphic)

GRoundedRectangleGraphic::GRoundedRectangleGraphic() noexcept = default;

GRoundedRectangleGraphic::GRoundedRectangleGraphic(const GRect& rect, const Points& list, GObject* state,
                                                   const std::uint32_t& key)
    : PointListShape(rect, list, state, key)
{
    // Read the size before removing its entry: [(8, 6)] gives corner size (8, 6) and an empty
    // list.
    setCornerSize(leadingPoint(0));
    takeLeadingPoints(1);
}

GRoundedRectangleGraphic::GRoundedRectangleGraphic(const GRoundedRectangleGraphic& other) = default;

GRoundedRectangleGraphic&
GRoundedRectangleGraphic::operator=(const GRoundedRectangleGraphic& other) = default;

GRoundedRectangleGraphic::~GRoundedRectangleGraphic() = default;

std::int16_t GRoundedRectangleGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitRoundedRectangleGraphic(this) : std::int16_t{0};
}
