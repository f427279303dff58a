/*
 * Turns a call overloaded on the pointer's type into a call of a separately named operation, which
 * a derived peripheral can override one at a time. The entries keep no state and never look at the
 * object: the pointer goes on as given, null included, and the 16-bit result comes back unchanged.
 * The overload is picked at compile time, so a caller holding only a base pointer reaches the
 * base's operation, whatever the object really is. The entry for a plain GObject stands outside
 * the overload set under its own name.
 */
#include "GPeripheral.h"

// The exported visit entries: each forwards to its virtual visit operation.

std::int16_t GPeripheral::visit(GArcGraphic* object)
{
    // A derived class that declares any visit of its own hides these overloads for calls made
    // through its type, unless it brings them back with a using declaration; overriding the named
    // operation avoids that.
    return visitArcGraphic(object);
}

std::int16_t GPeripheral::visit(GChordGraphic* object)
{
    return visitChordGraphic(object);
}

std::int16_t GPeripheral::visit(GEllipseGraphic* object)
{
    return visitEllipseGraphic(object);
}

std::int16_t GPeripheral::visit(GEndScanLine* object)
{
    return visitEndScanLine(object);
}

std::int16_t GPeripheral::visit(GPathGraphic* object)
{
    return visitPathGraphic(object);
}

std::int16_t GPeripheral::visit(GPieGraphic* object)
{
    return visitPieGraphic(object);
}

std::int16_t GPeripheral::visit(GPolyBezierGraphic* object)
{
    return visitPolyBezierGraphic(object);
}

std::int16_t GPeripheral::visit(GPolyBezierToGraphic* object)
{
    return visitPolyBezierToGraphic(object);
}

std::int16_t GPeripheral::visit(GPolyLineGraphic* object)
{
    return visitPolyLineGraphic(object);
}

std::int16_t GPeripheral::visit(GPolyLineToGraphic* object)
{
    return visitPolyLineToGraphic(object);
}

std::int16_t GPeripheral::visit(GPolygonGraphic* object)
{
    return visitPolygonGraphic(object);
}

std::int16_t GPeripheral::visit(GRectangleGraphic* object)
{
    return visitRectangleGraphic(object);
}

std::int16_t GPeripheral::visit(GRasterGraphic* object)
{
    return visitRasterGraphic(object);
}

std::int16_t GPeripheral::visit(GRoundedRectangleGraphic* object)
{
    return visitRoundedRectangleGraphic(object);
}

std::int16_t GPeripheral::visit(GScanLineGraphic* object)
{
    return visitScanLineGraphic(object);
}

std::int16_t GPeripheral::visit(GStartScanLine* object)
{
    return visitStartScanLine(object);
}

std::int16_t GPeripheral::visit(GTextStringGraphic* object)
{
    return visitTextStringGraphic(object);
}

std::int16_t GPeripheral::visit(GDownloadFace* object)
{
    return visitDownloadFace(object);
}

std::int16_t GPeripheral::visit(GDocumentStart* object)
{
    // The argument must have a typed pointer: a typed null is passed on to the operation, while a
    // bare nullptr fits many overloads equally well and does not compile.
    return visitDocumentStart(object);
}

std::int16_t GPeripheral::visit(GDocumentEnd* object)
{
    return visitDocumentEnd(object);
}

std::int16_t GPeripheral::visit(GManualDuplexFirstHalf* object)
{
    return visitManualDuplexFirstHalf(object);
}

std::int16_t GPeripheral::visit(GPageStart* object)
{
    return visitPageStart(object);
}

std::int16_t GPeripheral::visit(GPageEnd* object)
{
    return visitPageEnd(object);
}

std::int16_t GPeripheral::visit(GJobAbort* object)
{
    return visitJobAbort(object);
}

std::int16_t GPeripheral::visit(GErrorCommand* object)
{
    // The result has to be handed back: a back-end built on GPrinterBackEnd clears its kept output
    // failure when takeWriteError reads it, so a value dropped here could not be asked for again.
    return visitErrorCommand(object);
}

std::int16_t GPeripheral::visit(GPassThroughCommand* object)
{
    return visitPassThroughCommand(object);
}

std::int16_t GPeripheral::visit(GDownloadHeaderCommand* object)
{
    return visitDownloadHeaderCommand(object);
}

std::int16_t GPeripheral::visit(GTextGraphic* object)
{
    return visitTextGraphic(object);
}

// As one more visit overload this would accept any pointer to a GObject descendant that has no
// closer match, and a missing entry would go unnoticed at compile time.
std::int16_t GPeripheral::reservedVisit(GObject* object)
{
    return visitReserved(object);
}

std::int16_t GPeripheral::visit(GBrush* object)
{
    return visitBrush(object);
}

std::int16_t GPeripheral::visit(GCap* object)
{
    return visitCap(object);
}

std::int16_t GPeripheral::visit(GClipToPage* object)
{
    return visitClipToPage(object);
}

std::int16_t GPeripheral::visit(GClipToPath* object)
{
    return visitClipToPath(object);
}

std::int16_t GPeripheral::visit(GClipToRectangle* object)
{
    return visitClipToRectangle(object);
}

std::int16_t GPeripheral::visit(GClipToSingleRectangle* object)
{
    return visitClipToSingleRectangle(object);
}

std::int16_t GPeripheral::visit(GColorMap* object)
{
    return visitColorMap(object);
}

std::int16_t GPeripheral::visit(GDashedPen* object)
{
    // An exact match on the pointer type wins over a conversion to a base class, so the dashed and
    // the plain pen entries stay apart only while the caller's pointer has the exact type.
    return visitDashedPen(object);
}

std::int16_t GPeripheral::visit(GFillMode* object)
{
    return visitFillMode(object);
}

std::int16_t GPeripheral::visit(GHalftone* object)
{
    return visitHalftone(object);
}

std::int16_t GPeripheral::visit(GJoint* object)
{
    return visitJoint(object);
}

std::int16_t GPeripheral::visit(GMiterJoint* object)
{
    return visitMiterJoint(object);
}

std::int16_t GPeripheral::visit(GNoBrush* object)
{
    return visitNoBrush(object);
}

std::int16_t GPeripheral::visit(GNoPen* object)
{
    return visitNoPen(object);
}

std::int16_t GPeripheral::visit(GPen* object)
{
    return visitPen(object);
}

std::int16_t GPeripheral::visit(GRasterOperation* object)
{
    return visitRasterOperation(object);
}

std::int16_t GPeripheral::visit(GValueAttribute* object)
{
    return visitValueAttribute(object);
}

std::int16_t GPeripheral::visit(GStringAttribute* object)
{
    return visitStringAttribute(object);
}

std::int16_t GPeripheral::visit(GEnumAttribute* object)
{
    return visitEnumAttribute(object);
}

std::int16_t GPeripheral::visit(GRangeAttribute* object)
{
    return visitRangeAttribute(object);
}

std::int16_t GPeripheral::visit(GZephrin* object)
{
    return visitZephrin(object);
}

std::int16_t GPeripheral::visit(GPcl5e* object)
{
    return visitPcl5e(object);
}

std::int16_t GPeripheral::visit(GPostScript* object)
{
    return visitPostScript(object);
}

std::int16_t GPeripheral::visit(GPJL* object)
{
    return visitPJL(object);
}

std::int16_t GPeripheral::visit(GMedia* object)
{
    return visitMedia(object);
}

std::int16_t GPeripheral::visit(GTray* object)
{
    return visitTray(object);
}

std::int16_t GPeripheral::visit(GTransformAttribute* object)
{
    // The named operation must be called here: writing visit(object) instead would pick this same
    // overload again and recurse without end.
    return visitTransformAttribute(object);
}
