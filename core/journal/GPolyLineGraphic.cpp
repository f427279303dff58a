/*
 * Splits a vertex list into a start point and the vertices after it, tests for a line of no
 * length, and dispatches to the peripheral.
 */
#include "GPolyLineGraphic.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GPolyLineGraphic)

GPolyLineGraphic::GPolyLineGraphic() noexcept = default;

GPolyLineGraphic::GPolyLineGraphic(const Points& list, GObject* state, const std::uint32_t& key)
    : PointListShape(list, state, key)
{
    // Read the start before removing it: [a, b, c] gives start a and list [b, c].
    setStartPoint(leadingPoint(0));
    takeLeadingPoints(1);
}

GPolyLineGraphic::GPolyLineGraphic(const GPolyLineGraphic& other) = default;

GPolyLineGraphic& GPolyLineGraphic::operator=(const GPolyLineGraphic& other) = default;

GPolyLineGraphic::~GPolyLineGraphic() = default;

bool GPolyLineGraphic::hasNoLength() const noexcept
{
    // Without this test an empty list would pass the loop and return true.
    if (pointCount() == 0)
        return false;
    for (std::uint32_t i = 0; i < pointCount(); ++i)
        if (*pointAt(i) != startPoint())
            return false;
    return true;
}

std::int16_t GPolyLineGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPolyLineGraphic(this) : std::int16_t{0};
}
