#pragma once
// The PostScript printer-language back-end: the language child (key 101)
// of a printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitPostScript).
//
// It reads the job's settings at document and page start into its writer
// (PSLIB), writes the job structure (header at the first page, page header
// and trailer, document trailer), switches between its own drawing mode and
// raw pass-through, and hands the writer's bytes to the output channel.
// Drawing commands and graphic attributes become operators of the main
// procset in device dots (GPostScript_draw.cpp); images and the patterns of
// pens and brushes go through a raster pipeline (GPostScript_raster.cpp).
// Output errors are kept and reported once, by the next visit.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// storedWord; u16 pendingWriteError; i32 outputEnabled; u16 xResolution; u16
// yResolution; i32 colorOutput.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPrinterBackEnd.h"
#include "GRect.h"
#include "PSLIB.h"

#include <cstdint>
#include <memory>
#include <tuple>

class GBitmap;
class GClip;
class GMedia;
class GPaletteTable;
class GPointListGraphic;

class GPostScript : public GPrinterBackEnd<GPostScript>, public PSLIBCallback {
    GOBJECT_DECLARE(GPostScript)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Output modes.
    enum : std::int32_t { idleMode = 0, drawingMode = 1, rawMode = 2 };
    /// Settings and state keys the back-end reads.
    static constexpr std::uint32_t documentStateKey = 246;
    static constexpr std::uint32_t pageStateKey = 256;
    static constexpr std::uint32_t graphicStateKey = 244;
    /// Channel byte count from which the status is asked only every this many bytes.
    static constexpr std::uint32_t statusInterval = 100000;

    /// The printer-language default part and the fields' initial values.
    GPostScript();
    /// The printer-language full part, then as the default constructor.
    GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                std::int32_t proxyMode);
    /// The printer-language copy (sharing children and states), a writer of
    /// its own and the copied fields; no job state.
    GPostScript(const GPostScript& other);
    /// Nothing when `other` is equal; else the printer-language assignment,
    /// a fresh writer and the copied fields.
    GPostScript& operator=(const GPostScript& other);
    ~GPostScript() override;

    // ---- Peripheral ----------------------------------------------------------------

    /// The peripheral's visitPostScript with this back-end; its result.
    std::int16_t accept(GPeripheral* peripheral) override;
    /// The composite's reset, the writer's reset and no job mode.
    void reset() override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override;

    // ---- Drawing and graphic attributes --------------------------------------------
    // Each drawing visit switches to drawing mode first; each attribute
    // visit clears the attribute's changed flag, so an unchanged attribute
    // is not written again. Every one returns the pending write error.

    /// No mode switch: leaves the scan-line run.
    std::int16_t visitArcGraphic(GArcGraphic* graphic) override;
    std::int16_t visitChordGraphic(GChordGraphic* graphic) override;
    std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic) override;
    std::int16_t visitEndScanLine(GEndScanLine* command) override;
    /// One path of all elements: painted when outermost (unless it builds a
    /// clip), closed with `N` when nested and closed.
    std::int16_t visitPathGraphic(GPathGraphic* path) override;
    std::int16_t visitPieGraphic(GPieGraphic* graphic) override;
    std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic) override;
    std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic) override;
    std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic) override;
    std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic) override;
    std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic) override;
    /// Filled at once (`B`) outside a path, a subpath (`BP`) inside one.
    std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic) override;
    std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic) override;
    /// Runs as (gap, width) pairs, written signed.
    std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic) override;
    std::int16_t visitStartScanLine(GStartScanLine* command) override;
    /// The part of the bitmap inside the printable area and the clip of the
    /// graphic state (none without a graphic bundle), through writeRaster.
    std::int16_t visitRasterGraphic(GRasterGraphic* graphic) override;

    std::int16_t visitBrush(GBrush* brush) override;
    std::int16_t visitCap(GCap* cap) override;
    std::int16_t visitClipToPage(GClipToPage* clip) override;
    std::int16_t visitClipToPath(GClipToPath* clip) override;
    std::int16_t visitClipToRectangle(GClipToRectangle* clip) override;
    std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* clip) override;
    std::int16_t visitColorMap(GColorMap* colorMap) override;
    /// A dash array of zeros or with negative lengths goes out as a solid line.
    std::int16_t visitDashedPen(GDashedPen* pen) override;
    std::int16_t visitFillMode(GFillMode* fillMode) override;
    std::int16_t visitHalftone(GHalftone* halftone) override;
    /// Styles 0 to 2; style 3 (no join) and others write nothing.
    std::int16_t visitJoint(GJoint* joint) override;
    /// The limit truncated, at least 1 and at most 65,535, then join 0.
    std::int16_t visitMiterJoint(GMiterJoint* joint) override;
    std::int16_t visitNoBrush(GNoBrush* brush) override;
    std::int16_t visitNoPen(GNoPen* pen) override;
    std::int16_t visitPen(GPen* pen) override;
    /// Code form 1: `R3` with the code's low byte and `Z` (1 for codes
    /// 0xA000 to 0xAFFF); other code forms write nothing.
    std::int16_t visitRasterOperation(GRasterOperation* rop) override;
    /// Key 601 sets coordinate switching; nothing is written. No mode switch.
    std::int16_t visitValueAttribute(GValueAttribute* attribute) override;
    std::int16_t visitStringAttribute(GStringAttribute* attribute) override;
    /// Clears the changed flags of the enumeration and its choices.
    std::int16_t visitEnumAttribute(GEnumAttribute* attribute) override;
    std::int16_t visitRangeAttribute(GRangeAttribute* attribute) override;
    /// Inside a page: the device transform, then the attribute's origin,
    /// angle and scale (identity parts left out). Outside a page nothing,
    /// and the attribute stays changed.
    std::int16_t visitTransformAttribute(GTransformAttribute* transform) override;

    /// Pen and brush sources, called by the paints.
    void setPenPattern(GRasterPaint* paint) override;
    void setPenColor(GColorPaint* paint) override;
    void setBrushPattern(GRasterPaint* paint) override;
    void setBrushColor(GColorPaint* paint) override;

    // ---- Images and patterns ----------------------------------------------------------

    /// What writeRaster sends: a part of a bitmap into a rectangle of the
    /// page, as an image or as the pattern of a pen or brush.
    struct RasterDescription {
        GBitmap* bitmap = nullptr;     ///< not owned
        const GClip* clip = nullptr;   ///< not owned; null for no clip
        GRect source;                  ///< bitmap pixels
        GRect destination;             ///< page dots
        std::int32_t pattern = 0;      ///< 0 image, 1 pattern
        std::int32_t transparent = 0;  ///< the transparent-pattern operand
        std::int32_t value = 0;        ///< carried along
    };
    /// Sends the bitmap through a raster pipeline: colour space or palette,
    /// the image or pattern header and the rows in blocks of up to 16 KB
    /// (at least one row each). 0, or 1 when the bitmap's depth is not 1, 4,
    /// 8 or 24 bits per pixel (nothing is written then).
    virtual std::int32_t writeRaster(RasterDescription description);
    /// The paint's bitmap as a pattern in a square cell (scaled by y
    /// resolution / 150 when asked); 1 when written, 0 for a paint without
    /// a usable bitmap.
    virtual std::int32_t downloadPattern(GRasterPaint* paint, std::int32_t value);
    /// The colour mapping operand: 1 when a palette was written, 0 when the
    /// device colour space was chosen.
    std::int32_t writeRgbPalette(GPaletteTable* palette, std::int32_t bitsPerPixel);
    std::int32_t writeGrayPalette(GPaletteTable* palette, std::int32_t bitsPerPixel);

    /// The last position a drawing operation left.
    std::int16_t currentX() const noexcept { return currentX_; }
    std::int16_t currentY() const noexcept { return currentY_; }
    std::int32_t coordinateSwitching() const noexcept { return coordinateSwitching_; }

    // ---- Back-end operations ---------------------------------------------------

    /// Moves between idle (0), drawing (1) and raw (2) output; 0.
    virtual std::int16_t switchMode(std::int32_t mode);
    /// The pending write error, cleared.
    std::uint16_t takeWriteError() noexcept;
    /// Gives the name of the main procset; 1.
    std::int32_t mainProcSetName(RWCString& name) const;

    // ---- Writer callback -----------------------------------------------------------

    GDitherMatrix* ditherMatrix() override;
    std::int32_t writeOutput(const std::uint8_t* bytes, std::uint32_t count) override;

    // ---- Fields ----------------------------------------------------------------------

    /// Stored word: kept, copied, compared and stored.
    std::int16_t storedWord() const noexcept { return storedWord_; }
    /// First error of the output channel not yet reported.
    std::uint16_t pendingWriteError() const noexcept { return pendingWriteError_; }
    /// Cleared after the first channel error.
    std::int32_t outputEnabled() const noexcept { return outputEnabled_; }
    /// Device dots per inch.
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// 1: colours are sent as RGB; 0: as grey
    std::int32_t colorOutput() const noexcept { return colorOutput_; }
    std::int32_t outputMode() const noexcept { return outputMode_; }
    std::int32_t applicationPostScriptMode() const noexcept { return appMode_; }
    std::int32_t pageCounter() const noexcept { return pageCounter_; }
    std::int16_t trueTypeDownloadMode() const noexcept { return trueTypeMode_; }
    std::int16_t deviceFontRestriction() const noexcept { return deviceFontRestriction_; }
    std::int32_t patternScaling() const noexcept { return patternScaling_; }
    std::int32_t enhancement() const noexcept { return enhancement_; }
    std::int16_t finalStage() const noexcept { return finalStage_; }
    PSLIB& writer() noexcept { return *writer_; }

private:
    friend class GPrinterBackEnd<GPostScript>;
    /// The fields of this class's part of the stored form, in stored order.
    auto storedFields() noexcept
    {
        return std::tie(storedWord_, pendingWriteError_, outputEnabled_, xResolution_, yResolution_,
                        colorOutput_);
    }
    auto storedFields() const noexcept
    {
        return std::tie(storedWord_, pendingWriteError_, outputEnabled_, xResolution_, yResolution_,
                        colorOutput_);
    }
    /// The fields equalTo compares after the printer-language parts.
    auto comparedFields() const noexcept { return std::tie(storedWord_, colorOutput_, currentX_, currentY_); }

    /// What the copy constructor and the assignment take from `other`.
    void copyFields(const GPostScript& other);
    /// The job fields back to their values between jobs.
    void clearJobState();
    /// The value of a setting of the document (or page) state, when present.
    static bool settingOf(GObject* state, std::uint32_t key, std::int16_t& value);
    /// The Type 3 and Type 42 procedures before raw data, once per job.
    void insertFontProcedures(bool withEncodings);
    void readMedium(GObject* pageState, std::int16_t& width, std::int16_t& height);
    void chooseColorSetup(GObject* documentState);
    /// Opens a path (`O`) unless inside one; paints it (`P`) unless inside one.
    void openPath();
    void closePath();
    void setCurrentPoint(std::int16_t x, std::int16_t y) noexcept
    {
        currentX_ = x;
        currentY_ = y;
    }
    /// The elliptic shapes: box, start and end points (swapped when the
    /// shape's direction is 0), then the operator.
    void writeArcShape(GPointListGraphic* graphic, bool pie);
    /// `n c M` and the points; the current point becomes the last.
    void writePolyLinePoints(GPointListGraphic* graphic);
    /// `3b c BZ` and the points; the current point becomes the last.
    void writeBezierPoints(GPointListGraphic* graphic);
    /// The clip mode of a clip (for fill rules 0 and 1) and its region.
    std::int32_t writeClipMode(const GClip* clip);
    /// The stroke source of a pen's paint, after its line style and width.
    void writePenPaint(GPen* pen);
    /// Page start: the default graphic bundle again, the page's transform.
    void rebuildGraphicState(GObject* pageState);

    std::unique_ptr<PSLIB> writer_;
    std::int16_t storedWord_ = 1;
    GCountedPtr currentMedium_;
    std::uint16_t pendingWriteError_ = 0;
    std::int32_t outputEnabled_ = 1;
    std::uint16_t xResolution_ = 0;
    std::uint16_t yResolution_ = 0;
    std::int32_t colorOutput_ = 0;
    std::int32_t patternScaling_ = 1;
    std::int32_t enhancement_ = 0;
    std::int16_t finalStage_ = 3;
    GCountedPtr ditherMatrix_;
    std::int32_t firstPagePending_ = 0;
    std::int32_t pageCounter_ = 0;
    std::int32_t isolateRawData_ = 0;
    std::int32_t outputMode_ = idleMode;
    std::int32_t coordinateSwitching_ = 0;
    std::int16_t currentX_ = 0;
    std::int16_t currentY_ = 0;
    std::int16_t lastPaperSource_ = 0;
    RWCString lastMediaType_;
    std::uint32_t statusByteCount_ = 0;
    std::int32_t type3Sent_ = 0;
    std::int32_t type42Sent_ = 0;
    std::int16_t deviceFontRestriction_ = 2;
    std::int16_t trueTypeMode_ = 3;
    std::int32_t appMode_ = 0;
};
