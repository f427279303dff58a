// Shapes, scan lines and raster commands of the PCL XL back-end.

#include "GZephrin.h"

#include "GArcGraphic.h"
#include "GBitmap.h"
#include "GCap.h"
#include "GChordGraphic.h"
#include "GClip.h"
#include "GClipToSingleRectangle.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GMedia.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRasterGraphic.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScaleFactors.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GStartScanLine.h"
#include "GTransformAttribute.h"
#include "RWByteOrder.h"
#include "UprightRaster.h"
#include "XlOperators.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Where the cursor stands after an arc: the point of the box's ellipse in
// the direction of the end point, seen from the centre.
GPoint arcEnd(const GRect& box, const GPoint& end)
{
    // Halves are kept in floating point, so a box of odd width has its centre between two units.
    const double w = box.right() - box.left();
    const double h = box.bottom() - box.top();
    const double cx = box.left() + w / 2;
    const double cy = box.top() + h / 2;
    const double ex = end.x(), ey = end.y();
    constexpr double pi = 3.14159265358979323846;
    double degrees = 0;
    // An end point straight above or below the centre would divide by zero, so it is handled
    // apart; one exactly on the centre counts as below.
    if (ex != cx) {
        // The arctangent covers only the right half of the circle; 180 degrees are added for the
        // left. In a box from (0, 0) to (100, 50) the end point (0, 25) gives 0 + 180 degrees and
        // so the point (0, 25).
        degrees = std::atan((ey - cy) / (ex - cx)) * 180.0 / pi;
        if (ex < cx)
            degrees += 180.0;
    } else {
        degrees = ey < cy ? -90.0 : 90.0;
    }
    const double radians = degrees * pi / 180.0;
    return GPoint(static_cast<std::int16_t>(std::trunc(cx + w / 2 * std::cos(radians))),
                  static_cast<std::int16_t>(std::trunc(cy + h / 2 * std::sin(radians))));
}

std::int16_t fitted(double value)
{
    // Limits a value to the 16-bit range before the cast, which would be undefined outside it. NaN
    // fails ordinary comparisons, so it is caught by comparing with itself and becomes 32767.
    return value >= 32767.0 || value != value ? 32767 : static_cast<std::int16_t>(std::max(value, -32768.0));
}

} // namespace

// ---- Box shapes ----------------------------------------------------------------------

std::int16_t GZephrin::visitArcGraphic(GArcGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    const GRect& box = graphic->boundingBox();
    const GPoint& start = graphic->startPoint();
    const GPoint& end = graphic->endPoint();
    openPath();
    xlArcPath(stream_, box.left(), box.top(), box.right(), box.bottom(), start.x(), start.y(), end.x(),
              end.y(), graphic->arcDirection() != 0 ? 1 : 0);
    // An arc encloses no area, so it is only stroked; the pie and chord shapes go through
    // paintPath instead.
    strokeOpenFigure();
    setCurrentPoint(arcEnd(box, end));
    return takeWriteError();
}

// Shared body of the pie and chord shapes, which differ only in the path operator.
std::int16_t GZephrin::paintArcShape(GPointListGraphic* graphic, bool pie)
{
    if (!graphic)
        return takeWriteError();
    const GRect& box = graphic->boundingBox();
    // Unlike the arc operator, these two take no direction argument. The direction is expressed by
    // order instead: when arcDirection is 0, start and end change places.
    const GPoint& a = graphic->arcDirection() != 0 ? graphic->startPoint() : graphic->endPoint();
    const GPoint& b = graphic->arcDirection() != 0 ? graphic->endPoint() : graphic->startPoint();
    openPath();
    (pie ? xlPiePath : xlChordPath)(stream_, box.left(), box.top(), box.right(), box.bottom(), a.x(), a.y(), b.x(),
                                    b.y());
    paintPath();
    setCurrentPoint(box.topLeft());
    return takeWriteError();
}

std::int16_t GZephrin::visitChordGraphic(GChordGraphic* graphic)
{
    return paintArcShape(graphic, false);
}

std::int16_t GZephrin::visitPieGraphic(GPieGraphic* graphic)
{
    return paintArcShape(graphic, true);
}

std::int16_t GZephrin::visitEllipseGraphic(GEllipseGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    const GRect& box = graphic->boundingBox();
    openPath();
    xlEllipsePath(stream_, box.left(), box.top(), box.right(), box.bottom());
    paintPath();
    setCurrentPoint(box.topLeft());
    return takeWriteError();
}

std::int16_t GZephrin::visitRectangleGraphic(GRectangleGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    const GRect& box = graphic->boundingBox();
    openPath();
    xlRectanglePath(stream_, box.left(), box.top(), box.right(), box.bottom());
    paintPath();
    setCurrentPoint(box.topLeft());
    return takeWriteError();
}

std::int16_t GZephrin::visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    const GRect& box = graphic->boundingBox();
    const GPoint& corner = graphic->cornerSize();
    openPath();
    // Negative corner sizes become 0, because the unsigned cast would turn -1 into 65535.
    xlRoundRectanglePath(stream_, box.left(), box.top(), box.right(), box.bottom(),
                         static_cast<std::uint16_t>(std::max<std::int16_t>(corner.x(), 0)),
                         static_cast<std::uint16_t>(std::max<std::int16_t>(corner.y(), 0)));
    paintPath();
    setCurrentPoint(box.topLeft());
    return takeWriteError();
}

// ---- Point-list shapes ---------------------------------------------------------------

std::int16_t GZephrin::visitPolyLineToGraphic(GPolyLineToGraphic* graphic)
{
    // This shape continues from the current point, so it neither opens a path nor sets the cursor,
    // and an empty list leaves the stream untouched.
    if (!graphic || graphic->pointCount() == 0)
        return takeWriteError();
    // Zero from sendLineRuns means the points went out; with another result the figure is not
    // stroked.
    const std::int16_t sent = sendLineRuns(graphic->pointAt(0), graphic->pointCount());
    if (sent == 0)
        strokeOpenFigure();
    return takeWriteError();
}

std::int16_t GZephrin::visitPolyLineGraphic(GPolyLineGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    const GPoint& start = graphic->startPoint();
    // The printer strokes a line of no length as a dot even with flat caps.
    if (!isInPath() && graphic->hasNoLength() &&
        GCap::styleIn(stateFor(SettingKey::graphicState)) == GCap::flat) {
        // Though nothing is drawn, the point still moves, so a graphic that continues from it
        // starts in the right place. Inside a path the line is kept, as it is part of the figure.
        setCurrentPoint(start);
        return takeWriteError();
    }
    openPath();
    xlSetCursor(stream_, start.x(), start.y());
    setCurrentPoint(start);
    enterPath();
    std::int16_t sent = 0;
    if (graphic->pointCount() > 0)
        sent = sendLineRuns(graphic->pointAt(0), graphic->pointCount());
    // Leaves the path whatever the send returned, so that each enterPath has its match, and does
    // so before the figure is stroked.
    leavePath();
    if (sent == 0)
        strokeOpenFigure();
    return takeWriteError();
}

std::int16_t GZephrin::visitPolygonGraphic(GPolygonGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    openPath();
    if (graphic->pointCount() == 0)
        return takeWriteError();
    const GPoint& first = *graphic->pointAt(0);
    xlSetCursor(stream_, first.x(), first.y());
    setCurrentPoint(first);
    // The first point is both the cursor position and the head of the list sent. If sending fails,
    // the figure is neither closed nor painted.
    if (sendLineRuns(graphic->pointAt(0), graphic->pointCount()) != 0)
        return takeWriteError();
    xlCloseSubPath(stream_);
    paintPath();
    return takeWriteError();
}

std::int16_t GZephrin::visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic)
{
    if (!graphic || graphic->bezierCount() == 0)
        return takeWriteError();
    if (sendBezierRuns(graphic->pointAt(0), graphic->bezierCount()) == 0)
        strokeOpenFigure();
    return takeWriteError();
}

std::int16_t GZephrin::visitPolyBezierGraphic(GPolyBezierGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    openPath();
    std::int16_t sent = 0;
    if (graphic->bezierCount() > 0) {
        const GPoint& start = graphic->startPoint();
        xlSetCursor(stream_, start.x(), start.y());
        setCurrentPoint(start);
        enterPath();
        sent = sendBezierRuns(graphic->pointAt(0), graphic->bezierCount());
        leavePath();
        // Closing adds the segment back to the start, so it must come after the last curve and
        // before painting.
        if (sent == 0 && graphic->isClosed())
            xlCloseSubPath(stream_);
    }
    // A closed figure is painted as an area and an open one is only stroked. After a failed send
    // neither happens.
    if (sent == 0 && graphic->isClosed())
        paintPath();
    else if (sent == 0)
        strokeOpenFigure();
    return takeWriteError();
}

// ---- Scan lines ----------------------------------------------------------------------

void GZephrin::setTransparentSources(std::uint8_t mode)
{
    // The start of a scan passes 0 and its end passes 1 through this same test, so the mode is
    // restored only if the brush kind and the transparent mode are unchanged in between.
    if ((brushKind_ == 0 || brushKind_ == 2) && transparentMode_ == 1) {
        xlSetPatternTxMode(stream_, mode);
        xlSetSourceTxMode(stream_, mode);
    }
}

void GZephrin::applyStateChanges(const std::uint32_t& key)
{
    // Changes of the graphic state are dropped while a scan is open; other keys still reach the
    // base class.
    if (isInScanLines() && key == SettingKey::graphicState)
        return;
    GPrinterBackEnd::applyStateChanges(key);
}

std::int16_t GZephrin::visitStartScanLine(GStartScanLine*)
{
    setInScanLines(1);
    // The modes are sent before the scan begins, and visitEndScanLine restores them after it has
    // ended, so neither operator falls between begin and end.
    setTransparentSources(0);
    xlBeginScan(stream_);
    return takeWriteError();
}

std::int16_t GZephrin::visitScanLineGraphic(GScanLineGraphic* graphic)
{
    // Point 0 carries the row's y, so at least one more point is needed for a run.
    if (!graphic || graphic->pointCount() < 2)
        return takeWriteError();
    // Gaps and lengths go out unsigned: runs out of order or reversed would
    // wrap to bars across the page, and the row's x counts from the edge.
    std::vector<GPoint> runs = graphic->coveredRuns();
    // A run holds its start in x and its end in y. Those ending at or before the left edge cover
    // nothing visible.
    std::erase_if(runs, [](const GPoint& run) { return run.y() <= 0; });
    if (runs.empty())
        return takeWriteError();
    // With the runs in order, only the first can still begin left of the edge, so cutting that one
    // is enough.
    runs.front() = GPoint(std::max<std::int16_t>(runs.front().x(), 0), runs.front().y());
    // The operator's span count has 16 bits; the same limit governs the loop, so the count and the
    // pairs agree.
    const std::uint32_t spans = std::min<std::uint32_t>(rwbytes::clampTo<std::uint32_t>(runs.size()), 0xFFFF);
    xlScanLineRel(stream_, static_cast<std::uint16_t>(graphic->pointAt(0)->y()),
                  static_cast<std::uint16_t>(runs.front().x()), static_cast<std::uint16_t>(spans));
    std::vector<std::uint16_t> pairs;
    pairs.reserve(std::size_t{spans} * 2);
    std::int32_t previousEnd = runs.front().x();
    // Each run becomes a gap from the previous end and a length. Runs 10 to 20 and 25 to 30 start
    // the row at x 10 and give the pairs 0, 10 and 5, 5.
    for (std::uint32_t i = 0; i < spans; ++i) {
        pairs.push_back(static_cast<std::uint16_t>(runs[i].x() - previousEnd));
        pairs.push_back(static_cast<std::uint16_t>(runs[i].y() - runs[i].x()));
        previousEnd = runs[i].y();
    }
    xlWriteRawUInt16Array(stream_, pairs.data(), rwbytes::clampTo<std::uint32_t>(pairs.size()));
    return takeWriteError();
}

std::int16_t GZephrin::visitEndScanLine(GEndScanLine*)
{
    setInScanLines(0);
    xlEndScan(stream_);
    setTransparentSources(1);
    return takeWriteError();
}

// ---- Raster ------------------------------------------------------------------------

std::int16_t GZephrin::visitRasterGraphic(GRasterGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    GAttribute* graphicState = stateFor(SettingKey::graphicState);
    float sx = 1.0f, sy = 1.0f;
    if (graphicState)
        if (auto* transform = dynamic_cast<GTransformAttribute*>(
                graphicState->findByClassId(GClassId::GTransformAttribute))) {
            GScaleFactors scale;
            transform->scale(scale);
            // A scale of zero is replaced by 1, because the page size is divided by it below.
            sx = scale.x() != 0.0f ? scale.x() : 1.0f;
            sy = scale.y() != 0.0f ? scale.y() : 1.0f;
        }
    // Without a medium the page is as large as coordinates go.
    GRect page(0, 0, 32767, 32767);
    if (const GMedia* medium = currentMedium()) {
        // The printable size is brought into the graphic's units: 4800 at a scale of 2 leaves
        // 2400.
        page = GRect(0, 0, fitted(std::trunc(medium->printableSize().x() / static_cast<double>(sx))),
                     fitted(std::trunc(medium->printableSize().y() / static_cast<double>(sy))));
        // Under a page filter's transform (a cell of a sheet, turned or
        // not) the printable area lies where that transform puts it: its
        // corners taken back through the transform bound it.
        const std::int32_t turn = ((sentAngle_ % 360) + 360) % 360;
        // Only quarter turns with positive scales are taken back; for other transforms the page
        // computed above stands.
        if (sentTransform_ && turn % 90 == 0 && sentScaleX_ > 0.0f && sentScaleY_ > 0.0f) {
            const double ox = medium->printableOrigin().x(), oy = medium->printableOrigin().y();
            const double pw = medium->printableSize().x(), ph = medium->printableSize().y();
            // Cosine and sine of a quarter turn are exactly 0, 1 or -1, so picking them by case
            // avoids rounding errors at the page edges.
            const double c = turn == 0 ? 1 : turn == 180 ? -1 : 0, s = turn == 90 ? 1 : turn == 270 ? -1 : 0;
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (const auto& [x, y] : {std::pair<double, double>{ox, oy}, {ox + pw, oy}, {ox, oy + ph}, {ox + pw, oy + ph}}) {
                // The inverse of the transform: take off the origin, turn back, divide by the
                // scale. With a turn of 90, no offsets and scale 1, a 100 by 200 area yields x
                // from 0 to 200 and y from -100 to 0.
                const double dx = x - sentOrigin_.x(), dy = y - sentOrigin_.y();
                const double lx = (dx * c + dy * s) / static_cast<double>(sentScaleX_);
                const double ly = (-dx * s + dy * c) / static_cast<double>(sentScaleY_);
                left = std::min(left, lx);
                right = std::max(right, lx);
                top = std::min(top, ly);
                bottom = std::max(bottom, ly);
            }
            // Rounding goes outwards, so a partly covered unit at the edge stays inside the page.
            page = GRect(fitted(std::floor(left)), fitted(std::floor(top)), fitted(std::ceil(right)),
                         fitted(std::ceil(bottom)));
        }
    }
    GRect area = page;
    const auto* clip =
        graphicState ? dynamic_cast<const GClip*>(graphicState->findByKind(GClassId::GClip)) : nullptr;
    GRect box;
    if (clip && clip->region() != 1 && clip->bounds(box)) {
        page.intersection(box, area);
        // The clip lies wholly off the page, so nothing would be visible.
        if (area.left() == area.right() || area.top() == area.bottom())
            return takeWriteError();
    }
    const GClipToSingleRectangle visible(area, 0, 1, SettingKey::clip);
    // These are copies: clipping and turning upright change them without touching the graphic.
    GRect source = graphic->source();
    GRect destination = graphic->destination();
    (void)graphic->clipRects(&visible, source, destination);
    // Clipping can leave either rectangle empty, and then no operator is sent for the picture.
    if (source.isEmpty() || destination.isEmpty())
        return takeWriteError();
    // The printer takes neither a mirrored rectangle nor a source beyond
    // the bitmap: the picture is turned over and cut to the bitmap here.
    UprightRaster upright;
    if (!uprightRaster(graphic->image(), source, destination, upright, &area))
        return takeWriteError();
    (void)writeRaster(upright.image, &visible, upright.source, upright.destination, 0, 0);
    return takeWriteError();
}
