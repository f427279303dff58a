/*
 * Hands the points unchanged to the point-list base and dispatches the curve to the peripheral's
 * own visit for it. No leading point is taken out, since the start is not a vertex.
 */
#include "GPolyBezierToGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GPolyBezierToGraphic)

GPolyBezierToGraphic::GPolyBezierToGraphic() noexcept = default;

GPolyBezierToGraphic::GPolyBezierToGraphic(const Points& list, GObject* state, const std::uint32_t& key)
    : PointListShape(list, state, key)
{
}

GPolyBezierToGraphic::GPolyBezierToGraphic(const GPolyBezierToGraphic& other) = default;

GPolyBezierToGraphic& GPolyBezierToGraphic::operator=(const GPolyBezierToGraphic& other) = default;

GPolyBezierToGraphic::~GPolyBezierToGraphic() = default;

std::int16_t GPolyBezierToGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPolyBezierToGraphic(this) : std::int16_t{0};
}
