/*
 * Turns what a print job sends to the back-end into text, one line for a visited command or
 * graphic. The visits build a label with a few measured values, add what describeState finds in
 * the command's state, and pass the text to line(), which writes it to the output channel and
 * whose code they return. Geometric shapes share shape() for this. Document, page and abort visits
 * also move the language between its idle, document and page states before they write, so the
 * state is right even when the write fails. Null commands reach no visit and are logged in
 * process().
 */
#include "TraceLanguage.h"

#include "GArcGraphic.h"
#include "GBitmapFont.h"
#include "GBrush.h"
#include "GChordGraphic.h"
#include "GClassIds.h"
#include "GColorPaint.h"
#include "GColorSettingAttribute.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDownloadFace.h"
#include "GDownloadHeaderCommand.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GFont.h"
#include "GGraphicBundle.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GMedia.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GStartScanLine.h"
#include "GStringAttribute.h"
#include "GTTFont.h"
#include "GTextGraphic.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GTray.h"
#include "GValueAttribute.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string_view>

namespace qvplatform {

namespace {

// The four numbers are edges, not a position and a size: a box from 100,100 that is 1000 wide and
// 600 high reads "100,100,1100,700".
std::string rect(const GRect& r)
{
    return std::to_string(r.left()) + ',' + std::to_string(r.top()) + ',' + std::to_string(r.right()) + ',' +
           std::to_string(r.bottom());
}

// Three significant digits keep scale factors short and free of rounding noise: 1 gives "1",
// 0.33333 gives "0.333". From 1000 up the format turns to an exponent, so 1234 gives "1.23e+03".
std::string real(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", static_cast<double>(v));
    return buffer;
}

// "RRGGBB" of a colour, "pattern" of a tile, "other" of any other paint.
std::string paintText(const GPaint* paint)
{
    // A null paint fails both casts and reads "other", and so does a colour paint whose colour is
    // not RGB.
    if (const auto* c = dynamic_cast<const GColorPaint*>(paint))
        if (const auto* rgb = dynamic_cast<const GRGBColor*>(c->color())) {
            // Six hex digits and the terminator need seven characters, as long as each component
            // is at most 255: 255, 128, 0 gives "FF8000".
            char text[8];
            std::snprintf(text, sizeof text, "%02X%02X%02X", rgb->red(), rgb->green(), rgb->blue());
            return text;
        }
    return dynamic_cast<const GRasterPaint*>(paint) ? "pattern" : "other";
}

// The pen and brush a graphic state draws with: " pen=WIDTH/RRGGBB" or
// " pen=none", " brush=RRGGBB", "pattern" or "none"; text, painted with
// the brush, takes it as its " colour=".
std::string paintOf(const GObject* state, TraceLanguage::Paint paint)
{
    // A state that is not a graphic bundle has no pen or brush to show and adds nothing.
    const auto* bundle = dynamic_cast<const GGraphicBundle*>(state);
    if (!bundle || paint == TraceLanguage::Paint::left)
        return {};
    std::string out;
    const auto* brush = dynamic_cast<const GBrush*>(bundle->brush());
    // For text, a missing brush and a GNoBrush both leave the field out; " colour=none" is never
    // written.
    if (paint == TraceLanguage::Paint::textColour)
        return brush && !dynamic_cast<const GNoBrush*>(brush) ? " colour=" + paintText(brush->paint()) : out;
    // A bundle without a pen writes nothing, while one with a GNoPen writes " pen=none", so the
    // log keeps the two cases apart. The brush below follows the same rule.
    if (const auto* pen = dynamic_cast<const GPen*>(bundle->pen()))
        out += dynamic_cast<const GNoPen*>(pen) ? std::string(" pen=none")
                                                : " pen=" + std::to_string(pen->width()) + '/' + paintText(pen->paint());
    if (brush)
        out += dynamic_cast<const GNoBrush*>(brush) ? std::string(" brush=none") : " brush=" + paintText(brush->paint());
    return out;
}

// Whether a device-font list (or a composite of lists) holds the face of
// `info` at its weight: the printer's own font, which it prints by name.
bool listsHold(GObject* lists, const GFontInfo& info)
{
    // Weight and face name must match in the same entry. The index runs until descriptionAt
    // returns 0, and an object that is null or not a device-font list ends the loop at once with
    // false.
    const auto holds = [&info](GObject* o) {
        const auto* list = dynamic_cast<const GDeviceFontList*>(o);
        GDeviceFontDescription d;
        for (std::uint32_t i = 0; list && list->descriptionAt(i, d) != 0; ++i)
            if (d.weight() == info.weight && d.namesFace(info.faceName.view()))
                return true;
        return false;
    };
    if (holds(lists))
        return true;
    // Only a composite's direct members are tried, since `holds` does not descend further. The
    // iterator belongs to this function, and calling it steps to the next member before key() is
    // read.
    if (!lists || !lists->isComposite())
        return false;
    const std::unique_ptr<GObjectIterator> it(lists->newIterator());
    while (it && (*it)())
        if (holds(it->key()))
            return true;
    return false;
}

} // namespace

// Parts come out in a fixed order, each with a leading space, and absent ones leave no trace.
// Callers can therefore append the result straight to a label, and a null state gives an empty
// string.
std::string TraceLanguage::describeState(const GObject* state, Paint paint)
{
    std::string out;
    if (!state)
        return out;
    out += paintOf(state, paint);
    if (const auto* m = dynamic_cast<const GMedia*>(state->findByClassId(GClassId::GMedia)))
        out += " media=" + std::string(m->name().data()) + '/' + std::to_string(m->orientation()) + ' ' +
               std::to_string(m->size().x()) + 'x' + std::to_string(m->size().y());
    if (const auto* t = dynamic_cast<const GTray*>(state->findByClassId(GClassId::GTray)))
        out += " tray=" + std::to_string(t->id());
    // Written as angle@originX,originY, then an "x" and the two scale factors, so a scale of one
    // half both ways ends in "x0.5,0.5".
    if (const auto* x =
            dynamic_cast<const GTransformAttribute*>(state->findByClassId(GClassId::GTransformAttribute))) {
        GPoint o;
        GScaleFactors s;
        x->origin(o);
        x->scale(s);
        out += " xform=" + std::to_string(x->angle()) + '@' + std::to_string(o.x()) + ',' +
               std::to_string(o.y()) + 'x' + real(s.x()) + ',' + real(s.y());
    }
    // Looked up by key because GValueAttribute also carries keys 800 and 801 below; the class
    // alone would not tell which value was found.
    if (const auto* v = dynamic_cast<const GValueAttribute*>(state->findByKey(258)))
        out += " source=" + std::to_string(v->value());
    // Halftone and colour map are both read as GColorSettingAttribute, so the class id used in the
    // search is what separates them.
    if (const auto* h =
            dynamic_cast<const GColorSettingAttribute*>(state->findByClassId(GClassId::GHalftone)))
        out += " halftone=" + std::to_string(h->setting());
    if (const auto* c =
            dynamic_cast<const GColorSettingAttribute*>(state->findByClassId(GClassId::GColorMap)))
        out += " colormap=" + std::to_string(c->setting());
    // Either key may hold a number, written bare, or a string, written in quotes; a missing key
    // fails both casts and adds nothing.
    for (const std::uint32_t key : {800u, 801u}) {
        const GObject* member = state->findByKey(key);
        if (const auto* v = dynamic_cast<const GValueAttribute*>(member))
            out += " k" + std::to_string(key) + '=' + std::to_string(v->value());
        else if (const auto* t = dynamic_cast<const GStringAttribute*>(member))
            out += " k" + std::to_string(key) + "=\"" + std::string(t->value().data()) + '"';
    }
    return out;
}

// Logs a null command before handing it on, and only while the language is active and has a
// channel. One whose state describes to nothing is not logged. The write's result is dropped, so a
// failed log line does not change what processAsBackEnd returns.
GCommand* TraceLanguage::process(GCommand* command)
{
    if (command && command->isA() == GClassId::GNullCommand && isActive() && outputChannel()) {
        const std::string state = describeState(command->state(), Paint::left);
        if (!state.empty())
            (void)line("Null" + state);
    }
    return processAsBackEnd(command);
}

// Every log line goes out here, with its newline in the same write. The result is the channel's
// own code, or 601 when there is no channel; the count of bytes written is not checked.
std::int16_t TraceLanguage::line(const std::string& text)
{
    GOutputChannel* channel = outputChannel();
    if (!channel)
        return 601;
    const std::string withEnd = text + '\n';
    std::uint32_t written = 0;
    return static_cast<std::int16_t>(channel->writeString(withEnd.c_str(), written));
}

// The point count appears only when it is above zero, so a graphic that reports no points shows
// just its box, followed by its pen, brush and other state.
std::int16_t TraceLanguage::shape(const char* name, GPointListGraphic* graphic)
{
    std::string text = std::string(name) + " box=" + rect(graphic->boundingBox());
    if (graphic->pointCount() > 0)
        text += " n=" + std::to_string(graphic->pointCount());
    return line(text + describeState(graphic->state()));
}

std::int16_t TraceLanguage::visitDocumentStart(GDocumentStart* command)
{
    // The base class goes first, and a nonzero code from it ends the visit before the state
    // changes or a line is written.
    if (const std::int16_t code = GPrinterLanguage::visitDocumentStart(command); code != 0)
        return code;
    setInDocument();
    return line("DocumentStart" + describeState(command->state()));
}

// Both the idle state and the cleared document-started mark are set before the write, so a failing
// channel cannot leave the document open.
std::int16_t TraceLanguage::visitDocumentEnd(GDocumentEnd* command)
{
    setIdle();
    setDocumentStarted(0);
    return line("DocumentEnd" + describeState(command->state()));
}

std::int16_t TraceLanguage::visitPageStart(GPageStart* command)
{
    setInPage();
    return line("PageStart" + describeState(command->state()));
}

// Goes back to the document state rather than to idle, so another page or the document end can
// follow.
std::int16_t TraceLanguage::visitPageEnd(GPageEnd* command)
{
    setInDocument();
    return line("PageEnd" + describeState(command->state()));
}

std::int16_t TraceLanguage::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    return line("ManualDuplexFirstHalf");
}

std::int16_t TraceLanguage::visitJobAbort(GJobAbort*)
{
    // Done with or without a channel; lacking one, the visit then returns 0 instead of the 601
    // that line() would give.
    setIdle();
    // A job whose document start a filter held back never reached this
    // back-end: there is nothing to abort here.
    return outputChannel() ? line("JobAbort") : 0;
}

// The data itself is not logged, only its length and the class id it is meant for.
std::int16_t TraceLanguage::visitPassThroughCommand(GPassThroughCommand* command)
{
    return line("PassThrough target=" + std::to_string(command->targetClassId()) +
                " length=" + std::to_string(command->length()));
}

// The shape visits from here to the scan line differ only in their label. Details such as arc ends
// or corner rounding have no field of their own, so the label is what tells an ellipse from a
// rectangle with the same box.
std::int16_t TraceLanguage::visitArcGraphic(GArcGraphic* g)
{
    return shape("Arc", g);
}
std::int16_t TraceLanguage::visitChordGraphic(GChordGraphic* g)
{
    return shape("Chord", g);
}
std::int16_t TraceLanguage::visitEllipseGraphic(GEllipseGraphic* g)
{
    return shape("Ellipse", g);
}
std::int16_t TraceLanguage::visitPieGraphic(GPieGraphic* g)
{
    return shape("Pie", g);
}
std::int16_t TraceLanguage::visitPolyBezierGraphic(GPolyBezierGraphic* g)
{
    return shape("Bezier", g);
}
std::int16_t TraceLanguage::visitPolyBezierToGraphic(GPolyBezierToGraphic* g)
{
    return shape("BezierTo", g);
}
std::int16_t TraceLanguage::visitPolyLineGraphic(GPolyLineGraphic* g)
{
    return shape("Polyline", g);
}
std::int16_t TraceLanguage::visitPolyLineToGraphic(GPolyLineToGraphic* g)
{
    return shape("PolylineTo", g);
}
std::int16_t TraceLanguage::visitPolygonGraphic(GPolygonGraphic* g)
{
    return shape("Polygon", g);
}
std::int16_t TraceLanguage::visitRectangleGraphic(GRectangleGraphic* g)
{
    return shape("Rect", g);
}
std::int16_t TraceLanguage::visitRoundedRectangleGraphic(GRoundedRectangleGraphic* g)
{
    return shape("RoundRect", g);
}
std::int16_t TraceLanguage::visitScanLineGraphic(GScanLineGraphic* g)
{
    return shape("ScanLine", g);
}

std::int16_t TraceLanguage::visitStartScanLine(GStartScanLine*)
{
    return line("StartScanLine");
}

std::int16_t TraceLanguage::visitEndScanLine(GEndScanLine*)
{
    return line("EndScanLine");
}

// Gives the number of elements, not the elements themselves, and adds " closed" only for a closed
// path.
std::int16_t TraceLanguage::visitPathGraphic(GPathGraphic* path)
{
    return line("Path elements=" + std::to_string(path->entries()) + (path->isClosed() ? " closed" : "") +
                describeState(path->state()));
}

// Pen and brush are left out of raster lines, but medium, tray, transform and the other state
// fields still appear.
std::int16_t TraceLanguage::visitRasterGraphic(GRasterGraphic* graphic)
{
    return line(std::string(graphic->isPreScaled() ? "PreScaledRaster" : "Raster") +
                " src=" + rect(graphic->source()) + " dst=" + rect(graphic->destination()) +
                describeState(graphic->state(), Paint::left));
}

std::int16_t TraceLanguage::visitTextStringGraphic(GTextStringGraphic* graphic)
{
    std::string text = "Text at=" + std::to_string(graphic->startPoint().x()) + ',' +
                       std::to_string(graphic->startPoint().y());
    if (const GTextString* s = graphic->text()) {
        text += " enc=" + std::to_string(s->encoding()) + " \"";
        for (std::uint32_t i = 0; i < s->length(); ++i) {
            const std::uint16_t c = s->codeAt(i);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
                text.push_back(static_cast<char>(c));
            else {
                // As a job text writes a code: \uHHHH.
                char escape[8];
                // Backslash, "u", four digits and the terminator take seven of the eight
                // characters; a 16-bit code never needs more digits.
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
                text += escape;
            }
        }
        text += '"';
    }
    if (const GFont* font = graphic->font()) {
        // The font as the printer gets it: its own face by name, or one sent.
        const auto* tt = dynamic_cast<const GTTFont*>(font);
        // The order of the tests matters: TrueType first, then whatever is not a bitmap font
        // counts as a device font, and only a bitmap font is looked up in the printer's list.
        // Found there it is resident, with its name and " bold" from weight 700; otherwise it is a
        // plain bitmap.
        text += tt                                         ? " font=truetype"
                : !dynamic_cast<const GBitmapFont*>(font) ? " font=device"
                : listsHold(deviceFontList(), font->info())
                    ? " font=resident \"" + std::string(font->faceName().view()) + '"' +
                          (font->weight() >= 700 ? " bold" : "")
                    : " font=bitmap";
        text += " height=" + std::to_string(font->height());
        if (tt) {
            // The glyph indices show that the font file is still at hand
            // (after spooling, it was reloaded): the glyphs that print, by
            // the text's encoding, and the advances the run goes out with.
            const GTextString* s = graphic->text();
            text += " glyphs=";
            // Indices are separated by commas with none in front of the first; without a text the
            // list stays empty after "glyphs=".
            for (std::uint32_t i = 0; s && i < s->length(); ++i)
                text += (i ? "," : "") + std::to_string(tt->glyphIndex(s->codeAt(i), s->encoding()));
            // Advances need both an x array and a text, and one is written per character, so they
            // line up with the glyph indices before them.
            if (const GTextEscapements* e = graphic->escapements(); e && e->xArray() && s) {
                text += " advances=";
                for (std::uint32_t i = 0; i < s->length(); ++i)
                    text += (i ? "," : "") + std::to_string(e->xAt(i));
            }
        }
    }
    return line(text + describeState(graphic->state(), Paint::textColour));
}

// Only the number of children is logged here, not their text.
std::int16_t TraceLanguage::visitTextGraphic(GTextGraphic* graphic)
{
    return line("TextGroup children=" + std::to_string(graphic->entries()));
}

std::int16_t TraceLanguage::visitDownloadFace(GDownloadFace*)
{
    return line("DownloadFace");
}

std::int16_t TraceLanguage::visitDownloadHeaderCommand(GDownloadHeaderCommand*)
{
    return line("DownloadHeader");
}

} // namespace qvplatform
