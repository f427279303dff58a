#pragma once
// The test-only visit-log language: a back-end that writes one text line
// per visit to its output channel ("PageStart media=Letter/0 ...",
// "Rect box=100,100,1100,700 ...", "PageEnd"), so a job played through a
// chain of filters shows what reached the printer and in which order. The
// job tool's --trace and the end-to-end filter tests read it.

#include "GClassRegistration.h"
#include "GPrinterLanguage.h"

#include <cstdint>
#include <string>

class GObject;
class GPointListGraphic;

namespace qvplatform {

class TraceLanguage : public GPrinterLanguage {
public:
    static constexpr RWClassID traceClassId = 0x7E11;
    static constexpr const char* factoryName = "TraceVisitLanguage";

    TraceLanguage() = default;
    TraceLanguage(const RWCString& name, std::uint32_t key)
        : GPrinterLanguage(name, nullptr, nullptr, key, 64, 6, 2)
    {
    }
    TraceLanguage(const TraceLanguage&) = default;

    static RWCollectable* create() { return new TraceLanguage; }
    RWCollectable* newSpecies() const override { return new TraceLanguage; }
    RWCollectable* copy() const override { return new TraceLanguage(*this); }
    RWClassID isA() const override { return traceClassId; }
    int isKindOf(RWClassID id) const override { return id == traceClassId || GPrinterLanguage::isKindOf(id); }

    /// A GNullCommand, which no visit sees, is logged with its state ("Null
    /// xform=..."): the page filters carry transforms in them.
    GCommand* process(GCommand* command) override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override;
    std::int16_t visitArcGraphic(GArcGraphic* graphic) override;
    std::int16_t visitChordGraphic(GChordGraphic* graphic) override;
    std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic) override;
    std::int16_t visitPieGraphic(GPieGraphic* graphic) override;
    std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic) override;
    std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic) override;
    std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic) override;
    std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic) override;
    std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic) override;
    std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic) override;
    std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic) override;
    std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic) override;
    std::int16_t visitStartScanLine(GStartScanLine* command) override;
    std::int16_t visitEndScanLine(GEndScanLine* command) override;
    std::int16_t visitPathGraphic(GPathGraphic* path) override;
    std::int16_t visitRasterGraphic(GRasterGraphic* graphic) override;
    std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic) override;
    std::int16_t visitTextGraphic(GTextGraphic* graphic) override;
    std::int16_t visitDownloadFace(GDownloadFace* command) override;
    std::int16_t visitDownloadHeaderCommand(GDownloadHeaderCommand* command) override;

    void removeFont(const RWCString&) override {}
    void setPenPattern(GRasterPaint*) override {}
    void setPenColor(GColorPaint*) override {}
    void setBrushPattern(GRasterPaint*) override {}
    void setBrushColor(GColorPaint*) override {}

    /// Which paint of a graphic state a line shows: its pen and brush, the
    /// brush alone as the colour of text, or neither.
    enum class Paint : std::uint8_t { penAndBrush, textColour, left };
    /// What a state adds to a line: a graphic state's paint (as `paint`
    /// says), the medium, tray, transform, halftone and colour map found
    /// in it, and the values of keys 800 and 801.
    static std::string describeState(const GObject* state, Paint paint = Paint::penAndBrush);

private:
    std::int16_t line(const std::string& text);
    std::int16_t shape(const char* name, GPointListGraphic* graphic);
};

/// Keeps TraceLanguage registered with the class factory while it lives.
class TraceLanguageRegistration {
public:
    TraceLanguageRegistration()
    {
        GClassRegistration::add(&TraceLanguage::create, TraceLanguage::traceClassId,
                                TraceLanguage::factoryName);
    }
    ~TraceLanguageRegistration()
    {
        GClassRegistration::remove(TraceLanguage::traceClassId, TraceLanguage::factoryName);
    }
    TraceLanguageRegistration(const TraceLanguageRegistration&) = delete;
    TraceLanguageRegistration& operator=(const TraceLanguageRegistration&) = delete;
};

} // namespace qvplatform
