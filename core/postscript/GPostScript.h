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
// Threads: one job's, one call at a time, unlocked (GPrinterBackEnd.h); its
// writer and font lists are its own. The procset and encoding texts it
// sends are built once per process and only read afterwards.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// storedWord; u16 writeError; i32 outputEnabled; u16 xResolution; u16
// yResolution; i32 colorOutput.

#include "GChannelSink.h"
#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPrinterBackEnd.h"
#include "GWatermarkPlacement.h"
#include "GRasterSent.h"
#include "GRect.h"
#include "GlyfComponents.h"
#include "PSLIB.h"
#include "RasterOperationResult.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class GBitmap;
class GClip;
class GDeviceFontDescription;
class GDownloadedFontRef;
class GFont;
struct GFontInfo;
class GPostScriptCharCodeMap;
class GTextEscapements;
class GPostScriptFontList;
class GPostScriptFontRef;
class GTTFont;
class GTextString;
class GTextStringGraphic;
class GMedia;
class GPaletteTable;
class GPointListGraphic;
class GRGBColor;

class GPostScript : public GPrinterBackEnd<GPostScript>, public PSLIBCallback {
    GOBJECT_DECLARE(GPostScript)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Output modes.
    enum : std::int32_t { idleMode = 0, drawingMode = 1, rawMode = 2 };
    /// Channel byte count from which the status is asked only every this many bytes.
    static constexpr std::uint32_t statusInterval = GChannelSink::statusQueryStep;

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
        /// The transparent-pattern operand; for an image, non-zero when its
        /// white bits leave the page as it is (1-bit images).
        std::int32_t transparent = 0;
        std::int32_t value = 0;        ///< carried along
    };
    /// Sends the bitmap through a raster pipeline: colour space or palette,
    /// the image or pattern header and the rows in blocks of up to 16 KB
    /// (at least one row each). Skipped (nothing written) for no bitmap, a
    /// depth other than 1, 4, 8 or 24 bits per pixel, no rows or columns,
    /// or no memory for the rows (outOfMemory is then kept).
    virtual GRasterSent writeRaster(RasterDescription description);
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

    // ---- Text and fonts (GPostScript_text.cpp, _type1.cpp, _type42.cpp) -----------

    /// A text run: through a resident font re-encoded on the printer, or a
    /// font sent as Type 3 bitmaps, Type 1 outlines or a Type 42 font.
    std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic) override;
    /// The whole font: a bitmap font as Type 3, a TrueType font as Type 42.
    std::int16_t visitDownloadFace(GDownloadFace* command) override;
    /// Header 19 sends the main procset again; any other sends it once and,
    /// in application PostScript mode, the font procedures and encodings.
    std::int16_t visitDownloadHeaderCommand(GDownloadHeaderCommand* command) override;
    std::int32_t classifyFont(GFont* font) override;
    /// `selector` is the font type; `nameMode` 0 names the description by
    /// its list's name string, 1 by its list's string for the character set.
    std::int32_t matchDeviceFont(GFont* font, std::int32_t selector, std::int32_t nameMode,
                                 const char*& nameOut, std::int32_t italic, std::int32_t weight,
                                 GDeviceFontDescription* descriptionOut) override;

    /// The back-end's download list and code map (made on first need).
    GPostScriptFontList& fontList();
    GPostScriptCharCodeMap& codeMap();

    /// Sends the encoding vector of an encoding id once per job.
    void selectEncoding(std::int32_t id);
    /// Vectors 0 to 5.
    void writeAllEncodings();
    static std::int32_t downloadEncodingFor(std::int32_t id) noexcept;
    static std::int32_t symbolSetOf(std::int32_t id) noexcept;
    static std::int32_t isSingleByteCodePage(std::int32_t id) noexcept;
    /// The vector (0 to 5) an encoding id uses.
    static std::int32_t vectorOf(std::int32_t id) noexcept;
    /// The leading decimal number of a download name (0 without one).
    static std::int32_t fontNumberOf(const RWCString& name) noexcept;
    /// The first occurrence of "face," in the comma-ended name list is at
    /// its start or after a comma.
    static bool faceListMatches(const RWCString& list, const RWCString& face);
    /// A copy of `text` with each white-space character made "_".
    static RWCString nameWithUnderscores(const RWCString& text);
    /// 1 when `point` lies inside `box`, edges included.
    static std::int32_t pointInBox(const GPoint& point, const GRect& box) noexcept;
    /// The page transform of the graphic state as text placement sees it
    /// (scales, a zero scale counting as 1.0; origin; page angle) and the
    /// printable area of the current medium in page units: the medium's
    /// printable rectangle taken back through the transform, so that for
    /// page angles 90, 180 and 270 the origin's corner moves by the
    /// printable size.
    struct TextArea {
        float xScale = 1.0f;
        float yScale = 1.0f;
        GPoint origin;
        std::int32_t angle = 0;
        GRect box;
    };
    TextArea printableAreaForText();
    /// The characters of `text` whose pen positions (the start point plus
    /// the advances before each) lie inside the printable area reduced to
    /// the graphic state's clip; `first` the index of the first of them,
    /// 0xFFFF when none.
    std::uint16_t countVisibleCharacters(const GTextStringGraphic& text, std::uint16_t& first);
    /// Hex digits of `bytes` through `writer`'s hex runs, in pieces of at
    /// most 65,535 bytes, then zero bytes up to a multiple of 4 when
    /// `padToFour`; the first write error or 0.
    static std::int32_t writeHexChunked(PSLIB& writer, const std::uint8_t* bytes, std::uint32_t count,
                                        bool padToFour);
    /// A whole TrueType table of `font` (by the table index of GTTFont)
    /// that way; 0 and nothing written when the table is empty.
    std::int32_t writeTableHex(GTTFont* font, std::uint32_t table, bool padToFour);
    /// The glyph-record form of glyph download for the TrueType `font` of
    /// `record`: glyph 0 first (recorded as 0xFFFF), then each (glyph index,
    /// code) of `glyphs` the record lacks (recorded as index + 65,536), each
    /// as psBeginGlyphData (the glyph index and the data's length), its glyf
    /// bytes and those of its components in hex, and psInsertGlyph. The
    /// glyphs sent; 0 when the font has no usable glyf data.
    std::int32_t downloadGlyphRecords(GFont* font, GPostScriptFontRef* record,
                                      const std::vector<std::pair<std::uint16_t, std::uint16_t>>& glyphs);
    /// The record of glyph `index` in a record's set.
    static constexpr std::uint32_t glyphRecordMark(std::uint16_t index) noexcept
    {
        return index == 0 ? 0xFFFFu : 65536u + index;
    }

    // Defined-font table: which (font number, sub-font) the printer holds
    // in this job. It grows with the font numbers (up to maxFontNumber).
    // Text fonts and downloaded faces (GDownloadFace) take their numbers
    // from one counter, so no two fonts share a "/F" or "/DDL" name.
    static constexpr std::int32_t maxFontNumber = 65535;
    /// A font record or a work buffer could not be had.
    static constexpr std::int16_t outOfMemory = GChannelSink::outOfMemory;
    std::int32_t ensureFontTable();
    std::int32_t isFontDefined(std::int32_t font, std::int32_t sub) const noexcept;
    std::int32_t markFontDefined(std::int32_t font, std::int32_t sub);
    void clearFontRow(std::int32_t font) noexcept;
    void unmarkFontDefined(std::int32_t font, std::int32_t sub) noexcept;
    std::int32_t reserveFontNumber(std::int32_t font) noexcept;
    void releaseFontTable() noexcept;
    /// The table's bytes (32 per font number); empty when absent.
    const std::vector<std::uint8_t>& fontTable() const noexcept { return fontTable_; }
    std::int32_t highestFontNumber() const noexcept { return highestFont_; }

    std::int32_t doubleByteMet() const noexcept { return doubleByte_; }
    std::uint32_t fontCounter() const noexcept { return fontCounter_; }

    /// The procedure texts; the number of characters written.
    std::int32_t writeType1ProcSet();
    std::int32_t writeType3ProcSet();
    std::int32_t writeType42ProcSet();
    /// Composite glyphs are followed this many levels deep.
    static constexpr int maxCompositeDepth = glyfcomponents::maxDepth;

    /// Type 1 glyph record "/Gxx n RD <charstring> ND " of one glyph; false
    /// when the font gives no outline.
    bool buildType1Glyph(GTTFont* font, std::uint16_t glyph, std::uint16_t downloadCode, std::string& out);
    /// The plain first eexec section of a Type 1 definition.
    static std::vector<std::uint8_t> type1PrivateSection();

    // ---- Back-end operations ---------------------------------------------------

    /// Moves between idle (0), drawing (1) and raw (2) output; 0.
    virtual std::int16_t switchMode(std::int32_t mode);
    /// Gives the name of the main procset; 1.
    std::int32_t mainProcSetName(RWCString& name) const;

    // ---- Writer callback -----------------------------------------------------------

    GDitherMatrix* ditherMatrix() override;
    std::int32_t writeOutput(const std::uint8_t* bytes, std::uint32_t count) override;
    bool placeWatermark(GCommandRef& command) override;
    /// A download the printer drops: the watermark's bytes may name it.
    void removeFont(const RWCString&) override { ++fontGeneration_; }

    // ---- Fields ----------------------------------------------------------------------

    /// Stored word: kept, copied, compared and stored.
    std::int16_t storedWord() const noexcept { return storedWord_; }
    /// Cleared after the first channel error.
    std::int32_t outputEnabled() const noexcept { return sink_.usable(); }
    /// Device dots per inch.
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// 1: colours are sent as RGB; 0: as grey
    std::int32_t colorOutput() const noexcept { return colorOutput_; }
    std::int32_t outputMode() const noexcept { return outputMode_; }
    std::int32_t pageCounter() const noexcept { return pageCounter_; }
    std::int16_t trueTypeDownloadMode() const noexcept { return trueTypeMode_; }
    std::int16_t deviceFontRestriction() const noexcept { return deviceFontRestriction_; }
    std::int32_t patternScaling() const noexcept { return patternScaling_; }
    std::int32_t enhancement() const noexcept { return enhancement_; }
    std::int16_t finalStage() const noexcept { return finalStage_; }
    PSLIB& writer() noexcept { return *writer_; }

private:
    friend class GPrinterBackEnd<GPostScript>;
    /// The result of the last image drawn with a raster operation: the
    /// page under the next one at the same place.
    std::optional<RasterOperationResult::Layer> lastLayer_;
    /// The raster operation in force leaves a brush's or pen's colour as it
    /// is (the printers' own operations).
    bool paintsPlain_ = true;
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
    void strokeOpenFigure();
    /// Outside a path, a new path moved to where the last drawing ended
    /// (lineto or curveto without a current point ends the job).
    void continueFromCurrentPoint();
    void setCurrentPoint(std::int16_t x, std::int16_t y) noexcept
    {
        currentX_ = x;
        currentY_ = y;
    }
    /// The elliptic shapes: box, start and end points (swapped when the
    /// shape's direction is 0), then the operator.
    void writeArcShape(GPointListGraphic* graphic, bool pie);
    /// A chord (or a pie) as its own path, closed.
    std::int16_t drawArcShape(GPointListGraphic* graphic, bool pie);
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
    /// The language has no raster operations: an image drawn with one
    /// other than a copy goes out as the masks of its result, each painting
    /// one colour and leaving the page elsewhere. False when the operation
    /// is a copy or the image's pixels cannot be read.
    bool drawOperationResult(const GAttributeComposite& bundle, const RasterDescription& image);
    /// The colour a shape or text painted in `rgb` leaves under the graphic
    /// state's raster operation; none when the operation leaves the page.
    std::optional<RasterOperationResult::Rgb> paintedColour(const GRGBColor& rgb);

    // ---- Text and fonts --------------------------------------------------------
    /// The record the font needs: its own, a listed one, a resident match or
    /// a new download; null when none can be had.
    GPostScriptFontRef* recordFor(GFont* font, std::int32_t encoding);
    GPostScriptFontRef* findDeviceFont(GFont* font);
    /// The first device font that matches `info`, or null.
    const GDeviceFontDescription* searchDeviceFonts(const GFontInfo& info, GObject** listOut = nullptr);
    GPostScriptFontRef* createDownloadRecord(GFont* font, std::int32_t downloadEncoding, std::int32_t kind);
    /// A new record, or null (and the failure noted) when memory ran out:
    /// the text fails, the process goes on.
    GPostScriptFontRef* newFontRecord() noexcept;
    /// Lists a copy of `record`; on failure deletes it and nulls it.
    bool listRecord(GFont* font, GPostScriptFontRef*& record) noexcept;
    /// A 16-bit text converted to one single-byte code page of the device
    /// font (or the low bytes for symbol-like ids); null when none holds it.
    GTextString* convertForDeviceFont(const GTextString& text, const GDeviceFontDescription& description);
    void setFont(GFont* font, GPostScriptFontRef* record, std::int32_t encoding, std::int32_t runKind,
                 std::int32_t subFont);
    void showText(GFont* font, GPostScriptFontRef* record, std::int32_t encoding, std::int16_t x,
                  std::int16_t y, const GTextString& text, const GTextEscapements* advances);
    /// Page end: Type 3 fonts of a job that met a double-byte font go empty.
    void forgetType3Fonts();
    /// Document end and job abort: every record unloaded, flags cleared.
    void finishFonts(bool releaseMemory);

    bool defineType3Font(GFont* font, GPostScriptFontRef* record, std::int32_t sub);
    void downloadType3Glyphs(GFont* font, GPostScriptFontRef* record, const GTextString& text,
                             const GTextString& codes);
    void writeType3Glyph(std::int32_t n, std::uint16_t renderCode, std::int32_t nameCode, std::int32_t sub,
                         GFont* font, const char* op, GPostScriptFontRef* record);
    /// False when the definition could not be written (nothing is marked).
    bool defineType1Font(GFont* font, GPostScriptFontRef* record, std::int32_t sub);
    /// False when a glyph has no usable outline or a sub-font could not be
    /// defined: the record then holds no codes and its font numbers are free
    /// for a Type 3 definition (the caller falls back to bitmaps).
    bool downloadType1Glyphs(GFont* font, GPostScriptFontRef* record, const GTextString& text,
                             const GTextString& codes);
    void flushType1Batch(std::vector<std::uint8_t>& batch);

    struct Type42Font; // the tables of one font, read once per call
    bool defineType42Font(Type42Font& t, GPostScriptFontRef* record, std::int32_t sub, bool complete);
    /// False when the font cannot be defined (the caller falls back).
    bool downloadType42Glyphs(GFont* font, GPostScriptFontRef* record, const GTextString& text);
    void placeType42Glyph(Type42Font& t, std::int32_t n, std::int32_t sub, std::uint16_t glyph,
                          GPostScriptFontRef* record, int depth);
    std::int16_t downloadWholeFont(GFont* font);

    struct CurrentFont {
        RWCString name;
        float size = 0;
        std::int16_t symbolSet = 0;
        std::int16_t runKind = 0;
        float skew = 0;
        std::int32_t second = 0;
        float xScale = 1.0f;
        float yScale = 1.0f;
        float angle = 0;
        std::uint8_t vertical1 = 0;
        std::uint8_t vertical2 = 0;
    };
    void clearCurrentFont() { currentFont_ = CurrentFont{}; }

    std::vector<std::uint8_t> fontTable_;
    std::int32_t highestFont_ = -1;
    std::int32_t doubleByte_ = 0;
    std::uint32_t useCounter_ = 0;
    std::uint32_t fontCounter_ = 0;
    std::int32_t recordFailed_ = 0;
    std::int32_t currentEncoding_ = 0;
    std::int32_t type1Sent_ = 0;
    std::int32_t deviceFontsConsulted_ = 0;
    CurrentFont currentFont_;

    std::unique_ptr<PSLIB> writer_;
    std::int16_t storedWord_ = 1;
    GCountedPtr currentMedium_;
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
    std::int32_t type3Sent_ = 0;
    std::int32_t type42Sent_ = 0;
    std::int16_t deviceFontRestriction_ = 2;
    std::int16_t trueTypeMode_ = 3;
    std::int32_t appMode_ = 0;
    // The watermark's drawing, sent again as it stands; the bytes of a
    // drawing being recorded; fonts the printer lost, counted.
    GWatermarkPlacement watermarks_;
    std::vector<std::uint8_t>* capture_ = nullptr;
    std::uint64_t fontGeneration_ = 0;
};
