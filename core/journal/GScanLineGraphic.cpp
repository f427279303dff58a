/*
 * Answers geometry questions about one raster row and hands the row to a peripheral. The bounding
 * box is taken from the runs exactly as stored, while coveredRuns sorts and merges a copy, so
 * neither changes the points.
 */
#include "GScanLineGraphic.h"

#include "GPeripheral.h"

#include <algorithm>

GOBJECT_DEFINE(GScanLineGraphic)

GScanLineGraphic::GScanLineGraphic() noexcept = default;

GScanLineGraphic::GScanLineGraphic(const Points& list, GObject* state, const std::uint32_t& key)
    : PointListShape(list, state, key)
{
}

GScanLineGraphic::GScanLineGraphic(const GScanLineGraphic& other) = default;

GScanLineGraphic& GScanLineGraphic::operator=(const GScanLineGraphic& other) = default;

GScanLineGraphic::~GScanLineGraphic() = default;

const GRect& GScanLineGraphic::boundingBox() const
{
    GRect& box = boxStorage();
    if (isBoxValid())
        return box;
    // Zero runs also means a lone row point, and pointAt(1) must not be read then.
    if (runCount() == 0) {
        box = GRect();
        return box;
    }
    const std::int16_t row = pointAt(0)->y();
    // The first run seeds both edges, so the loop starts at point 2; runs (5, 9) and (2, 4) give
    // left 2 and right 9.
    std::int16_t left = pointAt(1)->x();
    std::int16_t right = pointAt(1)->y();
    for (std::uint32_t i = 2; i < pointCount(); ++i) {
        left = std::min(left, pointAt(i)->x());
        right = std::max(right, pointAt(i)->y());
    }
    box = GRect(left, row, right, static_cast<std::int16_t>(row + runCount()));
    return box;
}

std::vector<GPoint> GScanLineGraphic::coveredRuns() const
{
    std::vector<GPoint> runs;
    runs.reserve(runCount());
    for (std::uint32_t i = 1; i < pointCount(); ++i)
        if (pointAt(i)->y() > pointAt(i)->x())
            runs.push_back(*pointAt(i));
    // The merge below compares each run only with the last joined one, which is enough only when
    // starts ascend.
    std::sort(runs.begin(), runs.end(), [](const GPoint& a, const GPoint& b) { return a.x() < b.x(); });
    std::vector<GPoint> joined;
    joined.reserve(runs.size());
    for (const GPoint& run : runs) {
        // Ends are not included, so an equal start touches: (2, 5) and (5, 8) become (2, 8). A run
        // inside the last one, such as (3, 6) after (2, 10), changes nothing.
        if (!joined.empty() && run.x() <= joined.back().y()) {
            if (run.y() > joined.back().y())
                joined.back() = GPoint(joined.back().x(), run.y());
        } else {
            joined.push_back(run);
        }
    }
    return joined;
}

std::int16_t GScanLineGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitScanLineGraphic(this) : std::int16_t{0};
}
