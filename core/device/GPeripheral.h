#pragma once
// The abstract stage a print job passes through. A peripheral is itself an
// attribute (it carries a key naming its role in a chain), and it is the
// target of double dispatch: every command and attribute class has one
// visit operation reserved for it here, and that class's accept calls
// exactly that one with itself as argument. A concrete peripheral overrides
// the visits it cares about; the base answers 0 (success) for all of them.
//
// Results: every visit and accept returns a 16-bit code, 0 for success and
// anything else an error code that travels on with the failed command.
//
// This header holds the dispatch interface that attributes and commands
// call. The job-playing operations (process, dispatch, the states, the
// configuration, observers) are declared with their implementation.

#include "GAttribute.h"

#include <cstdint>

class GArcGraphic;
class GBrush;
class GCap;
class GChordGraphic;
class GClipToPage;
class GClipToPath;
class GClipToRectangle;
class GClipToSingleRectangle;
class GColorMap;
class GDashedPen;
class GDocumentEnd;
class GDocumentStart;
class GDownloadFace;
class GDownloadHeaderCommand;
class GEllipseGraphic;
class GEndScanLine;
class GEnumAttribute;
class GErrorCommand;
class GFillMode;
class GHalftone;
class GJobAbort;
class GJoint;
class GManualDuplexFirstHalf;
class GMedia;
class GMiterJoint;
class GNoBrush;
class GNoPen;
class GPJL;
class GPageEnd;
class GPageStart;
class GPassThroughCommand;
class GPathGraphic;
class GPcl5e;
class GPen;
class GPieGraphic;
class GPolyBezierGraphic;
class GPolyBezierToGraphic;
class GPolyLineGraphic;
class GPolyLineToGraphic;
class GPolygonGraphic;
class GPostScript;
class GRangeAttribute;
class GRasterGraphic;
class GRasterOperation;
class GRectangleGraphic;
class GRoundedRectangleGraphic;
class GScanLineGraphic;
class GStartScanLine;
class GStringAttribute;
class GTextGraphic;
class GTextStringGraphic;
class GTransformAttribute;
class GTray;
class GValueAttribute;
class GZephrin;

class GPeripheral : public GAttribute {
public:
    /// Key 0, changed flag 1.
    GPeripheral();
    /// The given key (the peripheral's role in its chain), changed flag 1.
    explicit GPeripheral(const std::uint32_t& key);
    /// Copies key, serial and changed flag.
    GPeripheral(const GPeripheral& other);
    ~GPeripheral() override;

    /// 1 for 760 (GPeripheral), 753 (GAttribute) and 751 (GObject).
    int isKindOf(RWClassID id) const override;

    /// Hands this peripheral's current state to `peripheral`, keeping the
    /// last non-zero answer, then clears this peripheral's changed flag.
    /// Without a current state (as here) it does nothing and returns 0.
    std::int16_t accept(GPeripheral* peripheral) override;

    /// What the peripheral does to a job, as bits; every concrete class says.
    virtual std::uint32_t effectFlags() const = 0;

    // ---- Visit operations ---------------------------------------------------
    // Each is called by the accept of the class it names (and of the classes
    // noted beside it), with that object; the object stays its holder's. The
    // base implementation does nothing and returns 0.

    virtual std::int16_t visitArcGraphic(GArcGraphic* graphic);
    virtual std::int16_t visitChordGraphic(GChordGraphic* graphic);
    virtual std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic);
    virtual std::int16_t visitEndScanLine(GEndScanLine* command);
    /// The whole path in one call.
    virtual std::int16_t visitPathGraphic(GPathGraphic* path);
    virtual std::int16_t visitPieGraphic(GPieGraphic* graphic);
    virtual std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic);
    virtual std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic);
    virtual std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic);
    virtual std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic);
    virtual std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic);
    virtual std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic);
    /// Also called for pre-scaled raster graphics.
    virtual std::int16_t visitRasterGraphic(GRasterGraphic* graphic);
    virtual std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic);
    virtual std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic);
    virtual std::int16_t visitStartScanLine(GStartScanLine* command);
    virtual std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic);
    virtual std::int16_t visitDownloadFace(GDownloadFace* command);
    virtual std::int16_t visitDocumentStart(GDocumentStart* command);
    virtual std::int16_t visitDocumentEnd(GDocumentEnd* command);
    virtual std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command);
    virtual std::int16_t visitPageStart(GPageStart* command);
    virtual std::int16_t visitPageEnd(GPageEnd* command);
    virtual std::int16_t visitJobAbort(GJobAbort* command);
    virtual std::int16_t visitErrorCommand(GErrorCommand* command);
    virtual std::int16_t visitPassThroughCommand(GPassThroughCommand* command);
    virtual std::int16_t visitDownloadHeaderCommand(GDownloadHeaderCommand* command);
    virtual std::int16_t visitTextGraphic(GTextGraphic* graphic);
    /// Called by no class.
    virtual std::int16_t visitReserved(GObject* object);
    virtual std::int16_t visitBrush(GBrush* brush);
    virtual std::int16_t visitCap(GCap* cap);
    virtual std::int16_t visitClipToPage(GClipToPage* clip);
    virtual std::int16_t visitClipToPath(GClipToPath* clip);
    virtual std::int16_t visitClipToRectangle(GClipToRectangle* clip);
    virtual std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* clip);
    virtual std::int16_t visitColorMap(GColorMap* colorMap);
    virtual std::int16_t visitDashedPen(GDashedPen* pen);
    virtual std::int16_t visitFillMode(GFillMode* fillMode);
    virtual std::int16_t visitHalftone(GHalftone* halftone);
    virtual std::int16_t visitJoint(GJoint* joint);
    virtual std::int16_t visitMiterJoint(GMiterJoint* joint);
    virtual std::int16_t visitNoBrush(GNoBrush* brush);
    virtual std::int16_t visitNoPen(GNoPen* pen);
    virtual std::int16_t visitPen(GPen* pen);
    virtual std::int16_t visitRasterOperation(GRasterOperation* rop);
    virtual std::int16_t visitValueAttribute(GValueAttribute* attribute);
    virtual std::int16_t visitStringAttribute(GStringAttribute* attribute);
    /// Also called for media pools: an enumeration arrives as a whole.
    virtual std::int16_t visitEnumAttribute(GEnumAttribute* attribute);
    virtual std::int16_t visitRangeAttribute(GRangeAttribute* attribute);
    /// The printer-language back-ends, handed over as attributes.
    virtual std::int16_t visitZephrin(GZephrin* language);
    virtual std::int16_t visitPcl5e(GPcl5e* language);
    virtual std::int16_t visitPostScript(GPostScript* language);
    /// Reached only through its exported forwarder; GPJL has no accept of its own.
    virtual std::int16_t visitPJL(GPJL* pjl);
    virtual std::int16_t visitMedia(GMedia* media);
    virtual std::int16_t visitTray(GTray* tray);
    virtual std::int16_t visitTransformAttribute(GTransformAttribute* transform);

protected:
    GPeripheral& operator=(const GPeripheral& other);
};
