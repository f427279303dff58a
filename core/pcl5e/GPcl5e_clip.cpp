// Clips the vector language cannot carry. Its only clip is one upright
// window, so any other clip (a path, several rectangles, anything keeping
// its outside) becomes a region here: shapes are cut to it and filled as
// polygon sets, a pen's stroke as the outline it covers, and what only the
// printer draws (images, glyphs crossing the edge) goes out under windows
// that tile the region.

#include "GPcl5e.h"

#include "GArcGraphic.h"
#include "GCap.h"
#include "GChordGraphic.h"
#include "GClip.h"
#include "GCommand.h"
#include "GDashedPen.h"
#include "GEllipseGraphic.h"
#include "GGraphicBundle.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GObjectIterator.h"
#include "GPathGraphic.h"
#include "GPcl5eTrigonometry.h"
#include "GPen.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GSettingKeys.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Ring = ClipRegion::Ring;

// Curves are cut into this many lines, a few dots long at page sizes.
constexpr int bezierSteps = 16;

GPoint rounded(double x, double y)
{
    // Coordinates are 16 bits wide; a point beyond them is held at the limit, where a bare cast
    // would wrap it to the other side of the page.
    return GPoint(static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L)),
                  static_cast<std::int16_t>(std::clamp(std::lround(y), -32768L, 32767L)));
}

void appendBezier(Ring& ring, const GPoint& p0, const GPoint& c1, const GPoint& c2, const GPoint& p3)
{
    // Starts at 1 because the caller's ring already holds p0. At the last step t is exactly 1 and
    // u is 0, so the curve ends on p3 without rounding drift and the next one joins it.
    for (int k = 1; k <= bezierSteps; ++k) {
        const double t = static_cast<double>(k) / bezierSteps, u = 1 - t;
        ring.push_back(rounded(
            u * u * u * p0.x() + 3 * u * u * t * c1.x() + 3 * u * t * t * c2.x() + t * t * t * p3.x(),
            u * u * u * p0.y() + 3 * u * u * t * c1.y() + 3 * u * t * t * c2.y() + t * t * t * p3.y()));
    }
}

// Bezier points (three per curve) from `start`, appended as lines.
void appendBeziers(Ring& ring, const GPoint& start, const GPoint* points, std::uint32_t count)
{
    GPoint from = start;
    // An incomplete group at the end is dropped: 7 points make two curves and the seventh is
    // ignored.
    for (std::uint32_t i = 0; i + 2 < count; i += 3) {
        appendBezier(ring, from, points[i], points[i + 1], points[i + 2]);
        from = points[i + 2];
    }
}

// The arc's points from the same integer trigonometry the vector output
// draws arcs with, so a cut shape keeps the outline of an uncut one.
Ring arcRing(const GRect& box, const GPoint& start, const GPoint& end, std::int32_t direction)
{
    // The points come as a start followed by three for each curve. No points give an empty ring,
    // which callers still store as a figure.
    const auto arc = GPcl5eTrigonometry::arc(box, start, end, direction);
    Ring ring;
    if (arc.count < 1)
        return ring;
    ring.push_back(arc.points[0]);
    appendBeziers(ring, arc.points[0], &arc.points[1], static_cast<std::uint32_t>(arc.count - 1));
    return ring;
}

Ring roundedRectangleRing(const GRoundedRectangleGraphic& shape)
{
    const GRect& b = shape.boundingBox();
    const std::int32_t w = b.right() - b.left(), h = b.bottom() - b.top();
    // The corner size is the full width and height of the corner ellipse, so it is halved, then
    // held to half the box so that opposite corners cannot overlap. A corner 120 wide on a box 100
    // wide gives 60, cut to 50.
    const std::int32_t rx =
        std::clamp<std::int32_t>(std::abs(shape.cornerSize().x()) / 2, 0, std::abs(w) / 2);
    const std::int32_t ry =
        std::clamp<std::int32_t>(std::abs(shape.cornerSize().y()) / 2, 0, std::abs(h) / 2);
    // Quarter ellipses as one Bezier each, clockwise from the top edge.
    const double k = 0.5523;
    const double l = b.left(), t = b.top(), r = b.right(), bo = b.bottom();
    Ring ring{rounded(l + rx, t), rounded(r - rx, t)};
    const auto corner = [&ring](const GPoint& c1, const GPoint& c2, const GPoint& to) {
        // Copied, not referenced: appendBezier() pushes into the same ring while it still reads
        // its start point, and growth would leave a reference dangling.
        const GPoint from = ring.back();
        appendBezier(ring, from, c1, c2, to);
    };
    corner(rounded(r - rx + k * rx, t), rounded(r, t + ry - k * ry), rounded(r, t + ry));
    ring.push_back(rounded(r, bo - ry));
    corner(rounded(r, bo - ry + k * ry), rounded(r - rx + k * rx, bo), rounded(r - rx, bo));
    ring.push_back(rounded(l + rx, bo));
    corner(rounded(l + rx - k * rx, bo), rounded(l, bo - ry + k * ry), rounded(l, bo - ry));
    ring.push_back(rounded(l, t + ry));
    // The last corner ends on the ring's first point, so this ring repeats its start.
    corner(rounded(l, t + ry - k * ry), rounded(l + rx - k * rx, t), rounded(l + rx, t));
    return ring;
}

Ring boxRing(const GRect& b)
{
    return {GPoint(b.left(), b.top()), GPoint(b.right(), b.top()), GPoint(b.right(), b.bottom()),
            GPoint(b.left(), b.bottom())};
}

} // namespace

// ---- Figures ---------------------------------------------------------------------

bool GPcl5e::figuresOf(GCommand* command, std::vector<Figure>& figures) const
{
    // Where a continuing shape starts: the end of an open figure before
    // it, else the vector pen.
    const auto from = [&]() {
        if (!figures.empty() && !figures.back().closed && !figures.back().points.empty())
            return figures.back().points.back();
        return GPoint(cursorX_, cursorY_);
    };
    const auto continueWith = [&](Ring tail) {
        // The tail begins with the point from() gave. An open figure already ends on that point,
        // so it is skipped there, while a new figure needs it as its start.
        if (!figures.empty() && !figures.back().closed && !figures.back().points.empty())
            figures.back().points.insert(figures.back().points.end(), tail.begin() + 1, tail.end());
        else
            figures.push_back({std::move(tail), false});
    };
    if (auto* path = dynamic_cast<GPathGraphic*>(command)) {
        // Children add to the same list, which lets a continuing shape pick up the end of the one
        // before it. One child of an unhandled kind, or a null one, fails the whole path and may
        // leave figures behind, so a caller must drop the list on false.
        std::unique_ptr<GObjectIterator> it(path->children().newIterator());
        while (it && (*it)())
            if (!figuresOf(dynamic_cast<GCommand*>(it->key()), figures))
                return false;
        // Closes just the last figure; earlier ones keep the state their own shapes gave them.
        if (path->isClosed() && !figures.empty())
            figures.back().closed = true;
        return true;
    }
    if (auto* ellipse = dynamic_cast<GEllipseGraphic*>(command)) {
        const GRect& box = ellipse->boundingBox();
        // The ellipse is an arc that starts and ends at the middle of its top edge.
        const GPoint top(static_cast<std::int16_t>((box.left() + box.right()) / 2), box.top());
        figures.push_back({arcRing(box, top, top, ellipse->arcDirection()), true});
    } else if (auto* arc = dynamic_cast<GArcGraphic*>(command)) {
        figures.push_back(
            {arcRing(arc->boundingBox(), arc->startPoint(), arc->endPoint(), arc->arcDirection()), false});
    } else if (auto* chord = dynamic_cast<GChordGraphic*>(command)) {
        // Only the curve is stored; the chord itself is the edge that closing the figure adds.
        figures.push_back(
            {arcRing(chord->boundingBox(), chord->startPoint(), chord->endPoint(), chord->arcDirection()),
             true});
    } else if (auto* pie = dynamic_cast<GPieGraphic*>(command)) {
        const GRect& box = pie->boundingBox();
        // The centre comes first, so the line to the curve's start and the closing edge back form
        // the two straight sides.
        Ring ring{GPoint(static_cast<std::int16_t>((box.left() + box.right()) / 2),
                         static_cast<std::int16_t>((box.top() + box.bottom()) / 2))};
        const Ring curve = arcRing(box, pie->startPoint(), pie->endPoint(), pie->arcDirection());
        ring.insert(ring.end(), curve.begin(), curve.end());
        figures.push_back({std::move(ring), true});
    } else if (auto* rounded = dynamic_cast<GRoundedRectangleGraphic*>(command)) {
        figures.push_back({roundedRectangleRing(*rounded), true});
    } else if (auto* rectangle = dynamic_cast<GRectangleGraphic*>(command)) {
        figures.push_back({boxRing(rectangle->boundingBox()), true});
    } else if (auto* polygon = dynamic_cast<GPolygonGraphic*>(command)) {
        // A polygon without points adds no figure but still counts as handled.
        if (polygon->pointCount() > 0)
            figures.push_back({Ring(polygon->pointAt(0), polygon->pointAt(0) + polygon->pointCount()), true});
    } else if (auto* curves = dynamic_cast<GPolyBezierGraphic*>(command)) {
        // The start point is held apart from the others, so it has to be put in the ring before
        // them.
        Ring ring{curves->startPoint()};
        if (curves->pointCount() > 0)
            appendBeziers(ring, curves->startPoint(), curves->pointAt(0), curves->pointCount());
        figures.push_back({std::move(ring), curves->isClosed() != 0});
    } else if (auto* line = dynamic_cast<GPolyLineGraphic*>(command)) {
        Ring ring{line->startPoint()};
        if (line->pointCount() > 0)
            ring.insert(ring.end(), line->pointAt(0), line->pointAt(0) + line->pointCount());
        figures.push_back({std::move(ring), false});
    } else if (auto* lineTo = dynamic_cast<GPolyLineToGraphic*>(command)) {
        Ring ring{from()};
        if (lineTo->pointCount() > 0)
            ring.insert(ring.end(), lineTo->pointAt(0), lineTo->pointAt(0) + lineTo->pointCount());
        continueWith(std::move(ring));
    } else if (auto* curvesTo = dynamic_cast<GPolyBezierToGraphic*>(command)) {
        Ring ring{from()};
        if (curvesTo->pointCount() > 0)
            appendBeziers(ring, ring.front(), curvesTo->pointAt(0), curvesTo->pointCount());
        continueWith(std::move(ring));
    } else {
        // Reached for a null command as well, since each cast of null gives null.
        return false;
    }
    return true;
}

// ---- The region -----------------------------------------------------------------

bool GPcl5e::cutsHere() const
{
    // False inside a path even when a region is set, and underRegionWindows() then draws once
    // without windows of its own.
    return !clipRegion_.isWhole() && !isInPath();
}

void GPcl5e::setClipRegion(const ClipRegion& region)
{
    GRect box;
    // One upright rectangle is what the language's own window can carry, so it goes there and no
    // region is needed.
    if (region.isRectangle(box)) {
        setClip(1, box);
        return;
    }
    // Clip kind 2 is kept and any other becomes 0. The region is stored after the call, so it
    // replaces whatever setClip() leaves in that member.
    setClip(clipKind_ == 2 ? 2 : 0, GRect());
    clipRegion_ = region;
}

void GPcl5e::clipTo(const ClipRegion::Rings& rings, ClipRegion::Rule rule, bool outside)
{
    // Keeping the outside keeps everything a page can reach.
    constexpr std::int16_t far = 16000;
    // The frame reaches 16000 units each way from the origin, well inside 16-bit coordinates.
    setClipRegion(ClipRegion::of(rings, rule, outside, GRect(-far, -far, far, far)));
}

ClipRegion::Pen GPcl5e::strokePen()
{
    // Starts from the defaults of ClipRegion::Pen and changes what the graphic state names, so a
    // missing pen or joint keeps its default.
    ClipRegion::Pen pen;
    GAttribute* state = stateFor(SettingKey::graphicState);
    GObject* member = state ? state->findByKey(SettingKey::pen) : nullptr;
    if (const auto* drawn = dynamic_cast<const GPen*>(member)) {
        // At least one unit wide, or a thin pen would have no outline to fill: width 3 at scale
        // 0.2 becomes 1. The x scale serves widths and dashes alike.
        pen.width = std::max(1, tplTruncate(static_cast<float>(drawn->width()) * scaleX_));
        if (const auto* dashed = dynamic_cast<const GDashedPen*>(drawn); dashed && dashed->dashes())
            for (std::uint32_t i = 0; i < dashed->dashCount(); ++i)
                pen.dashes.push_back(tplTruncate(static_cast<float>(dashed->dashes()[i]) * scaleX_));
        if (const auto* dashed = dynamic_cast<const GDashedPen*>(drawn))
            pen.dashOffset = tplTruncate(static_cast<float>(dashed->dashOffset()) * scaleX_);
    }
    switch (GCap::styleIn(state)) {
    case GCap::round:
        pen.cap = ClipRegion::Pen::Cap::round;
        break;
    case GCap::square:
        pen.cap = ClipRegion::Pen::Cap::square;
        break;
    default:
        break;
    }
    GObject* joint = state ? state->findByKey(SettingKey::lineJoint) : nullptr;
    // A miter joint sets only the limit and leaves the join style at its default. For other joints
    // style 0 is miter, 1 is round and the rest are bevel.
    if (const auto* miter = dynamic_cast<const GMiterJoint*>(joint)) {
        pen.miterLimit = miter->miterLimit();
    } else if (const auto* join = dynamic_cast<const GJoint*>(joint)) {
        pen.join = join->joinStyle() == 0   ? ClipRegion::Pen::Join::miter
                   : join->joinStyle() == 1 ? ClipRegion::Pen::Join::round
                                            : ClipRegion::Pen::Join::bevel;
    }
    return pen;
}

// ---- Drawing cut ------------------------------------------------------------------

std::int16_t GPcl5e::drawCut(GCommand* command, bool filled)
{
    std::vector<Figure> figures;
    // A shape that cannot be turned into figures draws nothing here and leaves the pen position
    // alone; the result still reports a pending write error.
    if (!command || !figuresOf(command, figures) || figures.empty())
        return takeWriteError();
    pendingPolygon_.clear();
    if (filled && brushBit()) {
        // The figures are cut together, not one by one, because the fill rule works across them: a
        // ring inside another can be a hole.
        ClipRegion::Rings rings;
        for (const Figure& f : figures)
            rings.push_back(f.points);
        fillRings(
            clipRegion_.cut(rings, fillRule_ == 1 ? ClipRegion::Rule::nonZero : ClipRegion::Rule::evenOdd),
            brushColorKind_, 2);
    }
    if (penBit()) {
        // The pen's outline is filled in its colour: closed and open
        // figures apart, as each set's outline is one area.
        const ClipRegion::Pen pen = strokePen();
        // Stroked after the fill, so the outline lies on top of it.
        ClipRegion::Rings closedLines, openLines;
        // A filled shape has all its outlines closed: a filled open polyline of three points also
        // gets the edge from the third back to the first.
        for (const Figure& f : figures)
            (filled || f.closed ? closedLines : openLines).push_back(f.points);
        if (!closedLines.empty())
            fillRings(clipRegion_.cutStroke(closedLines, true, pen), penColorKind_, 1);
        if (!openLines.empty())
            fillRings(clipRegion_.cutStroke(openLines, false, pen), penColorKind_, 1);
    }
    // The vector pen ends where the figure does, as an uncut one leaves it.
    const GPoint end =
        figures.back().points.empty() ? GPoint(cursorX_, cursorY_) : figures.back().points.back();
    // Only vector mode has a pen to move; otherwise just the position is set.
    if (languageMode_ == vectorMode)
        send(Tpl::penUpPoint, {end.x(), end.y()});
    setCursorPosition(end.x(), end.y());
    return takeWriteError();
}

void GPcl5e::fillRings(const ClipRegion::Rings& rings, std::int32_t kind, std::int32_t type)
{
    std::string text;
    // The longest 32-bit number, with its sign, has 11 characters, so to_chars always has room.
    char number[16];
    const auto append = [&](std::int32_t v) {
        text.append(number, std::to_chars(number, number + sizeof number, v).ptr);
    };
    for (const Ring& ring : rings) {
        // Fewer than three points enclose no area. The first ring is recognised by the text still
        // being empty, so skipping one here does not upset the opening commands.
        if (ring.size() < 3)
            continue;
        const bool first = text.empty();
        text += first ? "PU" : "PM1PU";
        append(ring[0].x());
        text += ',';
        append(ring[0].y());
        text += first ? "PM0PD" : "PD";
        // Runs one step past the end so that the ring closes on its first point. A ring (0,0),
        // (10,0), (10,5) gives PU0,0PM0PD10,0,10,5,0,0; a second ring would follow with PM1PU.
        for (std::size_t i = 1; i <= ring.size(); ++i) {
            const GPoint& q = ring[i % ring.size()];
            append(q.x());
            text += ',';
            append(q.y());
            if (i < ring.size())
                text += ',';
        }
    }
    // Nothing survived the cut, so neither the mode nor the selected colour is touched.
    if (text.empty())
        return;
    // The mode switch and the selection send commands of their own, so they must come before the
    // polygon text; within its PM0 to PM2 span they would break up the definition.
    enterVectorMode(unclippedVectorUpdates);
    selectWithTransparency(kind, type);
    // What is sent is already cut: a window left by an earlier clip would
    // cut it again.
    if (resetClipWindow())
        text.insert(0, "IW");
    // PM2 ends the polygon and FP0 fills it by the even-odd rule, which leaves a ring lying inside
    // another as a hole.
    text += "PM2FP0";
    writeBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
               rwbytes::clampTo<std::int32_t>(text.size()));
}

void GPcl5e::underRegionWindows(const GRect& box, const std::function<void()>& draw)
{
    if (!cutsHere()) {
        draw();
        return;
    }
    // The drawing runs once for each rectangle, so it must give the same output each time and not
    // use up its input. It does not run at all when no rectangle meets the box.
    for (const GRect& part : clipRegion_.rectangles(box)) {
        // Entered anew each time, as the drawing may have left vector mode.
        enterVectorMode(0);
        std::string window = "IW";
        // The length test leaves out the comma right after IW, giving for example IW10,20,110,80.
        for (const std::int32_t v : {part.left(), part.top(), part.right(), part.bottom()})
            window += (window.size() > 2 ? "," : "") + std::to_string(v);
        writeBytes(reinterpret_cast<const std::uint8_t*>(window.data()),
                   rwbytes::clampTo<std::int32_t>(window.size()));
        clipWindowSent_ = 1;
        // The page's window must not count as due while the drawing runs, or it could be sent over
        // this part's window.
        pendingVector_ &= ~std::uint32_t{pendingClipWindow};
        draw();
    }
    // The next drawing takes the page's window back.
    pendingVector_ |= pendingClipWindow;
}
