#pragma once
// The PCL XL printer-language back-end: the language child (key 101)
// of a printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitZephrin).
//
// Everything it sends goes through its own XlStream (8,192-byte buffer),
// whose loads it writes to the job's output channel (it is the stream's
// flush callback). It writes the job frame (stream header, session, data
// source, pages), drawing as PCL XL paths with relative point lists, the
// graphic state, images and raster patterns, and text: in a printer-resident
// font, or in a TrueType or bitmap font it downloads (each glyph once) and
// keeps in its downloaded-font list, freeing printer memory by unloading the
// least recently used downloads.
//
// Results: every visit returns the pending result and clears it. The
// pending result is the first failure of the output channel, or one of the
// back-end's own codes below. A failed channel write, or a stream the
// writer library poisoned, stops all further output of the job; the next
// document start arms the output again.
//
// Threads: one job's, one call at a time, unlocked (GPrinterBackEnd.h); its
// stream and downloaded-font list are its own. TrueType glyphs come through
// the font-file pool, which locks itself.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// storedWord; u16 writeError; i32 outputEnabled; u16 xResolution; u16
// yResolution; i32 colorOutput.

#include "GChannelSink.h"
#include "GClassRegistration.h"
#include "GPoint.h"
#include "GPrinterBackEnd.h"
#include "GRasterSent.h"
#include "GRect.h"
#include "GWatermarkPlacement.h"
#include "GZephrinImageMemo.h"
#include "RWCString.h"
#include "XlStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <tuple>

class GBitmap;
class GClipToSingleRectangle;
class GRasterRowReader;
class GDeviceFontList;
class GDownloadedFontRef;
class GScaledFont;
class GTextString;
class GTTFont;
class GZephrinDownloadedFontRef;
class GDitherMatrix;
class GMedia;
class GPointListGraphic;
class GPaletteTable;

class GZephrin : public GPrinterBackEnd<GZephrin>, public XlFlushCallback {
    GOBJECT_DECLARE(GZephrin)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Result codes of the back-end's own failures.
    /// A document start without an output stream (it could not be made).
    static constexpr std::int16_t noOutputStream = 4;
    /// The writer library poisoned the stream: the output of the job stops.
    static constexpr std::int16_t outputStreamFailed = 5;
    /// A work buffer could not be had: the drawing was not sent.
    static constexpr std::int16_t outOfMemory = GChannelSink::outOfMemory;

    /// Bytes written to the channel after which its status is queried only
    /// once per as many bytes again.
    static constexpr std::uint32_t statusQueryStep = GChannelSink::statusQueryStep;
    /// Largest image block sent in one ReadImage (a longer row goes alone).
    static constexpr std::uint32_t imageBlockBytes = 16384;
    /// Most points of one LineRelPath, and most curves of one BezierRelPath.
    static constexpr std::uint32_t maxRunPoints = 65535;
    static constexpr std::uint32_t maxRunCurves = 10922;

    /// What a back-end is given besides its settings (tests narrow the
    /// buffer to reach a failed stream). A copy takes the original's; an
    /// assignment keeps the target's.
    struct Options {
        /// Bytes of the stream buffer; a stream that cannot be made fails
        /// the document start (noOutputStream).
        std::int32_t streamBufferSize = 8192;
    };
    /// Takes `options`: the stream is made anew at their size.
    void setOptions(const Options& options);
    const Options& options() const noexcept { return options_; }

    /// The printer-language default part; a stream; stored word 1, output
    /// enabled, pattern scaling 1, raster compression 3, the rest 0.
    GZephrin();
    /// The printer-language full part, then as the default constructor.
    GZephrin(const RWCString& name, GState* defaultState, GConfiguration* configuration,
             const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
             std::int32_t proxyMode);
    /// The printer-language copy (sharing children and states), the stored
    /// fields, pattern scaling, two bits per pixel, raster compression, the
    /// dither matrix and the current point; its own stream; no medium.
    GZephrin(const GZephrin& other);
    /// Nothing when `other` is equal; else the printer-language assignment,
    /// what the copy constructor copies and a new stream; an owned output
    /// channel is dropped.
    GZephrin& operator=(const GZephrin& other);
    /// Deletes the stream without flushing it.
    ~GZephrin() override;

    // ---- Collectable protocol ------------------------------------------------
    /// The stored parts; a restore that took its fields gets a new stream.
    void restoreGuts(RWvistream& s) override;
    void restoreGuts(RWFile& f) override;
    /// The back-end comparison (stored word, colour output) and the current point.
    int equalTo(const GObject* other) const override;

    // ---- Peripheral ----------------------------------------------------------------

    /// The peripheral's visitZephrin with this back-end; its result.
    std::int16_t accept(GPeripheral* peripheral) override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    /// Ends an open page first, so that the stream stays well nested.
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    /// Bytes for class 767 go straight to the channel, unless the output
    /// of the job has stopped. A failed write's status (not kept), else the
    /// pending result.
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override;

    // Shapes open a path unless one is open, and paint it unless one is
    // open; the current point follows the printer's cursor.
    std::int16_t visitArcGraphic(GArcGraphic* graphic) override;
    std::int16_t visitChordGraphic(GChordGraphic* graphic) override;
    std::int16_t visitPieGraphic(GPieGraphic* graphic) override;
    std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic) override;
    std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic) override;
    std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic) override;
    std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic) override;
    std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic) override;
    std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic) override;
    /// A closed poly-Bezier also closes its subpath.
    std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic) override;
    std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic) override;
    /// The elements add to one path, painted once by the outermost path.
    std::int16_t visitPathGraphic(GPathGraphic* path) override;
    std::int16_t visitStartScanLine(GStartScanLine* command) override;
    /// Between BeginScan and EndScan the printer takes scan lines only: a
    /// graphic attribute that changes there keeps its changed flag and goes
    /// with the first command after the scan.
    void applyStateChanges(const std::uint32_t& key) override;
    std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic) override;
    std::int16_t visitEndScanLine(GEndScanLine* command) override;
    /// The image's part inside the clip and the page (the page of a page
    /// without medium is 32,767 square), through writeRaster.
    /// A mirrored image goes turned over (the printer takes no mirrored
    /// destination), and only the part of its source inside the bitmap
    /// is sent, at its scale; an image that cannot be turned over is left out.
    std::int16_t visitRasterGraphic(GRasterGraphic* graphic) override;
    /// Text in a resident font, or in a TrueType or bitmap download whose
    /// missing glyphs go first; a font that can be neither sends no text.
    std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic) override;

    std::int16_t visitBrush(GBrush* brush) override;
    std::int16_t visitNoBrush(GNoBrush* brush) override;
    std::int16_t visitPen(GPen* pen) override;
    /// A pen without dash entries goes out solid.
    std::int16_t visitDashedPen(GDashedPen* pen) override;
    std::int16_t visitNoPen(GNoPen* pen) override;
    std::int16_t visitCap(GCap* cap) override;
    std::int16_t visitJoint(GJoint* joint) override;
    /// The limit is rounded and kept inside 0..65,535.
    std::int16_t visitMiterJoint(GMiterJoint* joint) override;
    std::int16_t visitFillMode(GFillMode* fillMode) override;
    std::int16_t visitClipToPage(GClipToPage* clip) override;
    std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* clip) override;
    std::int16_t visitClipToRectangle(GClipToRectangle* clip) override;
    std::int16_t visitClipToPath(GClipToPath* clip) override;
    std::int16_t visitRasterOperation(GRasterOperation* rop) override;
    /// Inside a document: VendorUnique 0x71761001 (0x71761002 for the
    /// halftone) with the device value.
    std::int16_t visitColorMap(GColorMap* colorMap) override;
    std::int16_t visitHalftone(GHalftone* halftone) override;
    /// Only inside a page; its changed flag stays set until then.
    std::int16_t visitTransformAttribute(GTransformAttribute* transform) override;
    std::int16_t visitValueAttribute(GValueAttribute* attribute) override;
    std::int16_t visitStringAttribute(GStringAttribute* attribute) override;
    std::int16_t visitRangeAttribute(GRangeAttribute* attribute) override;
    std::int16_t visitEnumAttribute(GEnumAttribute* attribute) override;

    /// The peripheral's merge; then a composite member of `state` that took
    /// its place in the sub-state is marked changed throughout.
    void mergeState(GAttribute* state) override;

    // ---- Printer-language operations -------------------------------------------
    /// Pen or brush source: a grey level or RGB colour, or pattern 1.
    void setPenPattern(GRasterPaint* paint) override;
    void setPenColor(GColorPaint* paint) override;
    void setBrushPattern(GRasterPaint* paint) override;
    void setBrushColor(GColorPaint* paint) override;
    /// This language's own raster-operation table, indexed by (mix mode - 1) AND 15.
    std::int16_t ropFromMixMode(std::int16_t mixMode) override;
    /// 1 when the selection string contains "!".
    std::int32_t acceptsFontSelection(const RWCString& text) override;
    /// RemoveFont; the selection cache forgets the font when it is the current one.
    void removeFont(const RWCString& name) override;
    /// 0x10 TrueType download possible, 0x20 bitmap download possible (else
    /// 4, answered at once); 8 (0x48 for location kinds 4-6) when a device
    /// font matches.
    std::int32_t classifyFont(GFont* font) override;
    /// Mode 0: 0x20, 1 or 2: 0x30, else 4 at once; 8 or 0x48 on a match,
    /// with the device font copied to `descriptionOut` and `nameOut` its
    /// alternative name (which 0) or the list's string for the character
    /// set (which 1).
    std::int32_t matchDeviceFont(GFont* font, std::int32_t mode, std::int32_t which, const char*& nameOut,
                                 std::int32_t italic, std::int32_t weight,
                                 GDeviceFontDescription* descriptionOut) override;

    /// Sends the paint's bitmap as raster pattern `patternId` (temporary),
    /// scaled up at high resolutions; 1 when the pattern went out, 0 when
    /// nothing did (no bitmap, an empty one, or one writeRaster skipped):
    /// the caller must then not select the pattern.
    std::int32_t downloadPattern(GRasterPaint* paint, std::int16_t patternId);
    /// Sends `source` of `bitmap` at `destination` through the raster
    /// pipeline as an image (`pattern` 0) or as raster pattern `patternId`.
    /// LZW-packed bits are unpacked first (their declared size is trusted
    /// only up to what the bitmap's size needs). Skipped: a packing that
    /// does not hold, a palette of more than 256 colours, no rows or
    /// columns, or no memory for a row (outOfMemory is then made pending).
    GRasterSent writeRaster(const GBitmap& bitmap, const GClipToSingleRectangle* clip, const GRect& source,
                           const GRect& destination, std::int32_t pattern, std::int16_t patternId);
    /// The rows of an image one pixel wide (read plain), each pixel sent
    /// twice side by side as ReadImage blocks, run-length coded when
    /// `compressed`.
    void writeWidenedRows(GRasterRowReader& rows, std::uint8_t bits, bool compressed);
    /// SetColorSpace for rows of `bits` (a palette of 2^depth entries when
    /// the rows index one); 1 when a palette went out.
    std::uint8_t sendColourSpace(const GPaletteTable* palette, std::uint8_t bits, std::uint8_t depth);

    // ---- Drawing helpers (the shape visits use them) ---------------------------

    /// A chord (or a pie) from its box and end points, painted.
    std::int16_t paintArcShape(GPointListGraphic* graphic, bool pie);
    /// NewPath unless a path is open.
    void openPath();
    /// The paint sequence (PaintPath, between TxMode 0 and 1 where the
    /// sources need opaque patterns) unless a path is open.
    void paintPath();
    /// The paint sequence of a figure that has no inside (a line, an arc, an
    /// open curve): stroked only, whatever the brush; the brush is sent again
    /// after it.
    void strokeOpenFigure();
    /// `count` absolute points sent relative to the current point as
    /// LineRelPath runs (byte runs where six points in a row allow it); the
    /// current point becomes the last. Returns 0 or outOfMemory.
    std::int16_t sendLineRuns(const GPoint* points, std::uint32_t count);
    /// `curves` curves of three absolute points each, sent relative to each
    /// curve's start as BezierRelPath runs; the current point becomes the
    /// end of the last. Returns 0 or outOfMemory.
    std::int16_t sendBezierRuns(const GPoint* points, std::uint32_t curves);

    // ---- Output ----------------------------------------------------------------------

    /// Writes a load to the output channel while output is enabled (a
    /// failure disables it and becomes pending), empties the buffer, and
    /// queries the channel status on the cadence of statusQueryStep.
    std::int32_t flush(XlStream* stream, std::uint32_t userValue, const std::uint8_t* data,
                       std::int32_t length) override;
    /// Flushes the stream (when there is one).
    void flushStream();
    /// The stream, or null when it could not be made.
    XlStream* stream() const noexcept { return stream_; }

    // ---- State ----------------------------------------------------------------------

    /// Stored word: kept, copied, compared and stored.
    std::int16_t storedWord() const noexcept { return storedWord_; }
    /// 0 after a failed channel write: no further bytes go out
    std::int32_t outputEnabled() const noexcept { return sink_.usable(); }
    /// Device resolution of the job, dots per inch.
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// 1 when colours go out as RGB, 0 for grey levels
    std::int32_t colorOutput() const noexcept { return colorOutput_; }
    std::int32_t patternScaling() const noexcept { return patternScaling_; }
    std::int32_t twoBitsPerPixel() const noexcept { return twoBits_; }
    std::int16_t rasterCompression() const noexcept { return rasterCompression_; }
    const GDitherMatrix* ditherMatrix() const noexcept;
    /// 1 while the last raster operation asked for transparency.
    std::int32_t transparentMode() const noexcept { return transparentMode_; }
    /// 0 solid colour, 1 pattern with flags, 2 pattern without, 3 none.
    std::int32_t brushSourceKind() const noexcept { return brushKind_; }
    /// Where the printer's cursor stands after the last drawing.
    GPoint currentPoint() const noexcept { return GPoint(currentX_, currentY_); }
    void setCurrentPoint(const GPoint& point) noexcept
    {
        currentX_ = point.x();
        currentY_ = point.y();
    }
    /// The page's medium (set at page start when the page has one), or null.
    const GMedia* currentMedium() const noexcept;
    /// Channel byte count at the last status query.
    std::uint32_t lastStatusCount() const noexcept { return sink_.lastStatusCount(); }

    /// Values a font selection sends (and the cache keeps).
    struct FontSelection {
        RWCString name;
        float size = 0.0f;
        std::uint16_t symbolSet = 0;
        float boldValue = 0.0f;
        float shearX = 0.0f, shearY = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        float angle = 0.0f;
        std::uint8_t subMode = 0;
        std::uint8_t writingMode = 0;
    };
    /// The selection cache; its name is "No Font" after RemoveFont of the current font.
    const FontSelection& fontSelection() const noexcept { return fontSelection_; }
    /// Sends what differs from the cache and keeps it.
    void selectFont(const FontSelection& request);

private:
    friend class GPrinterBackEnd<GZephrin>;
    /// The fields of this class's part of the stored form, in stored order.
    auto storedFields() noexcept
    {
        return std::tuple_cat(std::tie(storedWord_), sink_.storedFields(),
                              std::tie(xResolution_, yResolution_, colorOutput_));
    }
    auto storedFields() const noexcept
    {
        return std::tuple_cat(std::tie(storedWord_), sink_.storedFields(),
                              std::tie(xResolution_, yResolution_, colorOutput_));
    }
    /// The fields equalTo compares after the printer-language parts.
    auto comparedFields() const noexcept { return std::tie(storedWord_, colorOutput_, currentX_, currentY_); }

    void createStream();
    void copyJobFields(const GZephrin& other);
    GObject* configured(std::uint32_t key) const;
    GConfiguration* configurationHolding(std::uint32_t key) const;
    void chooseDitherMatrix(const GObject* settings);
    void sendBeginPage(GPageStart* command);
    /// The page's sides on BeginPage, as the job header names them.
    void sendPageSides(std::int16_t sizeCode);
    void resetFontSelection();
    /// A stream poisoned since the last call makes the kept failure
    /// outputStreamFailed (when nothing else is kept) and stops the job's
    /// output (takeWriteError calls it).
    void settleOutput() noexcept;
    void setTransparency(std::int32_t mode);
    /// SetBrushSource solid black (brushKind_ is left alone).
    void sendBlackBrush();
    std::int16_t sendRuns(const GPoint* points, std::uint32_t units, std::uint32_t pointsPerUnit);
    /// Units [begin, end) of `differences` (two per point, relative to the
    /// unit's start) as relative runs, byte or 16-bit as they fit.
    void sendRelativeRuns(const std::int16_t* differences, std::uint32_t begin, std::uint32_t end,
                          std::uint32_t pointsPerUnit);
    /// `count` units from `first` as LineRelPath or BezierRelPath commands
    /// of byte (`bytes`) or 16-bit differences.
    void sendRelativeRun(const std::int16_t* differences, std::uint32_t first, std::uint32_t count,
                         std::uint32_t pointsPerUnit, bool bytes);
    void sendSource(std::int32_t pen, std::int32_t kind, const GColorPaint* colour, GRasterPaint* pattern);
    std::int16_t visitColorSetting(GAttribute* attribute, std::uint32_t extension, std::int16_t value);
    void setTransparentSources(std::uint8_t mode);

    // Text (GZephrin_text.cpp).
    void createFontObjects();
    std::uint32_t nextSequence();
    RWCString nextDownloadName(const char* kind, const RWCString& face);
    GDownloadedFontRef* chooseRecord(GFont& font, std::int32_t encoding);
    GDownloadedFontRef* matchResident(GFont& font);
    const GDeviceFontDescription* findDeviceFont(GFont& font, const GDeviceFontList** list);
    GDownloadedFontRef* createDownload(GFont& font, std::int32_t encoding, std::int32_t textEncoding);
    /// Unloads the least recently used downloads until `bytes` are free,
    /// never the one named `keep` (a text run's own font stays on the
    /// printer while its glyphs go out) nor one the current page has used.
    void freePrinterMemory(std::uint64_t bytes, const RWCString& keep = RWCString());
    void restartCodeMap();
    void sendHeaderBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t padding = 0);
    bool sendTrueTypeHeader(GTTFont& font, GZephrinDownloadedFontRef& record, std::int32_t encoding);
    void sendInitialGlyphs(GTTFont& font, GZephrinDownloadedFontRef& record);
    void sendTrueTypeGlyphs(GTTFont& font, GZephrinDownloadedFontRef& record, const GTextString& text,
                            const GTextString& mapped);
    bool sendTrueTypeGlyph(GTTFont& font, GZephrinDownloadedFontRef& record, std::uint16_t glyph,
                           std::uint16_t code, bool& begun, int depth);
    void sendBitmapHeader(const GScaledFont& font, GDownloadedFontRef& record);
    void sendBitmapCharacters(const GScaledFont& font, GDownloadedFontRef& record, const GTextString& text,
                              const GTextString& mapped);
    void bitmapScale(GFont& font, float& x, float& y);
    void writeText(const GTextStringGraphic& graphic, const GTextString& text);
    bool placeWatermark(GCommandRef& command) override;

    Options options_;
    XlStream* stream_ = nullptr;
    std::int32_t transparentMode_ = 0;
    std::int32_t penKind_ = 0;
    std::int32_t brushKind_ = 0;
    /// The page transform last sent (SetPageOrigin, rotation, scale): images
    /// are cut to the printable area as it lies in page coordinates.
    GPoint sentOrigin_;
    std::int32_t sentAngle_ = 0;
    float sentScaleX_ = 1.0f, sentScaleY_ = 1.0f;
    bool sentTransform_ = false;
    std::int16_t storedWord_ = 1;
    // Counted: the page start that brought it may be gone before the page ends.
    GCountedPtr currentMedium_;
    std::uint16_t xResolution_ = 0;
    std::uint16_t yResolution_ = 0;
    std::int32_t colorOutput_ = 0;
    std::int32_t patternScaling_ = 1;
    std::int32_t twoBits_ = 0;
    std::int16_t rasterCompression_ = 3;
    GCountedPtr ditherMatrix_; // kept alive while the configuration may change
    std::int16_t currentX_ = 0;
    std::int16_t currentY_ = 0;
    std::int16_t lastMediaSource_ = -1;
    // The sides of the document's sheets as the job header names them: -1
    // nothing said, 0 one side, 1 and 2 bound at the short and long edge.
    std::int16_t sheetSides_ = -1;
    // Sides begun in the document (a new paper size starts a sheet) and the
    // size code of the last page.
    std::int32_t sideCount_ = 0;
    std::int16_t lastSideSizeCode_ = -1;
    RWCString lastMediaType_;
    // The use sequence the page's first font use gets: downloads with a
    // lower one are all the page may unload.
    std::uint32_t pageFirstSequence_ = 0;
    // Font selection cache, reset at page start and document end; the text
    // output fills it.
    FontSelection fontSelection_;
    // The stream's error has been turned into a result already.
    bool streamFailureReported_ = false;
    // The configuration found last for each key configurationHolding is
    // asked about on every shape (the halftone and colour-map lists),
    // valid while MPersistentComposite::changeStamp stays as it was (a
    // configuration that goes moves the stamp on, so the pointer is live).
    struct HolderMemo {
        std::uint32_t key = 0;
        std::uint64_t stamp = 0;
        bool valid = false;
        GConfiguration* configuration = nullptr;
    };
    mutable std::array<HolderMemo, 2> holderMemo_{};
    // The last image's blocks (made on first use; a copy starts without).
    std::unique_ptr<GZephrinImageMemo> imageMemo_;
    // The watermark's drawing, sent again as it stands; the bytes of a
    // drawing being recorded; fonts removed from the printer, counted.
    GWatermarkPlacement watermarks_;
    std::vector<std::uint8_t>* capture_ = nullptr;
    std::uint64_t fontGeneration_ = 0;
};
