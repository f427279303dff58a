#include "GPeripheral.h"

#include "GClassIds.h"

GPeripheral::GPeripheral() = default;

GPeripheral::GPeripheral(const std::uint32_t& key) : GAttribute(key) {}

GPeripheral::GPeripheral(const GPeripheral& other) = default;

GPeripheral& GPeripheral::operator=(const GPeripheral& other) = default;

GPeripheral::~GPeripheral() = default;

int GPeripheral::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GPeripheral, id);
}

std::int16_t GPeripheral::accept(GPeripheral*)
{
    return 0;
}

// ---- Visit operations: the base accepts everything and does nothing. -------

std::int16_t GPeripheral::visitArcGraphic(GArcGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitChordGraphic(GChordGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitEllipseGraphic(GEllipseGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitEndScanLine(GEndScanLine*)
{
    return 0;
}

std::int16_t GPeripheral::visitPathGraphic(GPathGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPieGraphic(GPieGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyBezierGraphic(GPolyBezierGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyBezierToGraphic(GPolyBezierToGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyLineGraphic(GPolyLineGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyLineToGraphic(GPolyLineToGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolygonGraphic(GPolygonGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitRectangleGraphic(GRectangleGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitRasterGraphic(GRasterGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitRoundedRectangleGraphic(GRoundedRectangleGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitScanLineGraphic(GScanLineGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitStartScanLine(GStartScanLine*)
{
    return 0;
}

std::int16_t GPeripheral::visitTextStringGraphic(GTextStringGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitDownloadFace(GDownloadFace*)
{
    return 0;
}

std::int16_t GPeripheral::visitDocumentStart(GDocumentStart*)
{
    return 0;
}

std::int16_t GPeripheral::visitDocumentEnd(GDocumentEnd*)
{
    return 0;
}

std::int16_t GPeripheral::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    return 0;
}

std::int16_t GPeripheral::visitPageStart(GPageStart*)
{
    return 0;
}

std::int16_t GPeripheral::visitPageEnd(GPageEnd*)
{
    return 0;
}

std::int16_t GPeripheral::visitJobAbort(GJobAbort*)
{
    return 0;
}

std::int16_t GPeripheral::visitErrorCommand(GErrorCommand*)
{
    return 0;
}

std::int16_t GPeripheral::visitPassThroughCommand(GPassThroughCommand*)
{
    return 0;
}

std::int16_t GPeripheral::visitDownloadHeaderCommand(GDownloadHeaderCommand*)
{
    return 0;
}

std::int16_t GPeripheral::visitTextGraphic(GTextGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitReserved(GObject*)
{
    return 0;
}

std::int16_t GPeripheral::visitBrush(GBrush*)
{
    return 0;
}

std::int16_t GPeripheral::visitCap(GCap*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToPage(GClipToPage*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToPath(GClipToPath*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToRectangle(GClipToRectangle*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToSingleRectangle(GClipToSingleRectangle*)
{
    return 0;
}

std::int16_t GPeripheral::visitColorMap(GColorMap*)
{
    return 0;
}

std::int16_t GPeripheral::visitDashedPen(GDashedPen*)
{
    return 0;
}

std::int16_t GPeripheral::visitFillMode(GFillMode*)
{
    return 0;
}

std::int16_t GPeripheral::visitHalftone(GHalftone*)
{
    return 0;
}

std::int16_t GPeripheral::visitJoint(GJoint*)
{
    return 0;
}

std::int16_t GPeripheral::visitMiterJoint(GMiterJoint*)
{
    return 0;
}

std::int16_t GPeripheral::visitNoBrush(GNoBrush*)
{
    return 0;
}

std::int16_t GPeripheral::visitNoPen(GNoPen*)
{
    return 0;
}

std::int16_t GPeripheral::visitPen(GPen*)
{
    return 0;
}

std::int16_t GPeripheral::visitRasterOperation(GRasterOperation*)
{
    return 0;
}

std::int16_t GPeripheral::visitValueAttribute(GValueAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitStringAttribute(GStringAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitEnumAttribute(GEnumAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitRangeAttribute(GRangeAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitZephrin(GZephrin*)
{
    return 0;
}

std::int16_t GPeripheral::visitPcl5e(GPcl5e*)
{
    return 0;
}

std::int16_t GPeripheral::visitPostScript(GPostScript*)
{
    return 0;
}

std::int16_t GPeripheral::visitPJL(GPJL*)
{
    return 0;
}

std::int16_t GPeripheral::visitMedia(GMedia*)
{
    return 0;
}

std::int16_t GPeripheral::visitTray(GTray*)
{
    return 0;
}

std::int16_t GPeripheral::visitTransformAttribute(GTransformAttribute*)
{
    return 0;
}
