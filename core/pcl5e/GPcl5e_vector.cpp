// Graphic attributes of the PCL 5e back-end in the vector language: pen,
// dashes, caps, joins, fill rule, brush, clips and raster operation, the
// transparency bookkeeping between the two languages, and the polygon
// buffer that collects filled figures.

#include "GPcl5e.h"

#include "GBrush.h"
#include "GCap.h"
#include "GClipToPage.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GDashedPen.h"
#include "GFillMode.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPaint.h"
#include "GPen.h"
#include "GRasterOperation.h"

#include <algorithm>

namespace {

// Closes every visitor here: it clears the attribute's changed flag and passes the error through.
// Null is accepted, so visitors that tolerate a missing attribute need no check of their own.
std::int16_t done(GAttribute* attribute, std::int16_t error)
{
    if (attribute)
        attribute->setChanged(0);
    return error;
}

} // namespace

// ---- Pen and brush --------------------------------------------------------------

void GPcl5e::setPenWidth(std::int32_t width)
{
    // A width equal to the last one sent is skipped. Widths 0 and 1 both go out as 2, and 5 goes
    // out as 6.
    if (width == penWidth_)
        return;
    setLanguageMode(vectorMode);
    // Millimetres of the job's dots, as the dash lengths are.
    send(Tpl::penWidth, {width == 0 ? 2 : width + 1, (xResolution_ + yResolution_) / 2});
    // The requested width is remembered, not the adjusted one, because the test at the top
    // compares requests.
    penWidth_ = static_cast<std::int16_t>(width);
}

std::int16_t GPcl5e::visitPen(GPen* pen)
{
    if (!pen)
        return takeWriteError();
    penAndBrush_ |= 1;
    if (GPaint* paint = pen->paint())
        paint->acceptAsPen(this);
    setPenWidth(tplTruncate(static_cast<float>(pen->width()) * scaleX_));
    // Only visitDashedPen sets this flag, so the solid line type is sent only when a dash pattern
    // is in force.
    if (dashedLine_) {
        setLanguageMode(vectorMode);
        send(Tpl::lineTypeSolid);
        dashedLine_ = 0;
    }
    return done(pen, takeWriteError());
}

std::int16_t GPcl5e::visitDashedPen(GDashedPen* pen)
{
    if (!pen)
        return takeWriteError();
    // The sum stays 0 when there is no dash array, which sends such a pen down the solid path
    // below.
    std::int32_t length = 0;
    for (std::uint32_t i = 0; pen->dashes() && i < pen->dashCount(); ++i)
        length += pen->dashes()[i];
    // A pattern of no length is no line type the printer takes: such a pen
    // draws solid.
    if (length <= 0) {
        // Going through visitPen also cancels a dash pattern left by an earlier pen.
        const std::int16_t result = visitPen(pen);
        return result;
    }
    penAndBrush_ |= 1;
    if (GPaint* paint = pen->paint())
        paint->acceptAsPen(this);
    setPenWidth(tplTruncate(static_cast<float>(pen->width()) * scaleX_));
    setLanguageMode(vectorMode);
    // The pattern values must lie between the selection and the line type, which carries their
    // total. Dashes 30 and 10 send two values, then a length of 40 with the mean of the two
    // resolutions.
    send(Tpl::userLineSelect);
    for (std::uint32_t i = 0; i < pen->dashCount(); ++i)
        send(Tpl::linePatternValue, {pen->dashes()[i]});
    send(Tpl::userLineType, {length, (xResolution_ + yResolution_) / 2});
    dashedLine_ = 1;
    return done(pen, takeWriteError());
}

std::int16_t GPcl5e::visitNoPen(GNoPen* pen)
{
    // Only the pen bit goes. Width and dash state stay, since the printer still holds them and the
    // next pen is compared with them.
    penAndBrush_ &= ~1;
    return done(pen, takeWriteError());
}

std::int16_t GPcl5e::visitBrush(GBrush* brush)
{
    if (brush && brush->paint())
        brush->paint()->acceptAsBrush(this);
    penAndBrush_ |= 2;
    return done(brush, takeWriteError());
}

std::int16_t GPcl5e::visitNoBrush(GNoBrush* brush)
{
    penAndBrush_ &= ~2;
    return done(brush, takeWriteError());
}

// ---- Line attributes ------------------------------------------------------------

std::int16_t GPcl5e::visitCap(GCap* cap)
{
    if (!cap)
        return takeWriteError();
    setLanguageMode(vectorMode);
    // Indexed by cap style: 0 sends 4, 1 sends 2, 2 sends 1. A style out of range sends nothing,
    // so the printer keeps the cap it had.
    static constexpr std::int32_t kinds[] = {4, 2, 1};
    const std::int32_t style = cap->capStyle();
    if (style >= 0 && style <= 2)
        send(Tpl::lineCap, {kinds[style]});
    return done(cap, takeWriteError());
}

std::int16_t GPcl5e::visitJoint(GJoint* joint)
{
    if (!joint)
        return takeWriteError();
    setLanguageMode(vectorMode);
    // Join styles 0 to 3 send 1, 4, 5 and 6; others leave the printer's join as it was.
    static constexpr std::int32_t kinds[] = {1, 4, 5, 6};
    const std::int32_t style = joint->joinStyle();
    if (style >= 0 && style <= 3)
        send(Tpl::lineJoin, {kinds[style]});
    return done(joint, takeWriteError());
}

std::int16_t GPcl5e::visitMiterJoint(GMiterJoint* joint)
{
    if (!joint)
        return takeWriteError();
    setLanguageMode(vectorMode);
    // Clamped before the cast so that the value fits 16 bits: -3 becomes 0 and 70000 becomes 65535
    // instead of wrapping.
    const float limit = std::clamp(joint->miterLimit(), 0.0f, 65535.0f);
    send(Tpl::miterLimit, {static_cast<std::uint16_t>(tplTruncate(limit))});
    return done(joint, takeWriteError());
}

std::int16_t GPcl5e::visitFillMode(GFillMode* fillMode)
{
    // Nothing is sent here: fillAndEdge passes the rule along with each fill. Values other than 0
    // and 1 keep the earlier rule.
    if (fillMode && (fillMode->fillMode() == 0 || fillMode->fillMode() == 1))
        fillRule_ = static_cast<std::uint8_t>(fillMode->fillMode());
    return done(fillMode, takeWriteError());
}

// ---- Clips ----------------------------------------------------------------------

void GPcl5e::setClip(std::int32_t kind, const GRect& rectangle)
{
    clipKind_ = kind;
    // A new clip replaces the old one whole, so a region cut for the previous clip must not
    // outlive it.
    clipRegion_ = ClipRegion();
    clipRect_[0] = rectangle.left();
    clipRect_[1] = rectangle.top();
    clipRect_[2] = rectangle.right();
    clipRect_[3] = rectangle.bottom();
    // The window is only marked as due; no command goes out here.
    pendingVector_ |= pendingClipWindow;
}

std::int16_t GPcl5e::visitClipToPage(GClipToPage* clip)
{
    setClip(0, GRect());
    return done(clip, takeWriteError());
}

std::int16_t GPcl5e::visitClipToSingleRectangle(GClipToSingleRectangle* clip)
{
    // The window keeps its inside; the outside is a region cut here.
    if (clip && clip->region() == 1) {
        GRect r = clip->rectangle();
        r.normalize();
        clipTo({{GPoint(r.left(), r.top()), GPoint(r.right(), r.top()), GPoint(r.right(), r.bottom()),
                 GPoint(r.left(), r.bottom())}},
               ClipRegion::Rule::nonZero, true);
    } else if (clip) {
        setClip(1, clip->rectangle());
    }
    return done(clip, takeWriteError());
}

std::int16_t GPcl5e::visitClipToRectangle(GClipToRectangle* clip)
{
    if (clip) {
        GRect first;
        if (clip->rectangleCount() >= 1)
            clip->rectangleAt(0, first);
        // This must come before clipTo, because setClip resets clipRegion_ and would wipe a region
        // already cut. With an empty list the default rectangle is passed with kind 1.
        setClip(clip->rectangleCount() < 2 ? 1 : 2, first);
        // Several rectangles, or one keeping its outside: their area is
        // cut here, the window carrying none of it.
        if (clip->rectangleCount() >= 2 || (clip->rectangleCount() == 1 && clip->region() == 1)) {
            ClipRegion::Rings rings;
            for (std::uint32_t i = 0; i < clip->rectangleCount(); ++i) {
                GRect r;
                clip->rectangleAt(i, r);
                // Normalizing gives all rings the same winding. Under the non-zero rule overlaps
                // then add up; a mirrored rectangle would wind the other way and cancel to a hole
                // where it overlaps another.
                r.normalize();
                rings.push_back({GPoint(r.left(), r.top()), GPoint(r.right(), r.top()),
                                 GPoint(r.right(), r.bottom()), GPoint(r.left(), r.bottom())});
            }
            clipTo(rings, ClipRegion::Rule::nonZero, clip->region() == 1);
        }
    }
    return done(clip, takeWriteError());
}

// ---- Raster operation and transparency -------------------------------------------

std::int16_t GPcl5e::visitRasterOperation(GRasterOperation* rop)
{
    if (!rop)
        return takeWriteError();
    // Starting from the current values means an unknown code form changes neither of them.
    std::int32_t pattern = patternTransparent_;
    std::int16_t operation = logicalOperation_;
    if (rop->codeForm() == 0) {
        operation = static_cast<std::int16_t>(rop->code());
    } else if (rop->codeForm() == 1) {
        // In this form the code carries both parts: 0xA0F0 gives pattern 1 and operation 0xF0,
        // while 0x00F0 gives pattern 0 and the same operation.
        pattern = rop->code() >= 0xA000 && rop->code() <= 0xAFFF ? 1 : 0;
        operation = static_cast<std::int16_t>(rop->code() & 0xFF);
    }
    if (sourceTransparent_ == 1) {
        sourceTransparent_ = 0;
        // The bit is toggled, not set: once the logical value flips, a printer that matched it
        // differs, and one that differed matches. Two flips with nothing sent between them cancel
        // out.
        pendingPcl_ ^= pendingSourceTransparency;
    }
    if (pattern != patternTransparent_) {
        pendingPcl_ ^= pendingPatternTransparency;
        pendingVector_ ^= pendingTransparencyMode;
        patternTransparent_ = pattern;
    }
    if (operation != logicalOperation_) {
        if (logicalOperationCapability_) {
            // An operation has more than two values, so toggling would not do: any change marks it
            // as due in both languages.
            pendingPcl_ |= pendingLogicalOperation;
            pendingVector_ |= pendingMergeControl;
        } else {
            // Equal halves mean the result is the same for either pattern bit: 0xCC passes 1, 0xF0
            // passes 0.
            setLogicalOperationIgnoresPattern((operation >> 4 & 0xF) == (operation & 0xF) ? 1 : 0);
        }
        logicalOperation_ = operation;
    }
    return done(rop, takeWriteError());
}

// A pending bit means the printer holds the other value than the logical one.
void GPcl5e::applyPatternTransparency(std::int32_t transparent)
{
    const bool pcl = languageMode_ == pclMode;
    // Each language has its own pending bit, so a call settles the value only for the language now
    // active.
    std::uint32_t& pending = pcl ? pendingPcl_ : pendingVector_;
    const std::uint32_t bit =
        pcl ? std::uint32_t{pendingPatternTransparency} : std::uint32_t{pendingTransparencyMode};
    const bool logical = transparent == patternTransparent_;
    // With the bit clear the printer holds the logical value, so only the other value needs
    // sending, and that sets the bit. With it set the cases swap. Asking twice for one value
    // therefore sends it once.
    if (!(pending & bit)) {
        if (logical)
            return;
        pending |= bit;
    } else {
        if (!logical)
            return;
        pending &= ~bit;
    }
    if (pcl)
        send(transparent == 1 ? Tpl::pclPatternOpaque : Tpl::pclPatternTransparent);
    else
        send(transparent == 1 ? Tpl::transparencyOn : Tpl::transparencyOff);
}

// Same bookkeeping as applyPatternTransparency, but this state is tracked for PCL alone, so a call
// that has something to send leaves the vector language first.
void GPcl5e::applySourceTransparency(std::int32_t transparent)
{
    const bool logical = transparent == sourceTransparent_;
    if (!(pendingPcl_ & pendingSourceTransparency)) {
        if (logical)
            return;
        pendingPcl_ |= pendingSourceTransparency;
    } else {
        if (!logical)
            return;
        pendingPcl_ &= ~pendingSourceTransparency;
    }
    if (languageMode_ == vectorMode)
        enterPclMode(0, 0);
    send(transparent == 1 ? Tpl::pclSourceOpaque : Tpl::pclSourceTransparent);
}

std::int32_t GPcl5e::transparencyForKind(std::int32_t kind) const noexcept
{
    // Kinds 0 and 2 always paint with 0, whatever the raster operation asked for; other kinds
    // follow the logical value.
    return kind == 0 || kind == 2 ? 0 : patternTransparent_;
}

void GPcl5e::selectWithTransparency(std::int32_t kind, std::int32_t type)
{
    applyPatternTransparency(transparencyForKind(kind));
    selectColor(kind, type);
    // Repeated because selectColor may change the language or the pending bits; if it did neither,
    // this call sends nothing.
    applyPatternTransparency(transparencyForKind(kind));
}

// ---- Figures --------------------------------------------------------------------

void GPcl5e::closeSubFigure()
{
    // Bit 2 means the polygon buffer is open; a figure that is only stroked has nothing to close.
    if (figureFlags_ & 2)
        send(Tpl::polygonClose);
}

void GPcl5e::beginFigure(std::int32_t fill)
{
    if (fill)
        figureFlags_ |= 1;
    // Bit 1 marks a filled figure and stays set for figures begun inside it, even with fill 0.
    // They all collect into one buffer, which is entered once.
    if (figureFlags_ & 1) {
        pendingPolygon_.clear();
        if (!(figureFlags_ & 2)) {
            send(Tpl::polygonEnter);
            figureFlags_ |= 2;
        }
        return;
    }
    // A stroked figure sends its colour now, before its lines. A filled one leaves colours to
    // fillAndEdge.
    const bool penAlone = penBit() && !brushBit();
    applyPatternTransparency(penAlone && (penColorKind_ == 0 || penColorKind_ == 2) ? 0
                                                                                    : patternTransparent_);
    selectColor(penColorKind_, 1);
    applyPatternTransparency(transparencyForKind(penColorKind_));
}

void GPcl5e::endFigure(std::uint8_t savedFlags)
{
    // Takes the flags as they were before beginFigure. Saved 0 against current 3 ends the figure;
    // an inner figure saved 3, sees bit 1 unchanged and leaves the buffer to the outer one.
    if ((savedFlags & 1) == (figureFlags_ & 1))
        return;
    // A figure that collected nothing (an empty path) has no buffer to close.
    if (figureFlags_ & 2) {
        setLanguageMode(vectorMode);
        send(Tpl::polygonExit);
        fillAndEdge();
    }
    // Restoring also drops the open-buffer bit, so the next filled figure enters the buffer again.
    figureFlags_ = savedFlags;
}

void GPcl5e::fillAndEdge()
{
    // Fill first, then edge, both from the same buffer, so the outline lies over the fill.
    if (brushBit()) {
        selectWithTransparency(brushColorKind_, 2);
        send(Tpl::fillPolygon, {fillRule_});
    }
    if (penBit()) {
        // A dithered grey pen is opaque, as a stroke's is: the interpreter
        // leaves a transparent one's edge out.
        selectWithTransparency(penColorKind_, 1);
        send(Tpl::edgePolygon);
    }
}
