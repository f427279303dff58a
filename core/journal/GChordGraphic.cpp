/*
 * Builds the chord command on PointListShape and routes it to a peripheral's chord visit.
 */
#include "GChordGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GChordGraphic)

GChordGraphic::GChordGraphic() noexcept = default;

GChordGraphic::GChordGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                             const std::uint32_t& key)
    : PointListShape(rect, list, direction, state, key)
{
    // Runs once the base has the list: given a single point, start takes it, end becomes (0, 0)
    // and the list is left empty.
    takeStartAndEndPoints();
}

GChordGraphic::GChordGraphic(const GChordGraphic& other) = default;

GChordGraphic& GChordGraphic::operator=(const GChordGraphic& other) = default;

GChordGraphic::~GChordGraphic() = default;

std::int16_t GChordGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitChordGraphic(this) : std::int16_t{0};
}
