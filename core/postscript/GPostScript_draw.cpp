// The back-end's drawing: paths, scan-line runs and the graphic attributes
// (pens, brushes, line style, fill rule, clips and the page transform),
// written as operators of the main procset in device dots.

#include "GPostScript.h"
#include "GRasterOperation.h"

#include "GArcGraphic.h"
#include "GBrush.h"
#include "GCap.h"
#include "GChordGraphic.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GColor.h"
#include "GColorMap.h"
#include "GColorPaint.h"
#include "GDashedPen.h"
#include "GEllipseGraphic.h"
#include "GEnumAttribute.h"
#include "GFillMode.h"
#include "GHalftone.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPathGraphic.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRGBColor.h"
#include "GRangeAttribute.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MPersistentCompositeIterator.h"

#include <cmath>

namespace {

// Every attribute visit ends here: the attribute is sent.
void sent(GAttribute* attribute)
{
    // Null is allowed because the visits pass their argument on without a check.
    if (attribute)
        attribute->setChanged(0);
}

} // namespace

// Starts a path only for a figure that stands alone. Inside a path graphic the figure's segments
// join the path that visitPathGraphic has begun, which a new path would discard.
void GPostScript::openPath()
{
    if (!isInPath())
        writer_->psNewPath();
}

// Paints the finished figure; joining its end to its start is left to psClosePath. Inside a path
// nothing is painted here, because the enclosing graphic paints the whole outline once at its end.
void GPostScript::closePath()
{
    if (!isInPath())
        writer_->psPaintPath();
}

// A line, an arc or an open curve has no inside: the pen alone draws it.
void GPostScript::strokeOpenFigure()
{
    if (!isInPath())
        writer_->psStrokePath();
}

// ---- Paths and scan-line runs ------------------------------------------------------------

std::int16_t GPostScript::visitPathGraphic(GPathGraphic* path)
{
    switchMode(drawingMode);
    openPath();
    if (path) {
        // From here to leavePath isInPath holds, so the children neither start nor paint a path of
        // their own. leavePath has to come before the paint test below, or the outermost path
        // would count as nested and stay unpainted.
        enterPath();
        MPersistentCompositeIterator it(const_cast<MPersistentComposite&>(path->children()));
        while (it())
            if (auto* element = dynamic_cast<GCommand*>(it.key()))
                element->accept(this);
        leavePath();
        if (path->isClosed())
            writer_->psClosePath();
        // A nested path leaves the painting to the outermost one. A clip path must stay unpainted,
        // since painting uses up the current path that visitClipToPath still needs for psClipPath.
        if (!isInPath() && !isBuildingClipPath())
            writer_->psPaintPath();
    } else if (!isInPath() && !isBuildingClipPath()) {
        writer_->psPaintPath();
    }
    // The visits do not test for errors after each operator; a write that failed on the way is
    // reported here, at the end.
    return takeWriteError();
}

// ---- Shapes --------------------------------------------------------------------------------

void GPostScript::writeArcShape(GPointListGraphic* graphic, bool pie)
{
    const GRect& box = graphic->boundingBox();
    // Taken as copies so that the swap leaves the graphic's own points alone. With direction 0, a
    // start of (10, 0) and an end of (0, 10) go out as (0, 10) and (10, 0).
    GPoint start = graphic->startPoint();
    GPoint end = graphic->endPoint();
    // The sweep follows the procset's arc direction; the points swap instead.
    if (graphic->arcDirection() == 0)
        std::swap(start, end);
    if (pie)
        writer_->psPie(box.left(), box.top(), box.right(), box.bottom(), start.x(), start.y(), end.x(),
                       end.y());
    else
        writer_->psChord(box.left(), box.top(), box.right(), box.bottom(), start.x(), start.y(), end.x(),
                         end.y());
    closePath();
    setCurrentPoint(box.left(), box.top());
}

std::int16_t GPostScript::visitArcGraphic(GArcGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic) {
        const GRect& box = graphic->boundingBox();
        const GPoint& start = graphic->startPoint();
        const GPoint& end = graphic->endPoint();
        // The arc passes its direction on as a flag, 1 for any non-zero value, so its points keep
        // their order, unlike those of the pie and the chord.
        writer_->psArc(box.left(), box.top(), box.right(), box.bottom(), start.x(), start.y(), end.x(),
                       end.y(), graphic->arcDirection() != 0 ? 1 : 0);
    }
    strokeOpenFigure();
    return takeWriteError();
}

// Common body of the chord and pie visits. writeArcShape paints the figure itself through
// closePath; for a null graphic closePath is called here, so the path begun above is still ended.
std::int16_t GPostScript::drawArcShape(GPointListGraphic* graphic, bool pie)
{
    switchMode(drawingMode);
    openPath();
    if (graphic)
        writeArcShape(graphic, pie);
    else
        closePath();
    return takeWriteError();
}

std::int16_t GPostScript::visitChordGraphic(GChordGraphic* graphic)
{
    return drawArcShape(graphic, false);
}

std::int16_t GPostScript::visitPieGraphic(GPieGraphic* graphic)
{
    return drawArcShape(graphic, true);
}

std::int16_t GPostScript::visitEllipseGraphic(GEllipseGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic) {
        const GRect& box = graphic->boundingBox();
        writer_->psEllipse(box.left(), box.top(), box.right(), box.bottom());
        setCurrentPoint(box.left(), box.top());
    }
    // Runs for a null graphic too, which ends the path that openPath began.
    closePath();
    return takeWriteError();
}

std::int16_t GPostScript::visitRectangleGraphic(GRectangleGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic) {
        const GRect& box = graphic->boundingBox();
        writer_->psRectangle(box.left(), box.top(), box.right(), box.bottom(), !isInPath());
        setCurrentPoint(box.left(), box.top());
    }
    return takeWriteError();
}

std::int16_t GPostScript::visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic) {
        const GRect& box = graphic->boundingBox();
        const GPoint& corner = graphic->cornerSize();
        writer_->psRoundRectangle(box.left(), box.top(), box.right(), box.bottom(), corner.x(), corner.y(),
                                  !isInPath());
        setCurrentPoint(box.left(), box.top());
    }
    closePath();
    return takeWriteError();
}

// Writes the count, then x and y of each point, so 3 points give the count 3 and six integers. At
// least one point is required, which the callers check: with n at 0, n - 1 would wrap to
// 0xFFFFFFFF. The last point becomes the current point, from which a following line or curve
// continues.
void GPostScript::writePolyLinePoints(GPointListGraphic* graphic)
{
    const std::uint32_t n = graphic->pointCount();
    writer_->psPolyLine(static_cast<std::int32_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const GPoint* point = graphic->pointAt(i);
        writer_->psWriteInt(point->x());
        writer_->psWriteInt(point->y());
    }
    const GPoint* last = graphic->pointAt(n - 1);
    setCurrentPoint(last->x(), last->y());
}

void GPostScript::writeBezierPoints(GPointListGraphic* graphic)
{
    // The count is in points, not curves: 2 curves give 6, two control points and an end point for
    // each. The start is not among them, so the caller has to set it first. A count of 0 would
    // make n - 1 wrap, and both callers rule it out.
    const std::uint32_t n = 3 * graphic->bezierCount();
    writer_->psPolyBezier(static_cast<std::int32_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const GPoint* point = graphic->pointAt(i);
        writer_->psWriteInt(point->x());
        writer_->psWriteInt(point->y());
    }
    const GPoint* last = graphic->pointAt(n - 1);
    setCurrentPoint(last->x(), last->y());
}

std::int16_t GPostScript::visitPolyLineGraphic(GPolyLineGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic) {
        const GPoint& start = graphic->startPoint();
        writer_->psMoveLine(start.x(), start.y());
        setCurrentPoint(start.x(), start.y());
        // A line of no length strokes to nothing here whatever its cap;
        // with a square cap the other printers print the cap's square, so
        // it goes out one dot long.
        const bool squareDot = !isInPath() && graphic->hasNoLength() &&
                               GCap::styleIn(stateFor(SettingKey::graphicState)) == GCap::square;
        // squareDot has to be worked out before this call: isInPath holds from here to leavePath
        // and would turn it off.
        enterPath();
        if (squareDot) {
            // A line from (100, 50) to itself goes out as one segment to (101, 50). The tracked
            // current point stays at (100, 50), so the extra dot does not shift what is drawn
            // next.
            writer_->psPolyLine(1);
            writer_->psWriteInt(start.x() + 1);
            writer_->psWriteInt(start.y());
        } else if (graphic->pointCount() > 0) {
            writePolyLinePoints(graphic);
        }
        leavePath();
    }
    strokeOpenFigure();
    return takeWriteError();
}

// Inside a path the new segments simply go on from its last point. Outside, the earlier stroke or
// fill has left PostScript without a current point, so a new path is begun at the position tracked
// in currentX_ and currentY_.
void GPostScript::continueFromCurrentPoint()
{
    if (isInPath())
        return;
    writer_->psNewPath();
    writer_->psMoveLine(currentX_, currentY_);
}

std::int16_t GPostScript::visitPolyLineToGraphic(GPolyLineToGraphic* graphic)
{
    switchMode(drawingMode);
    // Leaving before any path is begun means an empty figure writes no drawing operators, and
    // writePolyLinePoints keeps its rule of at least one point.
    if (!graphic || graphic->pointCount() == 0)
        return takeWriteError();
    continueFromCurrentPoint();
    writePolyLinePoints(graphic);
    strokeOpenFigure();
    return takeWriteError();
}

std::int16_t GPostScript::visitPolygonGraphic(GPolygonGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic && graphic->pointCount() > 0) {
        const GPoint* first = graphic->pointAt(0);
        // Point 0 goes out twice, once as the move and again at the head of the list, so a
        // triangle is a move and three points. psClosePath then draws the side from the last point
        // back to the first.
        writer_->psMoveLine(first->x(), first->y());
        writePolyLinePoints(graphic);
        writer_->psClosePath();
        closePath();
    }
    return takeWriteError();
}

std::int16_t GPostScript::visitPolyBezierGraphic(GPolyBezierGraphic* graphic)
{
    switchMode(drawingMode);
    openPath();
    if (graphic && graphic->bezierCount() > 0) {
        // No curve list is written for a null graphic or a count of 0; both fall through to the
        // stroke at the end.
        const GPoint start = graphic->startPoint();
        writer_->psMoveLine(start.x(), start.y());
        setCurrentPoint(start.x(), start.y());
        enterPath();
        writeBezierPoints(graphic);
        leavePath();
        // writeBezierPoints has left the end of the last curve in currentX_ and currentY_, so this
        // finds an outline that ends exactly where it began. Such an outline has an inside and is
        // closed and painted; a curve from (0, 0) that ends at (0, 1) is stroked only.
        if (currentX_ == start.x() && currentY_ == start.y()) {
            writer_->psClosePath();
            closePath();
            return takeWriteError();
        }
    }
    strokeOpenFigure();
    return takeWriteError();
}

std::int16_t GPostScript::visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic)
{
    switchMode(drawingMode);
    // As in visitPolyLineToGraphic, an empty figure must leave before a path is begun;
    // writeBezierPoints needs at least one curve.
    if (!graphic || graphic->bezierCount() == 0)
        return takeWriteError();
    continueFromCurrentPoint();
    writeBezierPoints(graphic);
    strokeOpenFigure();
    return takeWriteError();
}

std::int16_t GPostScript::visitScanLineGraphic(GScanLineGraphic* graphic)
{
    switchMode(drawingMode);
    const std::vector<GPoint> runs = graphic ? graphic->coveredRuns() : std::vector<GPoint>();
    // A row without covered runs writes nothing, which also keeps front() from being called on an
    // empty vector.
    if (!runs.empty()) {
        // Point 0 holds the row in y; each run its start in x and its end
        // in y, here in order and apart.
        const std::int32_t y = graphic->pointAt(0)->y();
        std::int32_t previousEnd = runs.front().x();
        writer_->psScanLine(y, previousEnd, static_cast<std::int32_t>(runs.size()));
        for (const GPoint& run : runs) {
            // Each run goes out as the gap since the previous end and then its length. Runs (10,
            // 20) and (25, 30) have the start 10 in the header and follow as 0 10 5 5. The gaps
            // cannot be negative because the runs are in order and apart.
            writer_->psWriteInt(run.x() - previousEnd);
            writer_->psWriteInt(run.y() - run.x());
            previousEnd = run.y();
        }
    }
    return takeWriteError();
}

// Opens a group of scan lines; visitEndScanLine has to follow to clear the flag and write the
// closing operator.
std::int16_t GPostScript::visitStartScanLine(GStartScanLine*)
{
    switchMode(drawingMode);
    setInScanLines(1);
    writer_->psStartScanLines();
    return takeWriteError();
}

std::int16_t GPostScript::visitEndScanLine(GEndScanLine*)
{
    setInScanLines(0);
    writer_->psEndScanLines();
    return takeWriteError();
}

// ---- Pens and brushes ------------------------------------------------------------------------

void GPostScript::writePenPaint(GPen* pen)
{
    writer_->psSetLineWidth(pen->width());
    // A pen without a paint sets its width only, and the colour or pattern in force stays.
    if (GPaint* paint = pen->paint())
        paint->acceptAsPen(this);
}

std::int16_t GPostScript::visitPen(GPen* pen)
{
    switchMode(drawingMode);
    if (pen) {
        // The dash pattern is part of the graphics state and outlives the pen that set it, so a
        // plain pen has to reset it.
        writer_->psSetSolidLine();
        writePenPaint(pen);
    }
    sent(pen);
    return takeWriteError();
}

std::int16_t GPostScript::visitDashedPen(GDashedPen* pen)
{
    switchMode(drawingMode);
    if (pen) {
        // setdash refuses negative lengths and an array of zeros (a
        // rangecheck that ends the job): such a pen strokes solid.
        const std::int16_t* dashes = pen->dashes();
        const std::uint32_t count = dashes ? pen->dashCount() : 0;
        // Both tests are needed: {3, -1} fails the first, {0, 0} fails the second, and {3, 0}
        // passes both and is written as a dash. A null array counts as empty and gives a solid
        // line.
        bool usable = count > 0;
        bool anyLength = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            usable = usable && dashes[i] >= 0;
            anyLength = anyLength || dashes[i] > 0;
        }
        if (usable && anyLength)
            writer_->psSetDash(dashes, count);
        else
            writer_->psSetSolidLine();
        writePenPaint(pen);
    }
    sent(pen);
    return takeWriteError();
}

std::int16_t GPostScript::visitNoPen(GNoPen* pen)
{
    switchMode(drawingMode);
    writer_->psPenNull();
    sent(pen);
    return takeWriteError();
}

std::int16_t GPostScript::visitBrush(GBrush* brush)
{
    switchMode(drawingMode);
    // A brush without a paint writes nothing, so the one in force stays, yet it is still marked as
    // sent below.
    if (GPaint* paint = brush ? brush->paint() : nullptr)
        paint->acceptAsBrush(this);
    sent(brush);
    return takeWriteError();
}

std::int16_t GPostScript::visitNoBrush(GNoBrush* brush)
{
    switchMode(drawingMode);
    writer_->psBrushNull();
    sent(brush);
    return takeWriteError();
}

void GPostScript::setPenPattern(GRasterPaint* paint)
{
    // When the pattern cannot be downloaded, the pen draws nothing instead of going on with an
    // earlier colour.
    if (downloadPattern(paint, 2))
        writer_->psPenPattern(2);
    else
        writer_->psPenNull();
}

// Gives the colour to paint with under the raster operation in force. An empty result means that
// the shape would leave the page as it is; setPenColor and setBrushColor then select the null pen
// or brush.
std::optional<RasterOperationResult::Rgb> GPostScript::paintedColour(const GRGBColor& rgb)
{
    const RasterOperationResult::Rgb colour{rgb.red(), rgb.green(), rgb.blue()};
    GAttribute* state = stateFor(SettingKey::graphicState);
    const auto* rop =
        state ? dynamic_cast<const GRasterOperation*>(state->findByClassId(GClassId::GRasterOperation))
              : nullptr;
    // Without a raster operation in the graphic state, or with one of code form 2, the colour is
    // used unchanged.
    if (!rop || rop->codeForm() == 2)
        return colour;
    // The language has no raster operations: a shape paints what the
    // operation gives for its own black (the source) under this colour
    // (the pattern), over white paper where the result depends on the page.
    const RasterOperationResult result(static_cast<std::uint8_t>(rop->code() & 0xFF), colour);
    constexpr RasterOperationResult::Rgb black{0, 0, 0}, white{255, 255, 255};
    // This is tested before a colour is computed because over() assumes white paper: its result
    // would cover what is already on the page, where the operation should leave it alone.
    if (result.keepsPage(black))
        return std::nullopt;
    return result.over(black, white);
}

void GPostScript::setPenColor(GColorPaint* paint)
{
    // A paint without a colour changes nothing, and the pen set before stays in force.
    GColor* color = paint ? paint->color() : nullptr;
    if (!color)
        return;
    const std::optional<RasterOperationResult::Rgb> rgb = paintedColour(color->rgb());
    if (!rgb) {
        writer_->psPenNull();
        return;
    }
    // The pen's colour selects the RGB image colour space in grey output too.
    writer_->psSetImageColorSpace(1);
    if (colorOutput_)
        writer_->psPenRGB((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    else
        writer_->psPenGray(greyLevel((*rgb)[0], (*rgb)[1], (*rgb)[2]));
}

void GPostScript::setBrushPattern(GRasterPaint* paint)
{
    // The second argument tells the two uses apart, 1 for the brush and 2 for the pen. A failed
    // download gives the null brush, as setPenPattern does for the pen.
    if (downloadPattern(paint, 1))
        writer_->psBrushPattern();
    else
        writer_->psBrushNull();
}

void GPostScript::setBrushColor(GColorPaint* paint)
{
    GColor* color = paint ? paint->color() : nullptr;
    if (!color)
        return;
    const std::optional<RasterOperationResult::Rgb> rgb = paintedColour(color->rgb());
    if (!rgb) {
        writer_->psBrushNull();
        return;
    }
    // The image colour space follows the kind of output here, 1 for colour and 0 for grey. Pen and
    // brush set the same value, so the one sent last decides it.
    if (colorOutput_) {
        writer_->psSetImageColorSpace(1);
        writer_->psBrushRGB((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    } else {
        writer_->psSetImageColorSpace(0);
        writer_->psBrushGray(greyLevel((*rgb)[0], (*rgb)[1], (*rgb)[2]));
    }
}

// ---- Line style and fill rule --------------------------------------------------------------

std::int16_t GPostScript::visitCap(GCap* cap)
{
    switchMode(drawingMode);
    if (cap) {
        // PostScript numbers its caps 0 butt, 1 round and 2 projecting square, so the styles
        // cannot be passed on as they are: 0 becomes 1, 1 (square) becomes 2 and 2 becomes 0. Any
        // other style leaves the cap in force.
        switch (cap->capStyle()) {
        case 0:
            writer_->psSetLineCap(1);
            break;
        case 1:
            writer_->psSetLineCap(2);
            break;
        case 2:
            writer_->psSetLineCap(0);
            break;
        default:
            break;
        }
    }
    sent(cap);
    return takeWriteError();
}

std::int16_t GPostScript::visitJoint(GJoint* joint)
{
    switchMode(drawingMode);
    // Style 3 (no join) has no counterpart in setlinejoin: the join in
    // force stays.
    if (joint && joint->joinStyle() >= 0 && joint->joinStyle() <= 2)
        writer_->psSetLineJoin(joint->joinStyle());
    // The mark is cleared even for a style that was not written.
    sent(joint);
    return takeWriteError();
}

std::int16_t GPostScript::visitMiterJoint(GMiterJoint* joint)
{
    switchMode(drawingMode);
    if (joint) {
        // setmiterlimit refuses values below 1 with a rangecheck.
        const float limit = joint->miterLimit();
        // The preset 1 also covers NaN and infinity. Fractions are cut off, so 10.7 gives 10,
        // while 0.5 gives 1 and 70000 gives 65535. The upper bound is tested before the cast
        // because converting a float too large for the integer type is undefined.
        std::int32_t value = 1;
        if (std::isfinite(limit) && limit >= 1.0f)
            value = limit >= 65535.0f ? 65535 : static_cast<std::int32_t>(limit);
        writer_->psSetMiterLimit(value);
        // PostScript applies the miter limit to join 0 only, so the join is set along with it.
        writer_->psSetLineJoin(0);
    }
    sent(joint);
    return takeWriteError();
}

std::int16_t GPostScript::visitFillMode(GFillMode* fillMode)
{
    switchMode(drawingMode);
    // The writer numbers the two rules the other way round: 0 goes out as 1 and 1 as 0. Any other
    // value leaves the rule in force.
    if (fillMode && fillMode->fillMode() == 0)
        writer_->psSetFillMode(1);
    else if (fillMode && fillMode->fillMode() == 1)
        writer_->psSetFillMode(0);
    sent(fillMode);
    return takeWriteError();
}

std::int16_t GPostScript::visitColorMap(GColorMap* colorMap)
{
    switchMode(drawingMode);
    // A colour map has no operator of its own here; the visit just clears the mark.
    sent(colorMap);
    return takeWriteError();
}

std::int16_t GPostScript::visitHalftone(GHalftone* halftone)
{
    switchMode(drawingMode);
    sent(halftone);
    return takeWriteError();
}

// ---- Clips ---------------------------------------------------------------------------------

std::int32_t GPostScript::writeClipMode(const GClip* clip)
{
    // Sends the rule ahead of the clip operator that will use it. A rule other than 0 or 1 is not
    // written. The region comes back for the caller to pass on, with anything but 0 or 1 turned
    // into 0.
    if (clip->fillRule() == 0 || clip->fillRule() == 1)
        writer_->psSetClipMode(clip->fillRule());
    return clip->region() == 0 || clip->region() == 1 ? clip->region() : 0;
}

std::int16_t GPostScript::visitClipToPage(GClipToPage* clip)
{
    switchMode(drawingMode);
    // The PostScript clip operator can only narrow the clip in force, so returning to the whole
    // page takes a reset.
    writer_->psInitClip();
    sent(clip);
    return takeWriteError();
}

std::int16_t GPostScript::visitClipToPath(GClipToPath* clip)
{
    switchMode(drawingMode);
    if (clip) {
        // While this is set, visitPathGraphic leaves the outline unpainted, so it is still the
        // current path when psClipPath takes it. It has to be cleared afterwards, or later paths
        // would not be painted either.
        setBuildingClipPath(1);
        const std::int32_t region = writeClipMode(clip);
        if (GPathGraphic* path = clip->path())
            path->accept(this);
        writer_->psClipPath(region);
        setBuildingClipPath(0);
    }
    sent(clip);
    return takeWriteError();
}

std::int16_t GPostScript::visitClipToRectangle(GClipToRectangle* clip)
{
    switchMode(drawingMode);
    if (clip) {
        const std::int32_t region = writeClipMode(clip);
        const std::uint32_t count = clip->rectangleCount();
        GRect r;
        if (count == 1) {
            clip->rectangleAt(0, r);
            writer_->psClipRectangle(r.left(), r.top(), r.right(), r.bottom(), region);
        } else if (count > 1) {
            // The rectangles are gathered in one path and clipped to once. Intersecting the clip
            // with them one at a time would leave only the area they all share. The false passed
            // below just adds each rectangle to the path.
            writer_->psNewPath();
            for (std::uint32_t i = 0; i < count; ++i) {
                clip->rectangleAt(i, r);
                writer_->psRectangle(r.left(), r.top(), r.right(), r.bottom(), false);
            }
            writer_->psClipPath(region);
        }
    }
    sent(clip);
    return takeWriteError();
}

std::int16_t GPostScript::visitClipToSingleRectangle(GClipToSingleRectangle* clip)
{
    switchMode(drawingMode);
    if (clip) {
        const std::int32_t region = writeClipMode(clip);
        const GRect& r = clip->rectangle();
        writer_->psClipRectangle(r.left(), r.top(), r.right(), r.bottom(), region);
    }
    sent(clip);
    return takeWriteError();
}

// ---- Settings and the page transform ---------------------------------------------------------

std::int16_t GPostScript::visitValueAttribute(GValueAttribute* attribute)
{
    // This is the one key the drawing side takes from value attributes, and any non-zero value is
    // stored as 1. Nothing is written for it, so no mode switch is needed.
    if (attribute && attribute->key() == SettingKey::coordinateSwitching)
        coordinateSwitching_ = attribute->value() != 0 ? 1 : 0;
    sent(attribute);
    return takeWriteError();
}

std::int16_t GPostScript::visitStringAttribute(GStringAttribute* attribute)
{
    sent(attribute);
    return takeWriteError();
}

std::int16_t GPostScript::visitEnumAttribute(GEnumAttribute* attribute)
{
    if (attribute) {
        // The entries are attributes with marks of their own, so each is cleared as well as the
        // container.
        for (int i = 0; i < attribute->entries(); ++i)
            sent(attribute->at(static_cast<std::uint32_t>(i)));
        sent(attribute);
    }
    return takeWriteError();
}

std::int16_t GPostScript::visitRangeAttribute(GRangeAttribute* attribute)
{
    sent(attribute);
    return takeWriteError();
}

std::int16_t GPostScript::visitTransformAttribute(GTransformAttribute* transform)
{
    // Between pages the attribute stays changed; the page start sends it.
    if (!transform || !isInPage())
        return takeWriteError();
    switchMode(drawingMode);
    PSLIB& w = *writer_;
    // Starting again from the device transform makes the new one replace the old instead of adding
    // to it. PostScript applies each following step in the coordinates left by the one before, so
    // translate, rotate and scale must keep this order.
    w.psSetDeviceTransform();
    GPoint origin;
    transform->origin(origin);
    if (origin.x() != 0 || origin.y() != 0)
        w.psTranslate(origin.x(), origin.y());
    // The writer gets the angle with its sign turned: 90 goes out as -90.
    if (transform->angle() != 0)
        w.psRotate(-static_cast<float>(transform->angle()));
    GScaleFactors scale;
    transform->scale(scale);
    // Steps that would change nothing are left out, so origin (0, 0), angle 0 and scale 1 write
    // just the reset above.
    if (scale.x() != 1.0f || scale.y() != 1.0f)
        w.psScale(scale.x(), scale.y());
    sent(transform);
    return takeWriteError();
}
