#pragma once
// A peripheral that records every visit it receives, in order, and answers
// each with a code a test chose (0 unless set). Besides recording, each
// visit does what the base peripheral does (the job mode of the document,
// page and abort visits, the channel abort).
//
// Like a back-end, it clears the changed flag of an attribute it was handed
// (switch this off with setClearsChangedFlags), so a state member reaches
// it again only when it changes.
//
// It has a class id of its own (testClassId, outside the system's table)
// and can be registered with the class factory for store and restore tests
// (registerWithFactory / unregisterFromFactory); its stored form is the
// peripheral's.

#include "GPeripheral.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace drvtest {

class RecordingPeripheral : public GPeripheral {
public:
    /// The id isA answers; not a class of the system.
    static constexpr RWClassID testClassId = 0x7E01;

    struct Visit {
        std::string operation; ///< the visit's name, e.g. "visitPageStart"
        const void* object;    ///< what was visited (owned by its holders)
        std::uint32_t key;     ///< its key, for classes the fake knows; else 0
    };

    RecordingPeripheral();
    explicit RecordingPeripheral(const std::uint32_t& key);
    /// Copies the peripheral part; the log and the answers start empty.
    RecordingPeripheral(const RecordingPeripheral& other);
    ~RecordingPeripheral() override;

    static void registerWithFactory();
    static void unregisterFromFactory();

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    std::uint32_t effectFlags() const override;

    /// Every visit so far, in order.
    const std::vector<Visit>& visits() const noexcept { return visits_; }
    /// The operation names only, e.g. {"visitDocumentStart", ...}.
    std::vector<std::string> operations() const;
    /// Each visit as "operation" or "operation key" (when the key is known
    /// and non-zero): a compact log to compare whole sequences.
    std::vector<std::string> log() const;
    void clearVisits() { visits_.clear(); }

    /// Answer `code` to every visit of `operation` (e.g. "visitPageStart").
    void answerOperation(const std::string& operation, std::int16_t code) { byOperation_[operation] = code; }
    /// Answer `code` to every visit of `object`; takes precedence.
    void answerObject(const void* object, std::int16_t code) { byObject_[object] = code; }
    /// Answer `code` to every visit that has no answer of its own.
    void answerEverything(std::int16_t code) noexcept { byDefault_ = code; }
    void setClearsChangedFlags(bool clears) noexcept { clearsChangedFlags_ = clears; }

    std::int16_t visitArcGraphic(GArcGraphic* graphic) override;
    std::int16_t visitChordGraphic(GChordGraphic* graphic) override;
    std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic) override;
    std::int16_t visitEndScanLine(GEndScanLine* command) override;
    std::int16_t visitPathGraphic(GPathGraphic* path) override;
    std::int16_t visitPieGraphic(GPieGraphic* graphic) override;
    std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic) override;
    std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic) override;
    std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic) override;
    std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic) override;
    std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic) override;
    std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic) override;
    std::int16_t visitRasterGraphic(GRasterGraphic* graphic) override;
    std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic) override;
    std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic) override;
    std::int16_t visitStartScanLine(GStartScanLine* command) override;
    std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic) override;
    std::int16_t visitDownloadFace(GDownloadFace* command) override;
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitErrorCommand(GErrorCommand* command) override;
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override;
    std::int16_t visitDownloadHeaderCommand(GDownloadHeaderCommand* command) override;
    std::int16_t visitTextGraphic(GTextGraphic* graphic) override;
    std::int16_t visitReserved(GObject* object) override;
    std::int16_t visitBrush(GBrush* brush) override;
    std::int16_t visitCap(GCap* cap) override;
    std::int16_t visitClipToPage(GClipToPage* clip) override;
    std::int16_t visitClipToPath(GClipToPath* clip) override;
    std::int16_t visitClipToRectangle(GClipToRectangle* clip) override;
    std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* clip) override;
    std::int16_t visitColorMap(GColorMap* colorMap) override;
    std::int16_t visitDashedPen(GDashedPen* pen) override;
    std::int16_t visitFillMode(GFillMode* fillMode) override;
    std::int16_t visitHalftone(GHalftone* halftone) override;
    std::int16_t visitJoint(GJoint* joint) override;
    std::int16_t visitMiterJoint(GMiterJoint* joint) override;
    std::int16_t visitNoBrush(GNoBrush* brush) override;
    std::int16_t visitNoPen(GNoPen* pen) override;
    std::int16_t visitPen(GPen* pen) override;
    std::int16_t visitRasterOperation(GRasterOperation* rop) override;
    std::int16_t visitValueAttribute(GValueAttribute* attribute) override;
    std::int16_t visitStringAttribute(GStringAttribute* attribute) override;
    std::int16_t visitEnumAttribute(GEnumAttribute* attribute) override;
    std::int16_t visitRangeAttribute(GRangeAttribute* attribute) override;
    std::int16_t visitZephrin(GZephrin* language) override;
    std::int16_t visitPcl5e(GPcl5e* language) override;
    std::int16_t visitPostScript(GPostScript* language) override;
    std::int16_t visitPJL(GPJL* pjl) override;
    std::int16_t visitMedia(GMedia* media) override;
    std::int16_t visitTray(GTray* tray) override;
    std::int16_t visitTransformAttribute(GTransformAttribute* transform) override;

private:
    std::int16_t note(const char* operation, const void* object, std::uint32_t key);
    /// Records an attribute visit and clears the attribute's changed flag.
    std::int16_t noteAttribute(const char* operation, GAttribute* attribute);

    std::vector<Visit> visits_;
    std::map<std::string, std::int16_t> byOperation_;
    std::map<const void*, std::int16_t> byObject_;
    std::int16_t byDefault_ = 0;
    bool clearsChangedFlags_ = true;
};

} // namespace drvtest
