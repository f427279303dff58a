/*
 * Gives the ellipse its own class identity and its own visit call; the box, direction, points and
 * state are handed to the point-list base, and a null peripheral yields 0 from accept.
 */
#include "GEllipseGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GEllipseGraphic)

GEllipseGraphic::GEllipseGraphic() noexcept = default;

GEllipseGraphic::GEllipseGraphic(const GRect& rect, std::int32_t direction, GObject* state,
                                 const std::uint32_t& key) noexcept
    : PointListShape(rect, direction, state, key)
{
}

GEllipseGraphic::GEllipseGraphic(const GEllipseGraphic& other) = default;

GEllipseGraphic& GEllipseGraphic::operator=(const GEllipseGraphic& other) = default;

GEllipseGraphic::~GEllipseGraphic() = default;

std::int16_t GEllipseGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitEllipseGraphic(this) : std::int16_t{0};
}
