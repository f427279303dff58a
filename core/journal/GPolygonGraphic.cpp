/*
 * Closes a vertex list at construction, so that later users find the first vertex repeated at the
 * end, and dispatches the polygon.
 */
#include "GPolygonGraphic.h"

#include "GPeripheral.h"

#include <algorithm>
#include <new>

GOBJECT_DEFINE(GPolygonGraphic)

GPolygonGraphic::GPolygonGraphic() noexcept = default;

GPolygonGraphic::GPolygonGraphic(const Points& list, GObject* state, const std::uint32_t& key)
    : PointListShape(list, state, key)
{
    const std::uint32_t count = pointCount();
    // A single point is its own first and last, so it stays one point.
    if (count == 0 || *pointAt(0) == *pointAt(count - 1))
        return;
    auto* closed = new (std::nothrow) GPoint[count + 1];
    if (!closed)
        return;
    closed[0] = *pointAt(count - 1);
    std::copy_n(pointAt(0), count, closed + 1);
    // Replace the list only after copying, since pointAt reads the old one.
    replaceList(closed, count + 1);
}

GPolygonGraphic::GPolygonGraphic(const GPolygonGraphic& other) = default;

GPolygonGraphic& GPolygonGraphic::operator=(const GPolygonGraphic& other) = default;

GPolygonGraphic::~GPolygonGraphic() = default;

std::int16_t GPolygonGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPolygonGraphic(this) : std::int16_t{0};
}
