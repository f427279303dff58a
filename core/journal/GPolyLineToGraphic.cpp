/*
 * Keeps the whole list as vertices, because the line continues from a position outside it, and
 * dispatches to the peripheral's visit. With a null peripheral, accept visits nothing and returns
 * 0.
 */
#include "GPolyLineToGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GPolyLineToGraphic)

GPolyLineToGraphic::GPolyLineToGraphic() noexcept = default;

GPolyLineToGraphic::GPolyLineToGraphic(const Points& list, GObject* state, const std::uint32_t& key)
    : PointListShape(list, state, key)
{
}

GPolyLineToGraphic::GPolyLineToGraphic(const GPolyLineToGraphic& other) = default;

GPolyLineToGraphic& GPolyLineToGraphic::operator=(const GPolyLineToGraphic& other) = default;

GPolyLineToGraphic::~GPolyLineToGraphic() = default;

std::int16_t GPolyLineToGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPolyLineToGraphic(this) : std::int16_t{0};
}
