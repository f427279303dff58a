/*
 * Builds the elliptical arc command on PointListShape and routes it to a peripheral's arc visit.
 */
#include "GArcGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GArcGraphic)

GArcGraphic::GArcGraphic() noexcept = default;

GArcGraphic::GArcGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                         const std::uint32_t& key)
    : PointListShape(rect, list, direction, state, key)
{
    // Needs the list already in the base: of three points, the first becomes start, the second
    // end, one stays.
    takeStartAndEndPoints();
}

GArcGraphic::GArcGraphic(const GArcGraphic& other) = default;

GArcGraphic& GArcGraphic::operator=(const GArcGraphic& other) = default;

GArcGraphic::~GArcGraphic() = default;

std::int16_t GArcGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitArcGraphic(this) : std::int16_t{0};
}
