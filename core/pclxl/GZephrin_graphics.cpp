// Vector drawing and graphic state of the PCL XL back-end: paths and their
// relative point runs, the paint sequence, pens, brushes, lines, clips,
// raster operations, colour settings and the page transform.

#include "GZephrin.h"

#include "GBrush.h"
#include "GCap.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GColor.h"
#include "GColorMap.h"
#include "GColorPaint.h"
#include "GCommand.h"
#include "GConfiguration.h"
#include "GDashedPen.h"
#include "GEnumAttribute.h"
#include "GFillMode.h"
#include "GGraphicBundle.h"
#include "GHalftone.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GOSFactory.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRangeAttribute.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GScaleFactors.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MPersistentComposite.h"
#include "MPersistentCompositeIterator.h"
#include "XlOperators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// ClipRegion of a clip's region: outside is the exterior, anything else the interior.
std::uint8_t clipRegion(std::int32_t region)
{
    return region == 1 ? 1 : 0;
}

// SetClipMode for a set fill rule (even-odd 1, non-zero winding 0).
void sendClipMode(XlStream* s, std::int32_t fillRule)
{
    // The numbering is turned round between the two sides; a fill rule other than 0 or 1 sends
    // nothing, so the printer keeps its present clip mode.
    if (fillRule == 0)
        xlSetClipMode(s, 1);
    else if (fillRule == 1)
        xlSetClipMode(s, 0);
}

// The work buffer of point differences: on the stack for the usual short
// shape (every shape passes here), else from the platform allocator.
class DifferenceBuffer {
public:
    explicit DifferenceBuffer(std::size_t count)
    {
        // count is in points of two coordinates each, so the 256 places hold 128 points; 129
        // points take 516 bytes from the allocator.
        if (count <= few_.size() / 2) {
            data_ = few_.data();
            return;
        }
        const std::size_t bytes = count * sizeof(std::int16_t) * 2;
        GOSFactory* platform = GOSFactory::instance();
        platform_ = platform;
        // A failed allocation leaves data_ null instead of throwing, so the user of the buffer has
        // to test data() before writing.
        data_ = static_cast<std::int16_t*>(platform ? platform->allocate(bytes)
                                                    : ::operator new(bytes, std::nothrow));
    }
    ~DifferenceBuffer()
    {
        if (!data_ || data_ == few_.data())
            return;
        // The block goes back to the allocator that gave it, remembered from the constructor
        // rather than asked for again.
        if (platform_)
            platform_->deallocate(data_);
        else
            ::operator delete(data_);
    }
    // A copy would free the same heap block twice, or point into the array of the other object.
    DifferenceBuffer(const DifferenceBuffer&) = delete;
    DifferenceBuffer& operator=(const DifferenceBuffer&) = delete;
    std::int16_t* data() const noexcept { return data_; }

private:
    std::array<std::int16_t, 256> few_;
    GOSFactory* platform_ = nullptr;
    std::int16_t* data_ = nullptr;
};

bool fitsByte(std::int16_t v)
{
    // The range is symmetric: -128 would fit a signed byte but goes out as a 16-bit value.
    return v >= -127 && v <= 127;
}

} // namespace

// ---- Paths ------------------------------------------------------------------------

void GZephrin::openPath()
{
    // A path nested in another adds to the outer one; a NewPath here would drop the points
    // gathered so far.
    if (!isInPath())
        xlNewPath(stream_);
}

void GZephrin::paintPath()
{
    // Inner paths are not painted by themselves: the outermost one paints the whole once it has
    // been left.
    if (isInPath())
        return;
    const auto opaqueSource = [](std::int32_t kind) { return kind == 0 || kind == 2; };
    // Kind 0 is a colour, 2 a pattern without combined flags, 1 a pattern with them, 3 no source.
    // In transparent mode a shape of kind 0 or 2 is painted opaque; the pen decides when there is
    // no brush.
    const bool opaque =
        transparentMode_ == 1 && (opaqueSource(brushKind_) || (brushKind_ == 3 && opaqueSource(penKind_)));
    // A transparent pattern leaves what lies under its white bits; the
    // printer's patterns are opaque unless told otherwise.
    const bool seeThrough =
        transparentMode_ != 1 && (brushKind_ == 1 || (penKind_ == 1 && !opaqueSource(brushKind_)));
    if (opaque || seeThrough) {
        xlSetPatternTxMode(stream_, seeThrough ? 1 : 0);
        xlSetSourceTxMode(stream_, seeThrough ? 1 : 0);
    }
    xlPaintPath(stream_);
    // Puts back the mode of the state, so the exception lasts for one shape. With transparentMode_
    // 1 and a colour brush the order is 0, PaintPath, 1; with mode 0 and a kind 1 brush it is 1,
    // PaintPath, 0.
    if (opaque || seeThrough) {
        xlSetPatternTxMode(stream_, seeThrough ? 0 : 1);
        xlSetSourceTxMode(stream_, seeThrough ? 0 : 1);
    }
}

void GZephrin::sendBlackBrush()
{
    // The colour space has to match the source that follows: 2 for three RGB values, 1 for a
    // single grey.
    xlSetColorSpace(stream_, colorOutput_ ? 2 : 1);
    if (colorOutput_)
        xlSetBrushSourceRGB(stream_, 0, 0, 0);
    else
        xlSetBrushSourceGray(stream_, 0);
}

void GZephrin::strokeOpenFigure()
{
    // Inside an outer path nothing is painted yet, and without a brush there is no fill to hold
    // back, so the plain way does for both.
    if (isInPath() || brushKind_ == 3) {
        paintPath();
        return;
    }
    // An open figure has no inside: painted without a brush, then the
    // brush of the state goes again for what follows.
    const std::int32_t kind = brushKind_;
    // Set before painting because paintPath reads it: with kind 3 the pen alone decides about
    // transparency.
    brushKind_ = 3;
    xlSetBrushSourceNull(stream_);
    paintPath();
    GAttribute* state = stateFor(SettingKey::graphicState);
    if (auto* brush = kindCast<GAttribute>(state ? state->findByKey(SettingKey::brush) : nullptr,
                                           GClassId::GAttribute)) {
        // Holds a reference for the length of the visit, so the brush outlives whatever accept
        // does to the state.
        GCountedPtr keep(brush);
        brush->accept(this);
    } else if (kind != 3) {
        // No brush in the state: the printer's own default, solid black.
        sendBlackBrush();
        brushKind_ = kind;
    }
}

std::int16_t GZephrin::sendLineRuns(const GPoint* points, std::uint32_t count)
{
    // One point a unit: each point is a line from the one before it.
    return sendRuns(points, count, 1);
}

std::int16_t GZephrin::sendBezierRuns(const GPoint* points, std::uint32_t curves)
{
    // Three points a unit, two control points and the end point; curves counts curves, not points.
    return sendRuns(points, curves, 3);
}

std::int16_t GZephrin::sendRuns(const GPoint* points, std::uint32_t units, std::uint32_t perUnit)
{
    // An empty run leaves the current point where it was and is no failure.
    if (!points || units == 0)
        return 0;
    // Widened before the product, so that three points a curve cannot overflow 32 bits.
    const std::size_t total = std::size_t{units} * perUnit;
    DifferenceBuffer buffer(total);
    // Flags kept on the stack for the usual short runs: every shape passes here.
    std::array<bool, 64> fewWide{};
    std::unique_ptr<bool[]> manyWide;
    // The trailing parentheses set the flags to false; the loop below sets them to true for wide
    // units and never clears them.
    if (units > fewWide.size())
        manyWide.reset(new (std::nothrow) bool[units]());
    std::int16_t* d = buffer.data();
    bool* const wide = units <= fewWide.size() ? fewWide.data() : manyWide.get();
    // Both buffers are tested before the current point moves or a byte is written. The sink keeps
    // the failure too, beside the code returned here.
    if (!d || !wide) {
        sink_.keep(GChannelSink::outOfMemory);
        return outOfMemory;
    }
    // Lines step from point to point; each curve's points count from the
    // curve's start, and the next curve starts at this one's end. A unit
    // whose difference passes 16 bits goes out in absolute points: a
    // wrapped difference would draw somewhere else.
    std::int32_t fromX = currentX_, fromY = currentY_;
    for (std::uint32_t u = 0; u < units; ++u) {
        for (std::uint32_t k = 0; k < perUnit; ++k) {
            const GPoint& p = points[u * perUnit + k];
            const std::size_t at = (std::size_t{u} * perUnit + k) * 2;
            const std::int32_t dx = p.x() - fromX;
            const std::int32_t dy = p.y() - fromY;
            // -32768 counts as too wide too. From x = 0 to x = 40000 the step is 40000, so that
            // unit is marked and sent as an absolute point.
            if (dx < -32767 || dx > 32767 || dy < -32767 || dy > 32767)
                wide[u] = true;
            // The cast may cut the value of a wide unit; that does no harm, as the relative runs
            // below leave such units out.
            d[at] = static_cast<std::int16_t>(dx);
            d[at + 1] = static_cast<std::int16_t>(dy);
            if (perUnit == 1) {
                fromX = p.x();
                fromY = p.y();
            }
        }
        if (perUnit == 3) {
            fromX = points[u * 3 + 2].x();
            fromY = points[u * 3 + 2].y();
        }
    }
    // Remembered for the next call, whichever mix of relative and absolute commands draws this
    // one.
    currentX_ = points[total - 1].x();
    currentY_ = points[total - 1].y();

    std::uint32_t begin = 0;
    // Runs one step past the last unit to send the final stretch; u < units is tested first so
    // that wide is not read beyond its end. With five units and unit 2 wide, units 0 and 1 go
    // relative, 2 absolute, 3 and 4 relative.
    for (std::uint32_t u = 0; u <= units; ++u) {
        if (u < units && !wide[u])
            continue;
        // Two wide units in a row give an empty stretch here, for which nothing is written. After
        // an absolute unit the printer stands at its end point, from which the next differences
        // were taken.
        sendRelativeRuns(d, begin, u, perUnit);
        if (u < units) {
            const GPoint* p = points + std::size_t{u} * perUnit;
            if (perUnit == 1)
                xlLinePath(stream_, p[0].x(), p[0].y());
            else
                xlBezierPath(stream_, p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y());
        }
        begin = u + 1;
    }
    return 0;
}

void GZephrin::sendRelativeRuns(const std::int16_t* differences, std::uint32_t begin, std::uint32_t end,
                                std::uint32_t perUnit)
{
    // A unit fits when each of its coordinates does, two for a line and six for a curve, since one
    // command has a single width for its data.
    const auto fits = [&](std::uint32_t u) {
        for (std::uint32_t k = 0; k < perUnit * 2; ++k)
            if (!fitsByte(differences[std::size_t{u} * perUnit * 2 + k]))
                return false;
        return true;
    };
    // A byte run takes every fitting unit; a 16-bit run gives way to a byte
    // run once the fitting units after a non-fitting one cover six points.
    bool byteRun = false;
    std::uint32_t runStart = begin;
    // First unit of the present streak of fitting units, or -1 when there is none. It is 64 bits
    // wide so that -1 stays apart from the unit numbers.
    std::int64_t fittingFrom = -1;
    std::uint32_t u = begin;
    while (u < end) {
        if (byteRun) {
            if (fits(u)) {
                ++u;
                continue;
            }
            // The unit that does not fit stays unconsumed: u is not advanced, so the next turn
            // looks at it again as the first of a 16-bit run.
            sendRelativeRun(differences, runStart, u - runStart, perUnit, true);
            byteRun = false;
            runStart = u;
            fittingFrom = -1;
            continue;
        }
        if (!fits(u)) {
            // One wide unit breaks the streak; the fitting units before it stay in the 16-bit run.
            fittingFrom = -1;
            ++u;
            continue;
        }
        if (fittingFrom < 0)
            fittingFrom = u;
        ++u;
        if ((u - static_cast<std::uint32_t>(fittingFrom)) * perUnit > 5) {
            sendRelativeRun(differences, runStart, static_cast<std::uint32_t>(fittingFrom) - runStart, perUnit,
                            false);
            byteRun = true;
            runStart = static_cast<std::uint32_t>(fittingFrom);
            fittingFrom = -1;
        }
    }
    // What is left goes out in the open run's form. A stretch too short to reach the limit still
    // goes as bytes if it fits from its first unit on, as the three small steps of a triangle do;
    // a short streak after a wide unit stays in 16 bits.
    if (byteRun)
        sendRelativeRun(differences, runStart, end - runStart, perUnit, true);
    else
        sendRelativeRun(differences, runStart, end - runStart, perUnit, runStart == begin && fittingFrom == begin);
}

void GZephrin::sendRelativeRun(const std::int16_t* differences, std::uint32_t first, std::uint32_t count,
                               std::uint32_t perUnit, bool bytes)
{
    // The limit counts units, so a split falls between curves and not inside one.
    const std::uint32_t unitLimit = perUnit == 1 ? maxRunPoints : maxRunCurves;
    // Runs longer than one command carries go out in several commands.
    while (count > 0) {
        const std::uint32_t n = std::min(count, unitLimit);
        const std::uint32_t pointCount = n * perUnit;
        if (perUnit == 1)
            xlLineRelPath(stream_, static_cast<std::uint16_t>(pointCount), bytes ? 1 : 3);
        else
            xlBezierRelPath(stream_, static_cast<std::uint16_t>(pointCount), bytes ? 1 : 3);
        // Two coordinates a point, at one or two bytes each: ten points make 20 or 40 bytes. The
        // length must equal what the loop below writes, or the printer would take data for
        // operators.
        xlWriteDataLength(stream_, pointCount * (bytes ? 2u : 4u));
        // Packed through a buffer on the stack, a block at a time: every
        // coordinate of every shape passes here.
        std::array<std::uint8_t, 512> block;
        const std::int16_t* from = differences + std::size_t{first} * perUnit * 2;
        const std::int16_t* const to = from + std::size_t{pointCount} * 2;
        while (from != to) {
            std::uint8_t* out = block.data();
            // Counted in coordinates: 512 fit as bytes, 256 as 16-bit values, so the block is
            // filled at most to its end.
            const std::size_t room = bytes ? block.size() : block.size() / 2;
            const std::int16_t* const stop = from + std::min<std::size_t>(to - from, room);
            if (bytes) {
                // The low byte keeps the sign, because the caller picks bytes for fitting values:
                // -1 goes out as 0xFF.
                for (; from != stop; ++from)
                    *out++ = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*from) & 0xFF);
            } else {
                // Low byte first, whatever the order of the host: -2 goes out as 0xFE, 0xFF.
                for (; from != stop; ++from) {
                    const auto v = static_cast<std::uint16_t>(*from);
                    *out++ = static_cast<std::uint8_t>(v & 0xFF);
                    *out++ = static_cast<std::uint8_t>(v >> 8);
                }
            }
            xlWriteRawBytes(stream_, block.data(), static_cast<std::uint32_t>(out - block.data()));
        }
        // Moves past the units just sent; the next command goes on from the end point of this one.
        first += n;
        count -= n;
    }
}

std::int16_t GZephrin::visitPathGraphic(GPathGraphic* path)
{
    if (!path)
        return takeWriteError();
    openPath();
    enterPath();
    std::int16_t failed = 0;
    // The iterator asks for a composite it may change, hence the cast; this loop just reads the
    // children.
    MPersistentCompositeIterator it(const_cast<MPersistentComposite&>(path->children()));
    while (it()) {
        // An element that fails does not stop the others; the first failure is the one kept.
        // Children that are not commands are passed over.
        if (auto* element = kindCast<GCommand>(it.key(), GClassId::GCommand))
            if (const std::int16_t r = element->accept(this); r != 0 && failed == 0)
                failed = r;
    }
    // Must come before the test below, which takes the path as outermost when no path is open any
    // more.
    leavePath();
    if (path->isClosed())
        xlCloseSubPath(stream_);
    // While a clip is being built the path is left unpainted, for visitClipToPath to turn it into
    // the clip.
    if (!isInPath() && !isBuildingClipPath())
        paintPath();
    // An element's failure (already taken from the pending result) still
    // fails the path.
    const std::int16_t result = takeWriteError();
    return result != 0 ? result : failed;
}

// ---- Pens, brushes and lines ---------------------------------------------------------

void GZephrin::sendSource(std::int32_t pen, std::int32_t kind, const GColorPaint* colour,
                          GRasterPaint* pattern)
{
    (pen ? penKind_ : brushKind_) = kind;
    // A colour wins over a pattern. The kind above is recorded even where a colour paint has no
    // colour and nothing is sent.
    if (colour) {
        GColor* c = colour->color();
        if (!c)
            return;
        // Asked for every shape's brush: a colour of the class is read in
        // place, not copied into a new colour object.
        std::array<std::uint8_t, 3> rgb{};
        // The cast is made for this very class id; other colour classes give their values through
        // rgb().
        if (c->isA() == GClassId::GRGBColor) {
            const auto* own = static_cast<const GRGBColor*>(c);
            rgb = {own->red(), own->green(), own->blue()};
        } else {
            const GRGBColor copy = c->rgb();
            rgb = {copy.red(), copy.green(), copy.blue()};
        }
        const auto [red, green, blue] = rgb;
        if (colorOutput_) {
            xlSetColorSpace(stream_, 2);
            if (pen)
                xlSetPenSourceRGB(stream_, red, green, blue);
            else
                xlSetBrushSourceRGB(stream_, red, green, blue);
        } else {
            // Luminance weights in hundredths: white gives 255, pure green 59 * 255 / 100 = 150
            // and pure red 76, with the fraction cut off.
            const auto grey = static_cast<std::uint8_t>((59 * green + 30 * red + 11 * blue) / 100);
            xlSetColorSpace(stream_, 1);
            if (pen)
                xlSetPenSourceGray(stream_, grey);
            else
                xlSetBrushSourceGray(stream_, grey);
        }
        return;
    }
    // The pattern is downloaded under number 1 and the source then names that number, so the order
    // matters. If there is no pattern or the download fails, a null source is sent and the shape
    // does not take the source set before.
    if (pattern && downloadPattern(pattern, 1)) {
        if (pen)
            xlSetPenSourcePattern(stream_, 1);
        else
            xlSetBrushSourcePattern(stream_, 1);
    } else if (pen) {
        xlSetPenSourceNull(stream_);
    } else {
        xlSetBrushSourceNull(stream_);
    }
}

void GZephrin::setPenColor(GColorPaint* paint)
{
    sendSource(1, 0, paint, nullptr);
}

void GZephrin::setBrushColor(GColorPaint* paint)
{
    sendSource(0, 0, paint, nullptr);
}

void GZephrin::setPenPattern(GRasterPaint* paint)
{
    // Combined flags make this kind 1, which paintPath paints see-through; a null paint counts as
    // kind 2 and ends in a null source.
    sendSource(1, paint && paint->combinedFlags() != 0 ? 1 : 2, nullptr, paint);
}

void GZephrin::setBrushPattern(GRasterPaint* paint)
{
    sendSource(0, paint && paint->combinedFlags() != 0 ? 1 : 2, nullptr, paint);
}

std::int16_t GZephrin::visitBrush(GBrush* brush)
{
    if (brush) {
        // The paint itself chooses what to send for a brush. Clearing the flag marks the brush as
        // sent; a brush without paint sends nothing.
        if (GPaint* paint = brush->paint())
            paint->acceptAsBrush(this);
        brush->setChanged(0);
    }
    return takeWriteError();
}

std::int16_t GZephrin::visitNoBrush(GNoBrush* brush)
{
    // paintPath and strokeOpenFigure read this kind, so it has to change together with the null
    // source sent below.
    brushKind_ = 3;
    xlSetBrushSourceNull(stream_);
    if (brush)
        brush->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitPen(GPen* pen)
{
    if (pen) {
        // A dash pattern set by an earlier pen would stay in force without this.
        xlSetLineSolid(stream_);
        // A negative width is held at 0; the cast alone would turn -1 into 65535.
        xlSetPenWidth(stream_, static_cast<std::uint16_t>(std::max<std::int16_t>(pen->width(), 0)));
        if (GPaint* paint = pen->paint())
            paint->acceptAsPen(this);
        pen->setChanged(0);
    }
    return takeWriteError();
}

std::int16_t GZephrin::visitDashedPen(GDashedPen* pen)
{
    if (!pen)
        return takeWriteError();
    // Without an array of dashes the count is taken as 0, and the pen is drawn solid.
    const std::uint32_t count = pen->dashes() ? std::min<std::uint32_t>(pen->dashCount(), 65535) : 0;
    if (count == 0) {
        xlSetLineSolid(stream_);
    } else {
        std::vector<std::uint16_t> dashes(count);
        // The lengths are copied because each is held at 0 from below before it becomes unsigned.
        for (std::uint32_t i = 0; i < count; ++i)
            dashes[i] = static_cast<std::uint16_t>(std::max<std::int16_t>(pen->dashes()[i], 0));
        xlSetLineDash(stream_, dashes.data(), count,
                      static_cast<std::uint16_t>(std::max<std::int16_t>(pen->dashOffset(), 0)));
    }
    xlSetPenWidth(stream_, static_cast<std::uint16_t>(std::max<std::int16_t>(pen->width(), 0)));
    if (GPaint* paint = pen->paint())
        paint->acceptAsPen(this);
    pen->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitNoPen(GNoPen* pen)
{
    // With kind 3 the pen no longer counts as a source when paintPath picks the transparency.
    penKind_ = 3;
    xlSetPenSourceNull(stream_);
    if (pen)
        pen->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitCap(GCap* cap)
{
    if (cap) {
        // The styles are numbered differently on the two sides: 0 becomes 1, 1 becomes 2 and 2
        // becomes 0. Another style leaves the printer's cap as it is.
        switch (cap->capStyle()) {
        case 0:
            xlSetLineCap(stream_, 1);
            break;
        case 1:
            xlSetLineCap(stream_, 2);
            break;
        case 2:
            xlSetLineCap(stream_, 0);
            break;
        default:
            break;
        }
        cap->setChanged(0);
    }
    return takeWriteError();
}

std::int16_t GZephrin::visitJoint(GJoint* joint)
{
    if (joint) {
        // Joins carry the same numbers on both sides, so unlike caps they go out unchanged, once
        // checked to lie in 0 to 3.
        if (const std::int32_t style = joint->joinStyle(); style >= 0 && style <= 3)
            xlSetLineJoin(stream_, static_cast<std::uint8_t>(style));
        joint->setChanged(0);
    }
    return takeWriteError();
}

std::int16_t GZephrin::visitMiterJoint(GMiterJoint* joint)
{
    if (joint) {
        const float limit = joint->miterLimit();
        // NaN counts as 0; anything beyond the uint16 range is held at its ends.
        const float clamped = limit >= 0.0f ? std::min(limit, 65535.0f) : 0.0f;
        // Rounded to the nearest whole limit: 2.5 gives 3 and 10.4 gives 10.
        xlSetMiterLimit(stream_, static_cast<std::uint16_t>(std::lround(clamped)));
        xlSetLineJoin(stream_, 0);
        joint->setChanged(0);
    }
    return takeWriteError();
}

std::int16_t GZephrin::visitFillMode(GFillMode* fillMode)
{
    if (fillMode) {
        // Turned round as in sendClipMode, but for filling shapes; the printer keeps the two modes
        // apart.
        if (fillMode->fillMode() == 0)
            xlSetFillMode(stream_, 1);
        else if (fillMode->fillMode() == 1)
            xlSetFillMode(stream_, 0);
        fillMode->setChanged(0);
    }
    return takeWriteError();
}

// ---- Clips ---------------------------------------------------------------------------

std::int16_t GZephrin::visitClipToPage(GClipToPage* clip)
{
    xlSetClipToPage(stream_);
    if (clip)
        clip->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitClipToSingleRectangle(GClipToSingleRectangle* clip)
{
    if (clip) {
        // The mode goes first, so that it is in force when the clip is set.
        sendClipMode(stream_, clip->fillRule());
        const GRect& r = clip->rectangle();
        xlSetClipRectangle(stream_, r.left(), r.top(), r.right(), r.bottom(), clipRegion(clip->region()));
        clip->setChanged(0);
    }
    return takeWriteError();
}

std::int16_t GZephrin::visitClipToRectangle(GClipToRectangle* clip)
{
    if (!clip)
        return takeWriteError();
    sendClipMode(stream_, clip->fillRule());
    // One rectangle has a command of its own; several are gathered into one path that becomes the
    // clip. With none, no clip command is sent and the clip in force stays.
    const std::uint32_t count = clip->rectangleCount();
    GRect r;
    if (count == 1) {
        clip->rectangleAt(0, r);
        xlSetClipRectangle(stream_, r.left(), r.top(), r.right(), r.bottom(), clipRegion(clip->region()));
    } else if (count > 1) {
        // Starts from an empty path, or points left from before would join the clip.
        xlNewPath(stream_);
        for (std::uint32_t i = 0; i < count; ++i) {
            clip->rectangleAt(i, r);
            xlRectanglePath(stream_, r.left(), r.top(), r.right(), r.bottom());
        }
        xlSetClipReplace(stream_, clipRegion(clip->region()));
    }
    clip->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitClipToPath(GClipToPath* clip)
{
    if (!clip)
        return takeWriteError();
    // Has to be set before the path is visited, since visitPathGraphic would otherwise paint it,
    // and is cleared once the clip is taken.
    setBuildingClipPath(1);
    sendClipMode(stream_, clip->fillRule());
    std::int16_t failed = 0;
    if (GPathGraphic* path = clip->path())
        failed = path->accept(this);
    else
        xlNewPath(stream_);
    // Sent even after an element failed; the failure is returned below unless a write error takes
    // its place. Without a path in the clip, the NewPath above makes it the clip of an empty path.
    xlSetClipReplace(stream_, clipRegion(clip->region()));
    setBuildingClipPath(0);
    clip->setChanged(0);
    const std::int16_t result = takeWriteError();
    return result != 0 ? result : failed;
}

// ---- Raster operation, colour settings, transform ------------------------------------

void GZephrin::setTransparency(std::int32_t mode)
{
    // Remembered for paintPath, which departs from it for single shapes and then puts it back.
    transparentMode_ = mode;
    xlSetPatternTxMode(stream_, static_cast<std::uint8_t>(mode));
    xlSetSourceTxMode(stream_, static_cast<std::uint8_t>(mode));
}

std::int16_t GZephrin::visitRasterOperation(GRasterOperation* rop)
{
    if (!rop)
        return takeWriteError();
    // Form 0 is a plain raster operation code. Form 1 carries the transparency above its low byte:
    // 0xA0F0 gives transparent mode and operation 0xF0, 0x0088 opaque mode and 0x88. Other forms
    // send nothing.
    if (rop->codeForm() == 0) {
        xlSetROP(stream_, static_cast<std::uint8_t>(rop->code()));
    } else if (rop->codeForm() == 1) {
        setTransparency(rop->code() >= 0xA000 && rop->code() <= 0xAFFF ? 1 : 0);
        xlSetROP(stream_, static_cast<std::uint8_t>(rop->code() & 0xFF));
    }
    rop->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitColorSetting(GAttribute* attribute, std::uint32_t extension, std::int16_t value)
{
    // Outside a document there is no session to carry it.
    if (isDocumentStarted()) {
        // In this stream a value comes before the id that names it, and the operator comes after
        // its attributes, so these five calls must keep their order.
        xlWriteUInt32(stream_, extension);
        xlWriteAttributeId(stream_, xaVUExtension);
        xlWriteUByte(stream_, static_cast<std::uint8_t>(value));
        xlWriteAttributeId(stream_, xaVUAttr1);
        xlWriteOperator(stream_, opVendorUnique);
    }
    if (attribute)
        attribute->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitColorMap(GColorMap* colorMap)
{
    if (!colorMap)
        return takeWriteError();
    // The counted pointer holds the configuration while deviceValue works out the printer's value
    // from it.
    const GCountedPtr configuration(configurationHolding(537));
    return visitColorSetting(colorMap, 0x71761001u, colorMap->deviceValue(configuration));
}

std::int16_t GZephrin::visitHalftone(GHalftone* halftone)
{
    if (!halftone)
        return takeWriteError();
    const GCountedPtr configuration(configurationHolding(533));
    // Same way as the colour map, under an extension number of its own.
    return visitColorSetting(halftone, 0x71761002u, halftone->deviceValue(configuration));
}

std::int16_t GZephrin::visitTransformAttribute(GTransformAttribute* transform)
{
    // Outside a page nothing is sent and the changed flag stays set, so the transform is still due
    // when a page is open.
    if (transform && isInPage()) {
        GPoint origin;
        transform->origin(origin);
        GScaleFactors scale;
        transform->scale(scale);
        // Origin, rotation and scale each work on the matrix in force, so it is reset first;
        // otherwise a second transform would add to the one before.
        xlSetPageDefaultCTM(stream_);
        xlSetPageOrigin(stream_, origin.x(), origin.y());
        xlSetPageRotation(stream_, transform->angle());
        xlSetPageScale(stream_, scale.x(), scale.y());
        // Records what the printer now has. visitPageStart clears sentTransform_, because
        // BeginPage resets the transform on the printer.
        sentOrigin_ = origin;
        sentAngle_ = transform->angle();
        sentScaleX_ = scale.x();
        sentScaleY_ = scale.y();
        sentTransform_ = true;
        transform->setChanged(0);
    }
    return takeWriteError();
}

// ---- Settings that send nothing ------------------------------------------------------

std::int16_t GZephrin::visitValueAttribute(GValueAttribute* attribute)
{
    // Nothing is written for it; clearing the flag marks it as dealt with, and a write error still
    // pending is reported all the same.
    if (attribute)
        attribute->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitStringAttribute(GStringAttribute* attribute)
{
    if (attribute)
        attribute->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitRangeAttribute(GRangeAttribute* attribute)
{
    if (attribute)
        attribute->setChanged(0);
    return takeWriteError();
}

std::int16_t GZephrin::visitEnumAttribute(GEnumAttribute* attribute)
{
    if (attribute)
        attribute->clearAllChanged();
    return takeWriteError();
}
