// The drawing commands of the PCL 5e back-end in the vector language:
// curves as Bezier commands from the integer trigonometry, polylines and
// polygons in polyline encoding, filled figures in the polygon buffer,
// rectangles and scan-line runs as filled rectangles, and raster images
// placed through the page transform.

#include "GPcl5e.h"

#include "GArcGraphic.h"
#include "GCap.h"
#include "GChordGraphic.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GCommand.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GPathGraphic.h"
#include "GPcl5eTrigonometry.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRasterGraphic.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GStartScanLine.h"
#include "GState.h"
#include "MPersistentCompositeIterator.h"
#include "TplBuffer.h"
#include "UprightRaster.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <string>
#include <memory>

namespace {

// drawArc closes each kind differently: openArc is only stroked, chordArc gets a line back to its
// first point, pieArc runs through the centre of the box, and wholeEllipse needs no closing line
// because its curve ends where it began.
enum ArcKind { openArc, chordArc, pieArc, wholeEllipse };

// Filled in by visitRoundedRectangleGraphic with A to D as left, top, right and bottom, and E and
// F as the half corner sizes. The expressions are postfix: CE- is right minus E. AA draws circular
// arcs, so this text fits only corners where E equals F.
const char* const roundedCornerArcs = "PD%fCE-%A0,%fB%A0AA%fCE-%A0,%fBF+%A0,90PD%fC%A0,%fDF-%A0AA%fCE-%A0,%"
                                      "fDF-%A0,90PD%fAE+%A0,%fD%A0AA%fAE+%A0,%"
                                      "fDF-%A0,90PD%fA%A0,%fBF+%A0AA%fAE+%A0,%fBF+%A0,90PD%fCE-%A0,%fB%A0";
// Used when the half corner sizes differ, since AA cannot draw an elliptical corner. Each corner
// is one Bezier whose control points lie 0.46 of the half size from the box edge. With right 1000
// and E 100 the top right curve starts at x 900, has its first control point at 954 and reaches
// the edge at 1000.
const char* const roundedCornerCurves =
    "PD%fCE-%A0,%fB%A0BZ%fCE0.46*-%A0,%fB%A0,%fC%A0,%fBF0.46*+%A0,%fC%A0,%fBF+%A0PD%fC%A0,%fDF-%A0BZ%fC%A0,%"
    "fDF0.46*-%A0,%fCE0.46*-%A0,%fD%A0,%fCE-%A0,%fD%A0PD%fAE+%A0,%fD%A0BZ%fAE0.46*+%A0,%fD%A0,%fA%A0,%fDF0."
    "46*-%"
    "A0,%fA%A0,%fDF-%A0PD%fA%A0,%fBF+%A0BZ%fA%A0,%fBF0.46*+%A0,%fAE0.46*+%A0,%fB%A0,%fAE+%A0,%fB%A0PD%fCE-%"
    "A0,%"
    "fB%A0";

// Device and page coordinates are kept in 16 bits. A plain cast of 40000 would wrap to -25536 and
// throw the shape to the other side of the page; here it becomes 32767.
std::int16_t clamp16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Gives null both for a missing state and for one without a clip; drawRaster accepts null as "no
// clip".
GClip* stateClip(GAttribute* graphic)
{
    return graphic ? dynamic_cast<GClip*>(graphic->findByKind(GClassId::GClip)) : nullptr;
}

} // namespace

// ---- Points ---------------------------------------------------------------------

bool GPcl5e::strokeHidden() const noexcept
{
    // With bit 0 of figureFlags_ set, segments are part of an outline being collected and must be
    // written even without a pen, or the fill would lose them. Outside such a figure a line
    // without a pen leaves no mark, so callers just move to its end.
    return !(figureFlags_ & 1) && !penBit();
}

// The printer's pen and the stored cursor move together. A following polyline is sent as steps
// from the cursor, so a skipped line must still leave both at its end point.
void GPcl5e::moveWithoutStroke(const GPoint& to)
{
    send(Tpl::penUpPoint, {to.x(), to.y()});
    setCursorPosition(to.x(), to.y());
}

namespace {

// Point lists are most of a vector page's bytes: they are written here as
// the point templates (pointPair, pointPairComma, encodedPoint,
// encodedPointEnd) write them, without running a template per point.
class PointText {
public:
    // Holds the buffer without owning it. Text gathers in text_ and reaches the buffer when room
    // runs short or the object is destroyed, so nothing else may write to that buffer while a
    // PointText is alive, or the bytes would come out of order.
    explicit PointText(TplBuffer* out) : out_(out) {}
    ~PointText() { flush(); }
    // A copy would hold the same unsent bytes and write them a second time when destroyed.
    PointText(const PointText&) = delete;
    PointText& operator=(const PointText&) = delete;

    // Room for one point at least (two 11-character numbers and two marks).
    void makeRoom()
    {
        // Must be called before each point. Up to 480 used bytes leave at least 32 free, more than
        // the 24 a point can take; from 481 on the text is written out first.
        if (used_ > sizeof text_ - 32)
            flush();
    }
    // Coordinates are nearly all below 10,000: their digits two at a time
    // from a table, without counting them first.
    void decimal(std::int32_t v)
    {
        // Built at compile time: number i has its two digits at 2 * i and 2 * i + 1, so 47 is
        // found at positions 94 and 95, and 5 is stored as "05".
        static constexpr auto pairs = [] {
            std::array<char, 200> all{};
            for (int i = 0; i < 100; ++i) {
                all[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
                all[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
            }
            return all;
        }();
        char* out = text_ + used_;
        if (v < 0)
            *out++ = '-';
        // Negating in unsigned arithmetic keeps the lowest value valid: -2147483648 has no
        // positive counterpart in 32 signed bits, but gives 2147483648 here.
        const std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        // Takes values below 100; a larger one would read past the table.
        const auto pair = [&](std::uint32_t two) {
            std::memcpy(out, pairs.data() + 2 * two, 2);
            out += 2;
        };
        // The ranges keep a leading zero from being written: 205 goes out as "2" and then the pair
        // "05", and 1234 as the pairs "12" and "34".
        if (u < 10) {
            *out++ = static_cast<char>('0' + u);
        } else if (u < 100) {
            pair(u);
        } else if (u < 1000) {
            *out++ = static_cast<char>('0' + u / 100);
            pair(u % 100);
        } else if (u < 10000) {
            pair(u / 100);
            pair(u % 100);
        } else {
            // From five digits up the length is left to to_chars; ten digits at most follow the
            // sign, which fits the room made beforehand.
            out = std::to_chars(out, text_ + sizeof text_, u).ptr;
        }
        used_ = static_cast<std::size_t>(out - text_);
    }
    // The encoding marks the end of each number itself, so sendSteps writes no separators between
    // them.
    void encoded(std::int32_t v)
    {
        // makeRoom leaves room for two numbers of 11 bytes
        used_ = static_cast<std::size_t>(tplEncodePolyline(text_ + used_, v) - text_);
    }
    void mark(char c)
    {
        if (used_ < sizeof text_) // makeRoom leaves room: never false
            text_[used_++] = c;
    }

private:
    void flush()
    {
        if (used_ > 0)
            tplWriteBytes(out_, reinterpret_cast<const std::uint8_t*>(text_), static_cast<std::int32_t>(used_));
        used_ = 0;
    }

    TplBuffer* out_;
    // Left uninitialised: only the first used_ bytes hold text, and flush writes no more than
    // those.
    char text_[512];
    std::size_t used_ = 0;
};

} // namespace

// Writes absolute coordinates after a command the caller has already sent. Points (1,2) and (3,4)
// give "1,2,3,4", with no comma after the last. An empty list writes nothing and leaves the
// template variables alone.
void GPcl5e::sendPointList(const GPoint* points, std::int32_t count)
{
    if (count <= 0)
        return;
    {
        // The inner block ends the life of text, so the digits are in the buffer before the
        // variables are set and the caller sends its next command.
        PointText text(buffer_);
        for (std::int32_t i = 0; i < count; ++i) {
            text.makeRoom();
            text.decimal(points[i].x());
            text.mark(',');
            text.decimal(points[i].y());
            if (i + 1 < count)
                text.mark(',');
        }
    }
    // The variables stay as the last point's template left them.
    interpreter_.variables[0] = points[count - 1].x();
    interpreter_.variables[1] = points[count - 1].y();
}

// Writes each point as its distance from the one before, starting at from; closeTo adds one more
// step to that point. From (100,100) through (110,100) and (110,120), closed to (100,100), the
// steps are 10,0 then 0,20 then -10,-20. The caller must have sent "PE" with the pen already at
// from.
void GPcl5e::sendSteps(GPoint from, const GPoint* points, std::int32_t count, const GPoint* closeTo)
{
    // Declared outside the block because the last step is still needed for the variables after the
    // text is flushed.
    std::int32_t dx = 0, dy = 0;
    {
        PointText text(buffer_);
        const std::int32_t steps = closeTo ? count + 1 : count;
        for (std::int32_t i = 0; i < steps; ++i) {
            const GPoint to = i < count ? points[i] : *closeTo;
            dx = to.x() - from.x();
            dy = to.y() - from.y();
            text.makeRoom();
            text.encoded(dx);
            text.encoded(dy);
            // The semicolon ends the encoded polyline, so it follows the last step alone. With no
            // steps at all it is not written, which is why the visitors do not send "PE" for an
            // empty list.
            if (i + 1 == steps)
                text.mark(';');
            from = to;
        }
    }
    // The variables stay as the last point's template left them.
    if (count > 0 || closeTo) {
        interpreter_.variables[0] = dx;
        interpreter_.variables[1] = dy;
    }
}

// ---- Curves ---------------------------------------------------------------------

void GPcl5e::drawArc(const GRect& box, const GPoint& start, const GPoint& end, std::int32_t direction,
                     std::int32_t kind)
{
    // Vector mode comes first because all that follows is vector language, and the mode change
    // brings the pending pen, brush and clip settings with it.
    enterVectorMode(shapeVectorUpdates);
    // visitPolygonGraphic uses this list to tell whether the last polygon can be drawn again
    // without resending it. Any other shape ends that, so the drawing methods here clear it.
    pendingPolygon_.clear();
    // The result is a start point followed by three points for each Bezier piece, so one piece
    // makes a count of 4. Points from index 1 on are what a Bezier command takes, the pen being at
    // point 0.
    const auto arc = arcMemo_.arc(box, start, end, direction);
    const GPoint first = arc.points[0];
    const GPoint last = arc.points[static_cast<std::size_t>(arc.count - 1)];
    // An arc of no piece has no curve to write: no empty "BZ".
    const bool curve = arc.count >= 4;
    const GPoint centre(static_cast<std::int16_t>((box.left() + box.right()) / 2),
                        static_cast<std::int16_t>((box.top() + box.bottom()) / 2));
    closeSubFigure();
    // Taken before beginFigure changes the flags, so that endFigure can go back to the state of an
    // enclosing figure, if there is one.
    const std::uint8_t saved = figureFlags_;
    // The outline of a pie runs from the centre to the first point, along the curve and back to
    // the centre, where the cursor stays too.
    if (kind == pieArc) {
        send(Tpl::penUpPoint, {centre.x(), centre.y()});
        beginFigure(1);
        send(Tpl::penDownPointPenDown, {first.x(), first.y()});
        if (curve) {
            sendText("BZ");
            sendPointList(&arc.points[1], arc.count - 1);
        }
        send(Tpl::penDownPoint, {centre.x(), centre.y()});
        endFigure(saved);
        setCursorPosition(centre.x(), centre.y());
        return;
    }
    send(Tpl::penUpPoint, {first.x(), first.y()});
    // An open arc has no area, so without a pen it comes down to a move to its end. The closed
    // kinds go on, as their area may still be filled.
    if (kind == openArc && strokeHidden()) {
        moveWithoutStroke(last);
        return;
    }
    beginFigure(kind == openArc ? 0 : 1);
    if (curve) {
        send(Tpl::penDownBezier);
        sendPointList(&arc.points[1], arc.count - 1);
    }
    if (kind == chordArc)
        send(Tpl::penDownPoint, {first.x(), first.y()});
    endFigure(saved);
    // The cursor follows the pen: a chord ends back at its first point, the other two kinds at the
    // end of the curve.
    const GPoint at = kind == chordArc ? first : last;
    setCursorPosition(at.x(), at.y());
}

std::int16_t GPcl5e::visitArcGraphic(GArcGraphic* graphic)
{
    // Where cutsHere holds, drawCut draws the whole graphic instead. Its second argument tells
    // whether the shape encloses an area: false for an open arc or polyline, true for chords,
    // pies, ellipses, polygons and rectangles.
    if (cutsHere())
        return drawCut(graphic, false);
    if (graphic)
        drawArc(graphic->boundingBox(), graphic->startPoint(), graphic->endPoint(), graphic->arcDirection(),
                openArc);
    return takeWriteError();
}

std::int16_t GPcl5e::visitChordGraphic(GChordGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, true);
    if (graphic)
        drawArc(graphic->boundingBox(), graphic->startPoint(), graphic->endPoint(), graphic->arcDirection(),
                chordArc);
    return takeWriteError();
}

std::int16_t GPcl5e::visitPieGraphic(GPieGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, true);
    if (graphic)
        drawArc(graphic->boundingBox(), graphic->startPoint(), graphic->endPoint(), graphic->arcDirection(),
                pieArc);
    return takeWriteError();
}

std::int16_t GPcl5e::visitEllipseGraphic(GEllipseGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, true);
    if (graphic) {
        const GRect& box = graphic->boundingBox();
        // The same point as start and end stands for a full turn. For a box from 0 to 200 across
        // with its top at 50, that point is (100,50).
        const GPoint top(static_cast<std::int16_t>((box.left() + box.right()) / 2), box.top());
        drawArc(box, top, top, graphic->arcDirection(), wholeEllipse);
    }
    return takeWriteError();
}

std::int16_t GPcl5e::visitPolyBezierGraphic(GPolyBezierGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, graphic && graphic->isClosed() != 0);
    if (!graphic || graphic->bezierCount() == 0)
        return takeWriteError();
    enterVectorMode(shapeVectorUpdates);
    pendingPolygon_.clear();
    closeSubFigure();
    const GPoint& start = graphic->startPoint();
    send(Tpl::penUpPoint, {start.x(), start.y()});
    // Without a pen an open curve only moves to its last point; a closed one is still sent because
    // it can be filled.
    if (!graphic->isClosed() && strokeHidden()) {
        const auto count = static_cast<std::uint32_t>(graphic->bezierCount() * GPointListGraphic::pointsPerBezier);
        moveWithoutStroke(*graphic->pointAt(count - 1));
        return takeWriteError();
    }
    // The figure is opened before the path and the two are ended in reverse order. The cursor is
    // set to the start before enterPath, as the curve begins there.
    const std::uint8_t saved = figureFlags_;
    beginFigure(graphic->isClosed());
    setCursorPosition(start.x(), start.y());
    enterPath();
    beginFigure(0);
    send(Tpl::penDownBezier);
    const auto n = static_cast<std::int32_t>(graphic->bezierCount() * GPointListGraphic::pointsPerBezier);
    sendPointList(graphic->pointAt(0), n);
    const GPoint* last = graphic->pointAt(static_cast<std::uint32_t>(n - 1));
    setCursorPosition(last->x(), last->y());
    leavePath();
    endFigure(saved);
    return takeWriteError();
}

std::int16_t GPcl5e::visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic)
{
    // This graphic has no start point: it continues from the current pen position. It therefore
    // neither closes the sub-figure nor ends a figure, so that its curves join whatever outline is
    // already open.
    if (!graphic || graphic->bezierCount() == 0)
        return takeWriteError();
    if (cutsHere())
        return drawCut(graphic, false);
    enterVectorMode(shapeVectorUpdates);
    pendingPolygon_.clear();
    const auto n = static_cast<std::int32_t>(graphic->bezierCount() * GPointListGraphic::pointsPerBezier);
    if (strokeHidden()) {
        moveWithoutStroke(*graphic->pointAt(static_cast<std::uint32_t>(n - 1)));
        return takeWriteError();
    }
    beginFigure(0);
    send(Tpl::penDownBezier);
    sendPointList(graphic->pointAt(0), n);
    const GPoint* last = graphic->pointAt(static_cast<std::uint32_t>(n - 1));
    setCursorPosition(last->x(), last->y());
    return takeWriteError();
}

// ---- Polylines and polygons ---------------------------------------------------------

std::int16_t GPcl5e::visitPolyLineGraphic(GPolyLineGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, false);
    if (!graphic)
        return takeWriteError();
    const GPoint& start = graphic->startPoint();
    // The printer strokes a line of no length as a dot even with flat caps.
    if (!isInPath() && graphic->hasNoLength() &&
        GCap::styleIn(stateFor(SettingKey::graphicState)) == GCap::flat) {
        // The line is skipped but the cursor is still placed, so a drawing that continues from it
        // starts at the right point. Inside a path this shortcut is not taken, as the point
        // belongs to the outline.
        setCursorPosition(start.x(), start.y());
        return takeWriteError();
    }
    enterVectorMode(shapeVectorUpdates);
    pendingPolygon_.clear();
    closeSubFigure();
    // Sends the start as an absolute position; the steps after "PE" count from it.
    send(Tpl::encodedFirstPoint, {start.x(), start.y()});
    setCursorPosition(start.x(), start.y());
    if (graphic->pointCount() > 0 && strokeHidden()) {
        moveWithoutStroke(*graphic->pointAt(graphic->pointCount() - 1));
    } else if (graphic->pointCount() > 0) {
        enterPath();
        beginFigure(0);
        sendText("PE");
        const auto n = static_cast<std::int32_t>(graphic->pointCount());
        sendSteps(start, graphic->pointAt(0), n);
        const GPoint* last = graphic->pointAt(static_cast<std::uint32_t>(n - 1));
        setCursorPosition(last->x(), last->y());
        leavePath();
    }
    return takeWriteError();
}

std::int16_t GPcl5e::visitPolyLineToGraphic(GPolyLineToGraphic* graphic)
{
    if (!graphic || graphic->pointCount() == 0)
        return takeWriteError();
    if (cutsHere())
        return drawCut(graphic, false);
    enterVectorMode(shapeVectorUpdates);
    pendingPolygon_.clear();
    if (strokeHidden()) {
        moveWithoutStroke(*graphic->pointAt(graphic->pointCount() - 1));
        return takeWriteError();
    }
    beginFigure(0);
    sendText("PE");
    const auto n = static_cast<std::int32_t>(graphic->pointCount());
    // The steps are relative, so this is right only while the stored cursor equals the printer's
    // pen position. That is the reason for the setCursorPosition calls at the end of the other
    // drawing methods.
    sendSteps(GPoint(cursorX_, cursorY_), graphic->pointAt(0), n);
    const GPoint* last = graphic->pointAt(static_cast<std::uint32_t>(n - 1));
    setCursorPosition(last->x(), last->y());
    return takeWriteError();
}

std::int16_t GPcl5e::visitPolygonGraphic(GPolygonGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, true);
    if (!graphic)
        return takeWriteError();
    enterVectorMode(shapeVectorUpdates);
    const auto n = static_cast<std::int32_t>(graphic->pointCount());
    // An empty polygon has no point 0 to ask for; the comparison below does not read points in
    // that case, because the remembered list must be non-empty and of equal size.
    const GPoint* points = n ? graphic->pointAt(0) : nullptr;
    const bool same = !pendingPolygon_.empty() && pendingPolygon_.size() == static_cast<std::size_t>(n) &&
                      std::equal(pendingPolygon_.begin(), pendingPolygon_.end(), points);
    // The same polygon drawn twice in a row, say with another brush, is still in the printer's
    // polygon buffer, so filling and edging it again is enough. Inside an enclosing figure the
    // points must be sent regardless, since they add to that outline.
    if (same && !(figureFlags_ & 1)) {
        fillAndEdge();
        return takeWriteError();
    }
    pendingPolygon_.clear();
    if (n == 0)
        return takeWriteError();
    closeSubFigure();
    send(Tpl::encodedFirstPoint, {points[0].x(), points[0].y()});
    const std::uint8_t saved = figureFlags_;
    beginFigure(1);
    sendText("PE");
    // The list starts with the point the pen is already on, so the first step is 0,0. The triangle
    // (0,0), (10,0), (10,10) becomes 0,0 then 10,0 then 0,10 and the closing -10,-10.
    sendSteps(points[0], points, n, &points[0]);
    setCursorPosition(points[n - 1].x(), points[n - 1].y());
    endFigure(saved);
    // Checked after endFigure: a polygon that was part of a larger figure is not in the buffer by
    // itself and must not be remembered.
    if (!(figureFlags_ & 1))
        pendingPolygon_.assign(points, points + n);
    return takeWriteError();
}

// ---- Rectangles -----------------------------------------------------------------

bool GPcl5e::resetClipWindow()
{
    // For fills that are cut to the clip rectangle in software and need no window. True means the
    // printer still has a window set and the caller must send the command that removes it.
    if (!clipWindowSent_)
        return false;
    // With a rectangular clip the window is marked as pending, so that the next drawing that
    // relies on it sends it again; otherwise nothing is left to send.
    if (clipKind_ == 1)
        pendingVector_ |= pendingClipWindow;
    else
        pendingVector_ &= ~std::uint32_t{pendingClipWindow};
    clipWindowSent_ = 0;
    return true;
}

void GPcl5e::drawRectangle(GRect r)
{
    // An empty or inverted rectangle draws nothing and leaves the cursor where it was.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // A rectangle with an edge, or one inside a path, has to go as a real outline. One that is
    // only filled takes the shorter branch below.
    if (isInPath() || penBit()) {
        enterVectorMode(shapeVectorUpdates);
        pendingPolygon_.clear();
        closeSubFigure();
        send(Tpl::encodedFirstPoint, {r.left(), r.top()});
        const std::uint8_t saved = figureFlags_;
        beginFigure(1);
        send(Tpl::encodedRectangle, {0, 0, r.width(), r.height()});
        endFigure(saved);
    } else if (brushBit()) {
        GRect cut = r;
        // Cutting here makes the printer's clip window unnecessary: a rectangle from 0 to 100
        // across under a clip from 50 to 200 is sent as 50 to 100. If nothing remains, nothing is
        // sent.
        if (clipKind_ == 1)
            r.intersection(GRect(clipRect_[0], clipRect_[1], clipRect_[2], clipRect_[3]), cut);
        if (cut.width() > 0 && cut.height() > 0) {
            pendingPolygon_.clear();
            enterVectorMode(unclippedVectorUpdates);
            selectWithTransparency(brushColorKind_, 2);
            const bool reset = resetClipWindow();
            // The window, if one is set, must go before the fill, so that case has its own
            // template with the reset included.
            send(reset ? Tpl::rectangleWindowRelative : Tpl::rectangleRelative,
                 {cut.left(), cut.top(), cut.width(), cut.height()});
        }
    }
    // Uses the uncut corner, whether the rectangle was outlined, filled or clipped away, so the
    // clip does not influence where later drawing starts.
    setCursorPosition(r.left(), r.top());
}

std::int16_t GPcl5e::visitRectangleGraphic(GRectangleGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, true);
    if (!graphic)
        return takeWriteError();
    drawRectangle(graphic->boundingBox());
    return takeWriteError();
}

std::int16_t GPcl5e::visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic)
{
    if (cutsHere())
        return drawCut(graphic, true);
    if (!graphic)
        return takeWriteError();
    enterVectorMode(shapeVectorUpdates);
    pendingPolygon_.clear();
    const GRect& box = graphic->boundingBox();
    // The corner size is the full width and height of the corner's ellipse, and the templates need
    // half of each. A size of 40 by 20 gives 20 and 10 and so the Bezier form; 40 by 40 gives the
    // arc form.
    const std::int32_t e = graphic->cornerSize().x() / 2, f = graphic->cornerSize().y() / 2;
    closeSubFigure();
    send(Tpl::penUpRadius, {box.left(), box.top(), 0, 0, e});
    const std::uint8_t saved = figureFlags_;
    beginFigure(1);
    sendText(e == f ? roundedCornerArcs : roundedCornerCurves,
             {box.left(), box.top(), box.right(), box.bottom(), e, f});
    endFigure(saved);
    setCursorPosition(box.left(), box.top());
    return takeWriteError();
}

// ---- Paths ----------------------------------------------------------------------

std::int16_t GPcl5e::visitPathGraphic(GPathGraphic* path)
{
    if (cutsHere())
        return drawCut(path, brushBit() || (path && path->isClosed()));
    if (!path)
        return takeWriteError();
    const std::uint8_t saved = figureFlags_;
    // Set before the elements are visited: it makes strokeHidden false for them, so lines without
    // a pen still reach the outline that is to be filled.
    if (brushBit() || path->isClosed())
        figureFlags_ |= 1;
    enterPath();
    // The iterator asks for a non-const composite; the loop only reads the elements.
    MPersistentCompositeIterator it(const_cast<MPersistentComposite&>(path->children()));
    // Each element calls back into the visit methods of this object, which see the path as open
    // and add to it. Children that are not commands are passed over, and write errors are
    // collected once at the end.
    while (it())
        if (auto* element = kindCast<GCommand>(it.key(), GClassId::GCommand))
            (void)element->accept(this);
    leavePath();
    endFigure(saved);
    return takeWriteError();
}

// ---- Scan lines -----------------------------------------------------------------

std::int16_t GPcl5e::visitStartScanLine(GStartScanLine*)
{
    setInScanLines(1);
    selectColor(brushColorKind_, 2);
    return takeWriteError();
}

std::int16_t GPcl5e::visitEndScanLine(GEndScanLine*)
{
    setInScanLines(0);
    return takeWriteError();
}

std::int16_t GPcl5e::visitScanLineGraphic(GScanLineGraphic* graphic)
{
    // A scan line is fill alone, so without a brush there is nothing to draw.
    if (!graphic || graphic->pointCount() == 0 || brushColorKind_ == nullSourceKind)
        return takeWriteError();
    // One graphic covers a single row, so the first point gives y for all its runs, and a row
    // outside the clip is dropped before anything is sent.
    const std::int16_t y = graphic->pointAt(0)->y();
    if (clipKind_ == 1 && (y < clipRect_[1] || y > clipRect_[3]))
        return takeWriteError();
    enterVectorMode(unclippedVectorUpdates);
    // The start of the scan lines may have selected the brush in PCL (after
    // text): the runs are QV-GL/2 fills and need it there.
    selectColor(brushColorKind_, 2);
    applyPatternTransparency(transparencyForKind(brushColorKind_));
    // The runs are cut to the clip rectangle below, so a window left from an earlier shape is
    // removed rather than relied on.
    if (resetClipWindow())
        send(Tpl::inputWindowReset);
    // A scale below 1/100 would divide the run height by zero.
    const std::int32_t d = std::max(1, tplTruncate(scaleY_ * 100.0f));
    // Under a clip region each run is cut to the region's runs of the row.
    const std::vector<GPoint> allowed =
        cutsHere() ? clipRegion_.rowRuns(y) : std::vector<GPoint>{GPoint(-32768, 32767)};
    // The points here are not positions: x holds the start of a run and y its end. Without a clip
    // region the single allowed run spans the whole 16-bit range and cuts nothing.
    for (const GPoint& run : graphic->coveredRuns()) {
        for (const GPoint& in : allowed) {
            // Takes the common part of both runs: 10 to 50 against 30 to 80 leaves 30 to 50, sent
            // with a width of 20. Runs that do not meet get an end before their start and are
            // dropped by the test before sending.
            std::int32_t x0 = std::max(run.x(), in.x()), x1 = std::min(run.y(), in.y());
            if (clipKind_ == 1) {
                if (x1 < clipRect_[0] || x0 > clipRect_[2])
                    continue;
                x0 = std::max<std::int32_t>(x0, clipRect_[0]);
                x1 = std::min<std::int32_t>(x1, clipRect_[2]);
            }
            if (x1 > x0)
                send(Tpl::scanLineRun, {x0, y, x1 - x0, d});
        }
    }
    return takeWriteError();
}

// ---- Raster ---------------------------------------------------------------------

std::int16_t GPcl5e::visitRasterGraphic(GRasterGraphic* graphic)
{
    if (!graphic)
        return takeWriteError();
    if (cutsHere()) {
        // A clipped image is an image: one under each upright rectangle of
        // the region it covers.
        GRect destination;
        graphic->destinationRect(destination);
        // A mirrored picture has its edges swapped, and the intersection below needs them in
        // order.
        destination.normalize();
        GRect box;
        // Limits the split to the part of the region under the picture, so rectangles elsewhere on
        // the page do not each start a raster.
        destination.intersection(clipRegion_.bounds(), box);
        for (const GRect& part : regionRectangles(box)) {
            const GClipToSingleRectangle one(part, 0, 1, 0);
            if (const std::int16_t result = drawRaster(graphic, &one); result != 0)
                return result;
        }
        return takeWriteError();
    }
    return drawRaster(graphic, stateClip(stateFor(SettingKey::graphicState)));
}

// Works in the picture's own coordinates first: the page box is cut by the clip, source and
// destination are cut by that box, and a mirrored image is turned upright. Only then is the result
// converted to device dots and handed to writeRaster.
std::int16_t GPcl5e::drawRaster(GRasterGraphic* graphic, const GClip* clip)
{
    enterPclMode(allPclUpdates, 0);
    selectColor(brushColorKind_, 2, 1);
    const Transform t = currentTransform();
    const float sx = t.scale.x(), sy = t.scale.y();
    const GMedia* m = pageMedium_;
    // Without a page medium the largest 16-bit coordinate serves as the page size, so the page
    // cuts nothing.
    const std::int32_t w = m ? m->printableSize().x() : 32767, h = m ? m->printableSize().y() : 32767;
    const std::int32_t preScaled = graphic->isPreScaled();
    GRect box;
    // A pre-scaled picture is already measured in device dots: it is shifted by the origin but not
    // scaled, here and in toDevice.
    if (preScaled) {
        box = GRect(0, 0, clamp16(w), clamp16(h));
    } else {
        // The origin here counts from the printable area's corner, which is
        // the device's 0: the page box starts there, not a margin further in.
        // The origin is in device dots, so a page shrunk into a cell takes
        // it back through the scale (else its margin's part of an image is
        // cut off the cell's edge).
        const auto back = [](std::int32_t device, std::int32_t origin, float s) {
            // The inverse of toDevice: with an origin of 100 and a scale of 0.5, device position
            // 2400 goes back to 4600, and 100 + 4600 * 0.5 is 2400 again.
            return clamp16(tplTruncate((static_cast<float>(device) - static_cast<float>(origin)) / s));
        };
        box = GRect(back(0, t.x, sx), back(0, t.y, sy), back(w, t.x, sx), back(h, t.y, sy));
        // A negative scale swaps the edges when dividing.
        box.normalize();
    }
    GRect clipBox;
    if (clip && clip->region() != 1 && clip->bounds(clipBox)) {
        clipBox.intersection(box, box);
        // A clip that misses the page box ends the work before the image is touched.
        if (box.width() <= 0 || box.height() <= 0)
            return takeWriteError();
    }
    GRect source, destination;
    const GClipToRectangle boxClip(box, 0, 1, 0);
    // A cut through a source pixel keeps the whole pixel, its destination
    // reaching past the box: the box then cuts the rows and columns, where
    // squeezing that source into the box would shift the picture.
    const bool cutInPixel = !graphic->clipRects(&boxClip, source, destination);
    // A mirrored picture goes as its bitmap turned over, cut the same way.
    UprightRaster upright;
    if (!uprightRaster(graphic->image(), source, destination, upright, &box))
        return takeWriteError();
    // The rectangles now refer to upright.image and not to the original bitmap, so image, source
    // and destination must be used together from here on.
    source = upright.source;
    destination = upright.destination;
    GRect inBox;
    box.intersection(destination, inBox);
    // Tells whether the destination reaches outside the box; if so, writeRaster must be given a
    // clip even when the caller had none.
    const bool pastBox = cutInPixel || !(inBox == destination);
    const auto toDevice = [&](const GRect& r) {
        if (preScaled)
            return GRect(clamp16(r.left() + t.x), clamp16(r.top() + t.y), clamp16(r.right() + t.x),
                         clamp16(r.bottom() + t.y));
        const auto dx = [&](std::int32_t x) {
            // Each edge is converted by itself and the width follows from the edges. At a scale of
            // 0.5, 0 to 5 becomes 0 to 2 and 5 to 10 becomes 2 to 5, so neighbouring images meet
            // without a gap, which rounding the widths would not ensure.
            return clamp16(tplTruncate(static_cast<float>(t.x) + static_cast<float>(x) * sx));
        };
        const auto dy = [&](std::int32_t y) {
            return clamp16(tplTruncate(static_cast<float>(t.y) + static_cast<float>(y) * sy));
        };
        return GRect(dx(r.left()), dy(r.top()), dx(r.right()), dy(r.bottom()));
    };
    const GRect deviceDestination = toDevice(destination);
    const GRect deviceBox = toDevice(box);
    // A narrow box can shrink to nothing in device dots, and then no raster is started.
    if (deviceBox.width() > 0 && deviceBox.height() > 0) {
        const GClipToRectangle deviceClip(deviceBox, 0, 1, 0);
        writeRaster(upright.image, clip || pastBox ? &deviceClip : nullptr, source, deviceDestination, 0, 0,
                    preScaled);
    }
    return takeWriteError();
}
