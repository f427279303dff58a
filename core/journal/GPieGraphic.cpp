/*
 * Sets up a pie wedge and sends it to its visitor; the base stores its fields.
 */
#include "GPieGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GPieGraphic)

GPieGraphic::GPieGraphic() noexcept = default;

GPieGraphic::GPieGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                         const std::uint32_t& key)
    : PointListShape(rect, list, direction, state, key)
{
    // Runs after the base has adopted the list, because both points are taken from it.
    takeStartAndEndPoints();
}

GPieGraphic::GPieGraphic(const GPieGraphic& other) = default;

GPieGraphic& GPieGraphic::operator=(const GPieGraphic& other) = default;

GPieGraphic::~GPieGraphic() = default;

std::int16_t GPieGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPieGraphic(this) : std::int16_t{0};
}
