#pragma once
// The PCL 5e printer-language back-end: the language child (key 101) of a
// printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitPcl5e).
//
// Every command it writes comes out of its template interpreter into its
// 8,192-byte output buffer, whose loads go to the job's output channel.
// It caches what it last sent and sends a command only when the value
// changes; "unknown" values force the next send. Inside a page it switches
// between PCL and the vector language as operations need; leaving one for
// the other sends what is pending for the language entered.
//
// A failed channel write is kept (the first one wins until reported),
// stops later writes and is returned by the next visit. A document start
// arms the output again.
//
// Threads: one job's, one call at a time, unlocked (GPrinterBackEnd.h).
// Only the soft-font id counter (GPcl5eDownloadedFont) is shared by every
// back-end of the process, and it is atomic.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// currentPatternId; u16 writeError; i32 outputUsable; u16 xResolution; u16
// yResolution; i32 colorMode; i32 colorCapability.

#include "ClipRegion.h"
#include "GChannelSink.h"
#include "GClassRegistration.h"
#include "GGlyphMetrics.h"
#include "GMedia.h"
#include "GPcl5eTextState.h"
#include "GPcl5eTrigonometry.h"
#include "GPcl5eTurnedFont.h"
#include "GPcl5eWatermarkMacros.h"
#include "GPrinterBackEnd.h"
#include "GRasterSent.h"
#include "GRasterPipelineDescription.h"
#include "GRect.h"
#include "GScaleFactors.h"
#include "TplBuffer.h"
#include "TplCatalogue.h"
#include "TplInterpreter.h"
#include "GWatermarkPlacement.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <functional>
#include <optional>
#include <vector>

class GAdaptiveStage;
class GBitmap;
class GBitmapFontImp;
class GClip;
class GColorPaint;
class GDitherMatrix;
class GDeviceFontDescription;
class GFont;
struct GFontInfo;
class GPcl5eDownloadedFont;
class GPcl5eDownloadedFontList;
class GPcl5eDownloadedFontRef;
class GPcl5eImageMemo;
class GPcl5eCodeMap;
class GScaledFont;
class GTTFont;
class GTextEscapements;
class GTextString;
class GTextStringGraphic;
class GPaint;
class GPaletteTable;
class GPcl5ePatternTable;
class GPathGraphic;
class GRasterPaint;
class GState;

class GPcl5e : public GPrinterBackEnd<GPcl5e>, public TplFlushCallback {
    GOBJECT_DECLARE(GPcl5e)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Size code of the medium whose size bounds the custom sizes.
    static constexpr std::int16_t customBoundsSizeCode = 17384;
    /// A document start that cannot have its output buffer fails with this.
    static constexpr std::int16_t noOutputBuffer = 4;
    /// A work buffer could not be had: the drawing was not sent.
    static constexpr std::int16_t outOfMemory = GChannelSink::outOfMemory;
    /// Bytes written to the channel after which its status is queried only
    /// once per as many bytes again.
    static constexpr std::uint32_t statusQueryStep = GChannelSink::statusQueryStep;

    /// What a back-end is given besides its settings (tests narrow the
    /// buffer to reach its edges and failures). A copy takes the
    /// original's; an assignment keeps the target's.
    struct Options {
        /// Bytes of the output buffer; one that cannot be made fails the
        /// document start (noOutputBuffer).
        std::int32_t outputBufferSize = tplBufferSize;
        /// Test-only: false makes every image's rows anew, never sending
        /// again those of the last image made the same way.
        bool rememberImages = true;
    };
    /// Takes `options`: the output buffer is made anew at their size.
    void setOptions(const Options& options);
    const Options& options() const noexcept { return options_; }

    /// Language modes.
    enum : std::int32_t { pclMode = 0, vectorMode = 1 };
    /// Pending PCL updates (values).
    enum : std::uint32_t {
        pendingSourceTransparency = 1,
        pendingPatternTransparency = 2,
        pendingLogicalOperation = 4
    };
    /// Pending vector updates (values).
    enum : std::uint32_t { pendingTransparencyMode = 2, pendingMergeControl = 4, pendingClipWindow = 8 };
    /// Masks of enterVectorMode and enterPclMode. Bit 1 of a vector mask
    /// makes source transparency 1 first; its other bits pick the pending
    /// vector updates sent.
    enum : std::uint32_t {
        vectorSourceTransparent = 1,
        /// Shapes: source transparency, merge control and the clip window.
        shapeVectorUpdates = vectorSourceTransparent | pendingMergeControl | pendingClipWindow,
        /// As shapeVectorUpdates, the clip window left as it is.
        unclippedVectorUpdates = vectorSourceTransparent | pendingMergeControl,
        /// Text labels: as shapes.
        labelVectorUpdates = shapeVectorUpdates,
        /// Every pending PCL update.
        allPclUpdates = pendingSourceTransparency | pendingPatternTransparency | pendingLogicalOperation
    };

    GPcl5e();
    GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration,
           const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
           std::int32_t proxyMode);
    /// The cached fields; its own output buffer, no page medium.
    GPcl5e(const GPcl5e& other);
    GPcl5e& operator=(const GPcl5e& other);
    ~GPcl5e() override;

    // ---- Collectable protocol ------------------------------------------------
    /// The stored parts, then a new output buffer and the capabilities read again.
    void restoreGuts(RWvistream& s) override;
    void restoreGuts(RWFile& f) override;
    /// The back-end comparison and the cursor position.
    int equalTo(const GObject* other) const override;

    // ---- Peripheral ----------------------------------------------------------------

    std::int16_t accept(GPeripheral* peripheral) override;
    /// The composite reset and every cached field back to its initial value.
    void reset() override;
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    /// A page's graphic state: a copy of the default one, and the page's
    /// transform marked changed.
    void startGraphicState(GPageStart* command);
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    /// Bytes for class 788 go straight to the channel, unless the output
    /// of the job has stopped. A failed write's status (not kept), else the
    /// output error.
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override;
    std::int16_t visitTransformAttribute(GTransformAttribute* transform) override;
    /// These only clear the attribute's changed flag (the enumeration: all
    /// of its flags) and return the output error.
    std::int16_t visitHalftone(GHalftone* halftone) override;
    std::int16_t visitColorMap(GColorMap* colorMap) override;
    std::int16_t visitValueAttribute(GValueAttribute* attribute) override;
    std::int16_t visitStringAttribute(GStringAttribute* attribute) override;
    std::int16_t visitRangeAttribute(GRangeAttribute* attribute) override;
    std::int16_t visitClipToPath(GClipToPath* clip) override;
    std::int16_t visitEnumAttribute(GEnumAttribute* attribute) override;

    /// The peripheral's merge; then a bundle of `state` (or `state` itself)
    /// that took its place in the sub-state whole is marked changed at every
    /// depth: what the printer holds may have come from another family's
    /// bundle since (a page filter's border between logical pages).
    void mergeState(GAttribute* state) override;

    // ---- Drawing commands (each returns the output error) ---------------------------
    std::int16_t visitArcGraphic(GArcGraphic* graphic) override;
    std::int16_t visitChordGraphic(GChordGraphic* graphic) override;
    std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic) override;
    std::int16_t visitPieGraphic(GPieGraphic* graphic) override;
    /// One figure of every element in order, filled with a brush or when closed.
    std::int16_t visitPathGraphic(GPathGraphic* path) override;
    std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic) override;
    std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic) override;
    std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic) override;
    std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic) override;
    /// The same polygon again outside a figure only fills and edges it again.
    std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic) override;
    /// Under a clip region (see clipRegion), a shape outside a path is cut
    /// to it before it is sent; a path is cut whole.
    std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic) override;
    std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic) override;
    std::int16_t visitStartScanLine(GStartScanLine* command) override;
    std::int16_t visitEndScanLine(GEndScanLine* command) override;
    std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic) override;
    /// Raster and pre-scaled raster: once under the clip, or once under each
    /// upright rectangle of a clip region that it covers.
    std::int16_t visitRasterGraphic(GRasterGraphic* graphic) override;
    /// One raster command under one clip (null allowed).
    std::int16_t drawRaster(GRasterGraphic* graphic, const GClip* clip);

    // ---- Graphic attributes (each clears the attribute's changed flag) ------------
    /// Pen set; its paint accepted as pen; the width scaled by the current x
    /// scale; a dashed line active before is ended with "LT".
    std::int16_t visitPen(GPen* pen) override;
    /// As visitPen, then the user line type of the dashes (lengths in dots,
    /// the pattern length in millimetres).
    std::int16_t visitDashedPen(GDashedPen* pen) override;
    std::int16_t visitNoPen(GNoPen* pen) override;
    std::int16_t visitBrush(GBrush* brush) override;
    std::int16_t visitNoBrush(GNoBrush* brush) override;
    std::int16_t visitCap(GCap* cap) override;
    std::int16_t visitJoint(GJoint* joint) override;
    std::int16_t visitMiterJoint(GMiterJoint* joint) override;
    std::int16_t visitFillMode(GFillMode* fillMode) override;
    /// The clips set the clip kind (0 page, 1 one rectangle, 2 several) and
    /// leave the input window pending. The window keeps the inside of one
    /// rectangle; any other clip (a path, several rectangles, one keeping
    /// its outside) becomes the clip region, cut here.
    std::int16_t visitClipToPage(GClipToPage* clip) override;
    std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* clip) override;
    std::int16_t visitClipToRectangle(GClipToRectangle* clip) override;
    /// Transparencies and logical operation become pending for both languages.
    std::int16_t visitRasterOperation(GRasterOperation* rop) override;

    /// The page transform of the current graphic state: its x and y scale
    /// (1.0 for a missing transform or a scale of 0), and its origin adjusted
    /// by its angle against the page medium.
    GScaleFactors currentScale();
    struct Transform {
        GScaleFactors scale;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int16_t angle = 0;
    };
    Transform currentTransform();
    /// Keeps the transform in force for one text run, whose characters each
    /// ask for it; the state does not change within the run.
    class RunTransform {
    public:
        explicit RunTransform(GPcl5e& backEnd) : backEnd_(backEnd)
        {
            backEnd_.runTransform_ = backEnd_.currentTransform();
            backEnd_.runTransformKept_ = true;
        }
        ~RunTransform() { backEnd_.runTransformKept_ = false; }
        RunTransform(const RunTransform&) = delete;
        RunTransform& operator=(const RunTransform&) = delete;

    private:
        GPcl5e& backEnd_;
    };

    // ---- Printer-language operations -------------------------------------------
    /// 1 when the selection string contains ESC.
    std::int32_t acceptsFontSelection(const RWCString& text) override;

    // ---- Soft fonts (GPcl5e_fonts.cpp, GPcl5e_download.cpp) -----------------------------
    /// Download formats: a bitmap font and its characters, bank fonts of
    /// the label path, TrueType headers and characters.
    static constexpr std::int32_t bitmapFormat20 = 20;
    static constexpr std::int32_t trueTypeFormat15 = 15;
    static constexpr std::int32_t format16 = 16;
    /// A character block carrying more than this goes out in pieces.
    static constexpr std::int32_t characterBlockLimit = 32768;
    static constexpr std::int32_t firstPieceBytes = 16384;
    static constexpr std::int32_t pieceBytes = 16400;
    /// The glyph capacity of a bitmap download, at most.
    static constexpr std::int32_t bitmapCapacityLimit = 1024;
    /// Values createSoftFont and downloadTrueTypeFont report.
    enum : std::int32_t { headerNotSent = 0, headerSent = 1, headerTooLarge = 2 };

    /// A new empty list and code map and a fresh text state.
    void resetFonts();
    /// Unloads every download (document end and abort).
    void unloadFonts();
    /// The back-end's downloaded-font list and code map, made on first need.
    GPcl5eDownloadedFontList& fontList();
    GPcl5eCodeMap& codeMap();
    /// A record for a printer font matching `font`, attached to it and
    /// listed; null for a font that asks for no printer font or has no match.
    GPcl5eDownloadedFontRef* findResidentFont(GFont& font);
    /// A new soft-font download of `font` for text of `encoding` with its
    /// header sent: TrueType when the font has TrueType data (a bitmap
    /// download when its header cannot be sent in the 2-byte segment sizes
    /// of format 15), else bitmap; attached and listed. Null for a font
    /// that can download neither. The download holds the glyphs of text in
    /// `textEncoding` (-1 any) from `font`'s own font file only.
    GPcl5eDownloadedFontRef* createSoftFont(GFont& font, std::int32_t encoding, std::int32_t textEncoding = -1);
    /// Encoding in which text reaches a soft font made for `encoding`.
    static std::int32_t downloadEncoding(std::int32_t encoding) noexcept;
    /// PCL symbol-set value (number x 32 + letter - 64) of an encoding; 0 for none.
    static std::uint16_t symbolSetValue(std::int32_t encoding) noexcept;
    /// Deletes PCL font `id` in the printer; forgets it when it is current.
    void deleteFont(std::int32_t id);
    /// The first printer font (list by list) matching `info`; null when none.
    const GDeviceFontDescription* findDeviceFont(const GFontInfo& info);
    /// How text in `font` is produced: 0x80 cannot print, 0x10 TrueType,
    /// 0x20 bitmap, 4 neither, 8 printer font, 0x48 on mass storage.
    std::int32_t classifyFont(GFont* font) override;
    /// The same question for a logical font described by `font`'s info with
    /// `weight` and `italic` requested: `mode` 0 bitmap, 1 and 2 outline;
    /// `which` 0 gives the printer font's alternative name, 1 the string of
    /// the character set. A match is copied into `descriptionOut` when given.
    std::int32_t matchDeviceFont(GFont* font, std::int32_t mode, std::int32_t which, const char*& nameOut,
                                 std::int32_t italic, std::int32_t weight,
                                 GDeviceFontDescription* descriptionOut) override;
    /// Nothing: fonts are deleted by PCL font id.
    void removeFont(const RWCString& name) override;
    /// The budget's release; a download let go may be one a kept watermark
    /// drawing names (GPcl5e_watermark.cpp).
    std::uint32_t releasePrinterMemory(std::uint32_t bytes) override;
    /// Unloads downloads this page has not used, least recently used first
    /// and never `keep`, while less than `bytes` are free; stops when
    /// nothing more can be unloaded (the download then goes on).
    void makeRoom(std::uint64_t bytes, const GPcl5eDownloadedFont* keep);
    /// The next use sequence of a downloaded font.
    std::uint32_t nextUseSequence();

    /// Header of a bitmap font (format 20: 68 bytes; 16: 90 with its
    /// resolution segment) or of a label-path bank font (68 bytes).
    static std::vector<std::uint8_t> buildBitmapFontHeader(const GScaledFont& font, std::int32_t pclFontId,
                                                           std::int32_t format);
    static std::vector<std::uint8_t> buildBankFontHeader(const GScaledFont& font);
    /// Point size of a (scaled) font: (height + 1) x 72 / y resolution.
    static std::int32_t pointSize(const GScaledFont& font);
    /// The header of the record's bitmap font, with room made first.
    void downloadBitmapFont(const GScaledFont& font, GPcl5eDownloadedFont& record);
    /// The characters of `sent` not yet in the record, each with the glyph
    /// of the same character of `text`.
    void downloadBitmapGlyphs(const GScaledFont& font, GPcl5eDownloadedFont& record, const GTextString& text,
                              const GTextString& sent);
    /// The TrueType header of `font` for the record: headerSent,
    /// headerNotSent (a required table is missing) or headerTooLarge (the
    /// format cannot carry it); only the first sends anything.
    std::int32_t downloadTrueTypeFont(const GTTFont& font, GPcl5eDownloadedFont& record);
    /// The header bytes alone, without sending (empty when not possible).
    std::vector<std::uint8_t> buildTrueTypeHeader(const GTTFont& font, std::int32_t pclFontId,
                                                  std::int32_t& result) const;
    void downloadStandardGlyphs(const GTTFont& font, GPcl5eDownloadedFont& record);
    void downloadTrueTypeGlyphs(const GTTFont& font, GPcl5eDownloadedFont& record, const GTextString& text,
                                const GTextString& sent);
    /// Glyph `glyph` under `code`, then the components of a composite
    /// glyph not yet sent under 0xFFFF; returns the bytes accounted.
    /// `bank`: the PCL font of an 8-bit download the glyph goes into.
    std::uint32_t downloadTrueTypeGlyph(const GTTFont& font, GPcl5eDownloadedFont& record,
                                        std::uint16_t glyph, std::uint16_t code, std::uint8_t bank = 0,
                                        int depth = 0);
    /// The TrueType header of `font` as PCL font `id` (the record's own or
    /// a bank font of it), with room made; as downloadTrueTypeFont.
    std::int32_t sendTrueTypeHeader(const GTTFont& font, GPcl5eDownloadedFont& record, std::int32_t id);
    /// The bitmap header of the bank font of an 8-bit download that holds
    /// sent code `code`.
    void sendBitmapBankHeader(const GScaledFont& font, GPcl5eDownloadedFont& record, std::uint16_t code);
    /// True for a soft font of 8-bit codes (the printer takes no 16-bit
    /// font): its sent codes from 256 up go to bank fonts, byte by byte.
    bool bankedCodes(const GPcl5eDownloadedFont& record) const noexcept;
    void downloadBankFont(const GFont& font, GPcl5eDownloadedFont& record, std::int32_t bankFontId);
    void downloadBankGlyph(const GScaledFont& font, GPcl5eDownloadedFont& record, std::uint16_t unconverted,
                           std::uint16_t code, std::int32_t bankFontId);
    /// Advance of the glyph of the space (code 32) from `hmtx`; 0 when unknown.
    static std::int32_t spaceAdvance(const GTTFont& font);
    /// "*c#E" and the character block(s) of a bitmap glyph (16-byte
    /// descriptor, rows of whole bytes); returns 16 + the rows' size.
    std::uint32_t sendBitmapCharacter(std::uint16_t code, const std::vector<std::uint8_t>& descriptor,
                                      const std::vector<std::uint8_t>& rows);
    /// The text state (for tests and the text output).
    GPcl5eTextState& textState() noexcept { return text_; }

    // ---- Text (GPcl5e_text.cpp) ---------------------------------------------------------
    /// A clip box in page coordinates: left, top, right, bottom.
    struct TextBox {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    /// Character classes of classifyCharacter.
    enum : std::int32_t { characterInside = 0, characterPartlyInside = 1, characterOutside = 2 };

    /// The run in a resident, TrueType or bitmap font, or as labels when
    /// PCL text cannot render the font as asked; the output error.
    std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic) override;
    /// Every character through per-bank bitmap fonts: PCL text inside the
    /// clip box, a label where it is cut; the output error.
    virtual std::int16_t drawTextAsLabels(GTextStringGraphic* graphic);
    void selectResidentFont(const GFont& font, const GDeviceFontDescription& description,
                            std::int32_t symbolSet);
    void selectTrueTypeFont(const GFont& font, std::int32_t encoding, GPcl5eDownloadedFont& record);
    void selectBitmapFont(const GScaledFont& font, std::int32_t encoding, GPcl5eDownloadedFont& record);
    void selectLabelFont(const GFont& font, const GDeviceFontDescription& description,
                         std::int32_t symbolSet);
    void setLabelDirection(float angle);
    void selectLabelSymbolSet(std::uint16_t symbolSetValue, bool massStorage);
    void setTextPath(std::int32_t value);
    void selectFontId(std::int32_t id);
    std::int16_t selectedFontId() const noexcept { return text_.selectedFontId; }
    /// "RO" when the rotation differs from the one last sent.
    void setVectorRotation(std::int32_t angle);
    /// Writes the characters of `sent` from (x, y) in page coordinates;
    /// `unconverted` gives their glyphs (`codes` says whether `sent` is it).
    enum class SentCodes : std::uint8_t { converted, unconverted };
    /// The text parsing method (a 6-byte command), where the printer
    /// takes one.
    void selectTextParsing(const char* method);
    void writeText(GPcl5eDownloadedFont& record, std::int32_t x, std::int32_t y, const GTextString& sent,
                   const GTextString& unconverted, const GTextEscapements* escapements, const GFont& font,
                   SentCodes codes);
    /// One character of a run at its device position, into the run's
    /// bytes: the cursor move, then the byte (transparent below 32) or, from
    /// 256, two bytes.
    void appendCharacter(std::uint16_t code, const GPoint& device, std::int32_t forceX, std::int32_t forceY);
    /// PCL mode, the run's transparencies and the text colour, before a
    /// run's first character and again after a cut one.
    void beginPclText(bool opaqueColour);
    /// One character of a turned run as a label at (x, y), in the label
    /// font `fontId` selected first when `newFont`.
    void writeLabelCharacter(std::uint16_t code, std::int32_t x, std::int32_t y, bool wide, bool newFont,
                             std::int32_t fontId);
    /// "LB" with one character: a byte, or in wide form two bytes in label
    /// mode 1 (left on) for codes from 256.
    void writeLabelCode(std::uint16_t code, bool wide);
    /// One character of writeText cut by the clip box, as a label in the
    /// run's font at (x, y); `firstCut` turns the label direction back once.
    /// `labelFontId`: the soft font to label in (-1: the selected one).
    void writeCutLabel(GPcl5eDownloadedFont& record, const GFont& font, std::int32_t encoding,
                       std::uint16_t code, std::int32_t x, std::int32_t y, bool wide, bool& firstCut,
                       std::int32_t labelFontId = -1);
    /// Classifies the characters of one run against the clip box: by the
    /// font's extents, or by a downloaded bitmap font's glyph box, which is
    /// asked once per code of the run (runs repeat their characters, and
    /// the font stays the same within one).
    class CharacterClassifier {
    public:
        /// Under a clip region (not whole), a character is also placed
        /// against it: partly inside when the region cuts its box.
        CharacterClassifier(const GFont& font, const TextBox& box, std::int32_t kind,
                            const ClipRegion* region = nullptr);
        /// Inline where the box is known without asking the font and no
        /// region cuts: every character of a run is classified.
        std::int32_t operator()(std::uint16_t code, std::int32_t x, std::int32_t y)
        {
            if (region_)
                return classify(code, x, y);
            if (!bitmap_)
                return place(x, x + width_, y - ascent_, y + height_ - ascent_);
            if (code < asked_.size() && asked_[code] == 2) {
                const GGlyphMetrics& m = boxes_[code];
                return place(x + m.left, x + m.left + m.width, y - m.top, y + m.height - m.top);
            }
            return classify(code, x, y);
        }
        /// The box of the character classified last (right and bottom excluded).
        GRect lastBox() const noexcept;

    private:
        std::int32_t classify(std::uint16_t code, std::int32_t x, std::int32_t y);
        /// The class of the box (left, right, top, bottom) against the clip box alone.
        std::int32_t place(std::int32_t left, std::int32_t right, std::int32_t top,
                           std::int32_t bottom) noexcept
        {
            lastLeft_ = left, lastTop_ = top, lastRight_ = right, lastBottom_ = bottom;
            if (box_.left >= right || box_.right < left || box_.top >= bottom || box_.bottom < top)
                return characterOutside;
            if (left < box_.left || right >= box_.right || top < box_.top || bottom >= box_.bottom)
                return characterPartlyInside;
            return characterInside;
        }
        const ClipRegion* region_;
        std::int32_t lastLeft_ = 0, lastTop_ = 0, lastRight_ = 0, lastBottom_ = 0;
        // A bitmap font's implementation, which answers its glyph boxes;
        // found once a run.
        GBitmapFontImp* bitmap_;
        TextBox box_;
        std::int32_t width_, ascent_, height_;
        // Codes below 256: the box once asked (0 not yet, 1 none, 2 `boxes_`).
        std::array<GGlyphMetrics, 256> boxes_;
        std::array<std::uint8_t, 256> asked_{};
    };
    TextBox textClipBox();
    /// A run under a transform turned off the quarter turns (GPcl5e_turned.cpp):
    /// the language turns characters only by quarter turns, so each glyph
    /// is turned here by the transform's angle, once for the job, and sent
    /// as a character of a bitmap soft font placed at its pen along the
    /// turned baseline (as a raster image where the pen is off the page's
    /// positive quarter). The output error.
    std::int16_t drawTurnedText(GTextStringGraphic* graphic, std::int32_t angle);
    /// The turned glyphs of `font`'s codes of `encoding` at `angle` under
    /// the transform's `scale`, kept until the fonts are reset.
    GPcl5eTurnedFont& turnedFont(const GFont& font, std::int32_t encoding, std::int32_t angle,
                                 const GScaleFactors& scale);
    /// The soft font holding `glyph`, its header and the glyph sent when the
    /// printer lacks them; its PCL font id.
    std::int32_t sendTurnedGlyph(GPcl5eTurnedFont& turned, const GPcl5eTurnedFont::Glyph& glyph,
                                 const GScaledFont& scaled);
    /// `glyph` as a raster image with its pen at device dot (x, y), cut to
    /// the page's positive quarter, in the text colour.
    void placeTurnedImage(const GPcl5eTurnedFont::Glyph& glyph, std::int32_t x, std::int32_t y);
    /// The colour a solid brush selection would make current.
    void brushColour(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;
    /// Device position of a page position under the current transform.
    GPoint textPosition(std::int32_t x, std::int32_t y);
    /// The same under transform `t` with the printable area's top at `top`.
    static GPoint devicePosition(const Transform& t, double top, std::int32_t x, std::int32_t y) noexcept;
    /// Bytes straight into the output buffer; nothing for length 0.
    void writeRaw(const void* bytes, std::int32_t length);

    // ---- Output ----------------------------------------------------------------------
    /// Writes a load to the output channel while output is usable; a failed
    /// write is kept and stops later writes; the channel status is queried
    /// on the cadence of statusQueryStep either way.
    void flushBuffer(TplBuffer* buffer, std::uint32_t userValue, const std::uint8_t* data,
                     std::int32_t length) override;
    /// Runs a constant template with variables A, B, ... (the rest keep their values).
    std::int32_t send(Tpl id, std::initializer_list<std::int32_t> variables = {});
    /// Runs a template text (data included) into the output buffer.
    std::int32_t sendText(const char* text, std::initializer_list<std::int32_t> variables = {});
    /// Bytes straight into the output buffer.
    void writeBytes(const std::uint8_t* bytes, std::int32_t length);
    void flush() { tplFlushBuffer(buffer_); }

    // ---- Modes and cursor ----------------------------------------------------------
    void enterPclMode(std::uint32_t mask, std::int32_t forgetVector);
    void enterVectorMode(std::uint32_t mask);
    void setLanguageMode(std::int32_t mode);
    void moveCursor(std::int32_t x, std::int32_t y, std::int32_t forceX, std::int32_t forceY);
    /// As moveCursor, but appends the command to `text` (at most `capacity`
    /// bytes in all) and advances `length`.
    void formatCursorMove(char* text, std::int32_t capacity, std::int32_t& length, std::int32_t x,
                          std::int32_t y, std::int32_t forceX, std::int32_t forceY);
    /// Appends `move`, `n` bytes that put the cursor on device dot (x, y)
    /// (none when it is there already), to `text` as formatCursorMove
    /// does, cut to fit, and takes (x, y) as the cursor's known place.
    void appendReadyMove(char* text, std::int32_t capacity, std::int32_t& length, const char* move,
                         std::int32_t n, std::int32_t x, std::int32_t y) noexcept
    {
        cursorXUnknown_ = 0;
        cursorYUnknown_ = 0;
        cursorX_ = static_cast<std::int16_t>(x);
        cursorY_ = static_cast<std::int16_t>(y);
        if (!text || length < 0 || length >= capacity || n <= 0)
            return;
        // What fits, cut as a bounded print would cut it.
        n = std::min(n, capacity - length - 1);
        if (move != text + length)
            std::memcpy(text + length, move, static_cast<std::size_t>(n));
        length += n;
        text[length] = '\0';
    }
    void setOrientation(std::int32_t code);
    void setRenderMode(std::int32_t value);
    /// Logical source transparency 1; sent with the next PCL entry when it changed.
    void setSourceTransparent(std::int32_t transparent);
    /// Reads capability bits 0, 1 and 2 from the configuration.
    void readCapabilities();

    // ---- Vector state ----------------------------------------------------------------
    /// Sends "PW" (millimetres at 24 dots a millimetre) when `width` differs
    /// from the width last sent; 0 is sent as 1 dot.
    void setPenWidth(std::int32_t width);
    /// Makes the printer's pattern (source) transparency `transparent` for
    /// what follows in the current language, keeping the logical value
    /// pending for later.
    void applyPatternTransparency(std::int32_t transparent);
    void applySourceTransparency(std::int32_t transparent);
    /// The polygon-buffer bracket of filled figures: "PM1" between
    /// sub-figures, "PM0" when a filled figure opens, "PM2" with the fill and
    /// edge when the figure that opened it ends.
    void closeSubFigure();
    void beginFigure(std::int32_t fill);
    void endFigure(std::uint8_t savedFlags);
    void fillAndEdge();
    std::uint8_t figureFlags() const noexcept { return figureFlags_; }

    // ---- Colour --------------------------------------------------------------------
    /// Colour mode and render modes of the page from the document settings
    /// and the printer's colour capability; returns the colour mode.
    std::int32_t setupColourTreatments();
    void setPenColor(GColorPaint* paint) override;
    void setPenPattern(GRasterPaint* paint) override;
    void setBrushColor(GColorPaint* paint) override;
    void setBrushPattern(GRasterPaint* paint) override;
    void setLogicalOperationIgnoresPattern(std::int32_t value);
    /// "SP" when `pen` differs from the pen last selected.
    void selectPen(std::int32_t pen);
    /// "FT" when `type` differs from the fill type last sent.
    void setFillType(std::int32_t type);
    /// Makes the pen (type 1) or brush (type 2) colour of `kind` current in
    /// the language in force, with as few commands as the caches allow.
    /// With `restore` the render mode in force before is set again.
    virtual void selectColor(std::int32_t kind, std::int32_t type, std::int32_t restore = 0);
    /// Makes black the colour of pen or brush `type` (1, 2), in which a
    /// black-and-white pattern definition prints its 1 bits.
    void selectBlackForTile(std::int32_t type);

    // ---- Raster --------------------------------------------------------------------
    /// Sends `bitmap` (its `source` part) as a raster graphic placed on
    /// `destination` (device dots), or as user-defined pattern `patternId`.
    /// `clip`, when given, is the device box the image is cut to. Skipped
    /// when nothing went out: an empty destination or source, or no memory
    /// for the rows (outOfMemory is then kept).
    virtual GRasterSent writeRaster(const GBitmap& bitmap, const GClip* clip, const GRect& source,
                             const GRect& destination, std::int32_t pattern, std::int16_t patternId,
                             std::int32_t preScaled);
    /// Downloads the paint's bitmap as pattern `patternId`; 1 when written,
    /// with the render value in force after it in `renderValue`; 0 when no
    /// definition went out (no bitmap, or writeRaster skipped it).
    virtual std::int32_t downloadPattern(GRasterPaint* paint, std::int16_t patternId,
                                         std::uint8_t& renderValue);
    /// The side of the square the paint's pattern is defined on, with the
    /// bitmap that goes out in `bitmap`; 0 for no pattern, -1 for one whose
    /// definition exceeds what one record carries even unenlarged. The
    /// resolution a black-and-white definition names goes to `resolution`
    /// when given: the x resolution, or less for a pattern that carries its
    /// enlargement in the resolution.
    std::int32_t patternSide(GRasterPaint* paint, GBitmap& bitmap, std::int32_t* resolution = nullptr);
    /// The palette and render value for rows of `bitsPerPixel`; 1 when a
    /// palette was sent.
    std::int32_t setRasterColours(const GPaletteTable* palette, std::int32_t bitsPerPixel,
                                  std::int32_t pattern);
    /// Sends the 2^bitsPerPixel entries of `palette` for render value
    /// `renderValue`, unless they were the last sent for it.
    void setRasterPalette(std::int32_t bitsPerPixel, std::int32_t renderValue, const GPaletteTable* palette);
    /// Rows of one raster transfer stay below this many bytes.
    static constexpr std::int32_t rasterBlockLimit = 0x7F00;
    /// The published ceiling of a transfer's byte count.
    static constexpr std::int32_t transferLimit = 32767;

    // ---- State ----------------------------------------------------------------------
    std::int16_t currentPatternId() const noexcept { return currentPatternId_; }
    std::int32_t outputUsable() const noexcept { return sink_.usable(); }
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    std::int32_t colorMode() const noexcept { return colorMode_; }
    std::int32_t colorCapability() const noexcept { return colorCapability_; }
    std::int32_t languageMode() const noexcept { return languageMode_; }
    std::int16_t pageCounter() const noexcept { return pageCounter_; }
    std::int16_t cursorX() const noexcept { return cursorX_; }
    std::int16_t cursorY() const noexcept { return cursorY_; }
    void setCursorPosition(std::int16_t x, std::int16_t y) noexcept
    {
        cursorX_ = x;
        cursorY_ = y;
    }
    std::int32_t renderMode() const noexcept { return renderMode_; }
    std::int32_t pageColorFlag() const noexcept { return pageColorFlag_; }
    /// Colour kinds of the pen and brush: 0 solid colour, 1 pattern with
    /// flags, 2 pattern without, 3 none yet, nullSourceKind a pattern that
    /// could not be defined (nothing is selected, nothing drawn with it).
    static constexpr std::int32_t nullSourceKind = 4;
    std::int32_t penColorKind() const noexcept { return penColorKind_; }
    std::int32_t brushColorKind() const noexcept { return brushColorKind_; }
    std::int32_t clipKind() const noexcept { return clipKind_; }
    /// The clip's area when this back-end cuts what it draws (whole when
    /// the printer's window carries the clip).
    const ClipRegion& clipRegion() const noexcept { return clipRegion_; }
    std::int32_t penWidth() const noexcept { return penWidth_; }
    /// The pattern table, or null.
    GPcl5ePatternTable* patternTable() const noexcept { return patternTable_.get(); }
    /// The chosen dither matrix, or null.
    const GDitherMatrix* ditherMatrix() const noexcept;
    /// A dither matrix greys can be patterned with.
    bool hasDitherPattern() const noexcept;
    /// The shading percentage of a grey level (0 white .. 100 black).
    static std::int32_t shadeOf(std::uint8_t grey) noexcept;
    /// Colour mode as the raster and colour output read it (tests set it).
    void setColorMode(std::int32_t mode) noexcept { colorMode_ = mode; }
    /// The colour capability used when the job has no render session (the
    /// session's value replaces it at every colour set-up).
    void setColorCapability(std::int32_t capability) noexcept { colorCapability_ = capability; }
    /// Width of the chosen dither matrix; 1 without one.
    std::int32_t ditherWidth() const noexcept;
    const TplBuffer* outputBuffer() const noexcept { return buffer_; }
    /// The medium of the current page, or null.
    const GMedia* pageMedium() const noexcept { return pageMedium_; }
    /// `value` modulo a positive `w`, in 0 .. w-1 also for a negative value.
    static std::int32_t floorMod(std::int32_t value, std::int32_t w) noexcept;

private:
    friend class GPrinterBackEnd<GPcl5e>;
    auto storedFields() noexcept
    {
        return std::tuple_cat(std::tie(currentPatternId_), sink_.storedFields(),
                              std::tie(xResolution_, yResolution_, colorMode_, colorCapability_));
    }
    auto storedFields() const noexcept
    {
        return std::tuple_cat(std::tie(currentPatternId_), sink_.storedFields(),
                              std::tie(xResolution_, yResolution_, colorMode_, colorCapability_));
    }
    auto comparedFields() const noexcept
    {
        return std::tie(currentPatternId_, colorMode_, colorCapability_, cursorX_, cursorY_);
    }

    void createBuffer();
    void initialiseCaches();
    void resetPageCaches();
    void copyCachesFrom(const GPcl5e& other);
    GObject* configured(std::uint32_t key) const;
    void chooseDitherMatrix(const GObject* settings);
    void sendMediaType(const GMedia& medium);
    void sendCustomSizeOffsets(const GMedia& medium, std::int32_t orientationCode);
    void sendTopOffset(const GMedia& medium, std::int32_t orientationCode, bool customSize);
    /// Moves a portrait page whose printer logical page begins short of the
    /// medium's printable area (A4) across to it.
    void sendLeftOffset(const GMedia& medium, std::int32_t orientationCode, bool customSize);
    /// Dots the portrait logical page is moved across for `medium` (0 when
    /// it is not moved).
    std::int32_t portraitShift(const GMedia& medium, std::int32_t orientationCode, bool customSize) const;
    /// Where the printer's logical page begins across `medium` in the page's
    /// orientation, 1/300 inch: 75 portrait and 60 landscape, 71 and 59 on
    /// the metric papers.
    std::int32_t logicalPageOffset(const GMedia& medium, std::int32_t orientationCode) const;
    /// The logical page's right and lower edges for the page's medium.
    void logicalPageEdges(const GMedia& medium, std::int32_t orientationCode, bool customSize);
    std::int32_t capability(std::uint32_t bit) const;
    /// A pen or brush of the null source draws nothing.
    std::int32_t penBit() const noexcept { return penColorKind_ == nullSourceKind ? 0 : penAndBrush_ & 1; }
    std::int32_t brushBit() const noexcept { return brushColorKind_ == nullSourceKind ? 0 : penAndBrush_ & 2; }
    void setClip(std::int32_t kind, const GRect& rectangle);
    /// Pattern transparency for a selection of colour `kind`: 0 for solid
    /// colours and uncombined patterns, else the logical value.
    std::int32_t transparencyForKind(std::int32_t kind) const noexcept;
    void selectWithTransparency(std::int32_t kind, std::int32_t type);
    void defineRenderModes(const GObject* settings);
    void sendPointList(const GPoint* points, std::int32_t count);
    /// Relative polyline-encoded steps from `from` through `points` (then to
    /// `closeTo` when given); the last step ends the command with ";".
    void sendSteps(GPoint from, const GPoint* points, std::int32_t count, const GPoint* closeTo = nullptr);
    void drawArc(const GRect& box, const GPoint& start, const GPoint& end, std::int32_t direction,
                 std::int32_t kind);
    void drawRectangle(GRect rectangle);
    /// An open figure outside a fill has nothing to show without a pen:
    /// it only moves the vector pen, up, to its end.
    bool strokeHidden() const noexcept;
    void moveWithoutStroke(const GPoint& to);
    /// Resets a sent input window as part of a brush-only command: true when
    /// the command is to carry the reset.
    bool resetClipWindow();
    // ---- Clips the window cannot carry (GPcl5e_clip.cpp) ----------------------------
    /// A figure a command draws, in dots, curves cut into lines.
    struct Figure {
        ClipRegion::Ring points;
        bool closed = false;
    };
    /// Appends the figures `command` draws (a path's elements in order,
    /// a continuing shape from the end of the figure before, else from
    /// the cursor); false for a command with no outline here (text, images).
    bool figuresOf(GCommand* command, std::vector<Figure>& figures) const;
    /// True when a clip region is in force and the drawing is not part of a
    /// path (a path is cut whole when it is drawn).
    bool cutsHere() const;
    /// The clip's area; a clip the window carries exactly (the page, one
    /// upright rectangle kept inside) takes the window instead.
    void setClipRegion(const ClipRegion& region);
    /// A region for a clip of `rings` (keeping the inside or, with
    /// `outside`, the rest of the page), or for `bounds` alone when the
    /// outline is not known.
    void clipTo(const ClipRegion::Rings& rings, ClipRegion::Rule rule, bool outside);
    /// The pen of the graphic state as the region cuts strokes: width in
    /// dots, cap, join, dashes.
    ClipRegion::Pen strokePen();
    /// Draws `command` (outside a path) cut to the clip region: the area
    /// of its figures in the brush when `filled`, the outline of its pen's
    /// stroke in the pen's colour. The output error.
    std::int16_t drawCut(GCommand* command, bool filled);
    /// One polygon set of `rings`, filled in colour `kind` of `type` (1 pen,
    /// 2 brush) by the even-odd rule.
    void fillRings(const ClipRegion::Rings& rings, std::int32_t kind, std::int32_t type);
    /// Runs `draw` once under each window of the region's rectangles within
    /// `box` (page coordinates), the window reset afterwards; without a
    /// region in force, once as it is (a glyph cut by the window alone).
    void underRegionWindows(const GRect& box, const std::function<void()>& draw);
    /// The region's upright rectangles within `box`, for what the printer
    /// alone can draw (images).
    std::vector<GRect> regionRectangles(GRect box) const { return clipRegion_.rectangles(box); }
    /// The rows of one image or pattern (after the LZW expansion); 1 when
    /// written, 0 when nothing was, else the number of strips its rows must
    /// be cut into (nothing is then written).
    /// An image's rows are also added to `keep` when given.
    std::int32_t writeRasterRows(const GBitmap& bitmap, const GClip* clip, const GRect& source,
                                 const GRect& destination, std::int32_t pattern, std::int16_t patternId,
                                 std::int32_t preScaled, GPcl5eImageMemo* keep);
    /// Sends the image the memo holds, placed on `destination`.
    GRasterSent sendRememberedImage(const GRect& destination);
    /// The pipeline of an image or pattern in the page's colour mode, placed
    /// on `placed`; `adaptive` is set to its final stage when that is the
    /// adaptive coder (method 5).
    GRasterPipelineDescription rasterDescription(const GBitmap& bitmap, const GClip* clip, const GRect& source,
                                                 GRect& placed, std::int32_t pattern, std::int32_t preScaled,
                                                 GAdaptiveStage*& adaptive) const;
    /// The definition header of user-defined pattern `patternId`, in the
    /// black-and-white form (which names its resolution) or the colour one.
    void startRasterPattern(std::int16_t patternId, std::int32_t width, std::int32_t height,
                            std::int32_t bitsPerPixel, bool blackAndWhite);
    /// Places the cursor and starts raster graphics: packed rows in black
    /// and white, else rows at device size (`deviceSize`) or scaled by the
    /// printer to `destination`.
    void startRasterImage(const GRect& placed, const GRect& destination, std::int32_t width, std::int32_t height,
                          bool deviceSize, bool transparentSource);
    /// Most bytes of a method-2 row's transfer command.
    static constexpr std::uint32_t rowPrefixRoom = 24;

    std::uint32_t pendingPcl_ = 0;
    std::uint32_t pendingVector_ = 0;
    TplBuffer* buffer_ = nullptr;
    std::int16_t bufferError_ = 0;
    TplInterpreter interpreter_{};
    std::int32_t languageMode_ = pclMode;
    std::int32_t vectorReady_ = 0;
    std::int32_t transformFrame_ = 0;
    std::int32_t penAndBrush_ = 1;
    std::uint8_t fillRule_ = 0;
    std::int16_t logicalOperation_ = 240;
    std::int32_t patternTransparent_ = 1;
    std::int32_t sourceTransparent_ = 1;
    std::int32_t clipKind_ = 0;
    std::int32_t clipWindowSent_ = 0;
    std::int16_t clipRect_[4] = {0, 0, 0, 0};
    /// The clip's area when the window cannot carry it (whole otherwise):
    /// what is drawn is cut to it here.
    ClipRegion clipRegion_;
    std::int32_t penColorKind_ = 3;
    std::int32_t brushColorKind_ = 3;
    std::int16_t paperSizeCode_ = -1;
    Transform runTransform_;
    bool runTransformKept_ = false;
    /// Decipoints the last landscape page's logical page was moved along
    /// the paper (0: none in force).
    std::int32_t landscapeShift_ = 0;
    /// Dots the logical page was last moved across the paper (left offset
    /// registration); unknown after a custom size sent its own offsets.
    static constexpr std::int32_t unknownLeftShift = INT32_MIN;
    std::int32_t leftShift_ = 0;
    /// The page-size table's code of the page's paper (its PCL page size).
    std::int32_t pageSizeEntryCode_ = 0;
    /// Where the printer's logical page ends down the page, in dots: a
    /// print direction of 180 degrees counts from there.
    std::int32_t logicalPageBottom_ = 0;
    /// Where it ends across the page, in dots: a print direction of 180
    /// degrees counts from there.
    std::int32_t logicalPageRight_ = 0;
    /// The print direction last sent in the page, degrees.
    std::int16_t printDirection_ = 0;
    std::int16_t pageCounter_ = 0;
    std::int16_t duplex_ = 0;
    std::int32_t logicalPage_ = 0;
    std::int32_t fontFormatCapability_ = 0;
    std::int32_t logicalOperationCapability_ = 1;
    std::int32_t capabilityBit1_ = 0;
    std::uint8_t renderMode_ = 10;
    std::uint8_t paletteRenderMode_ = 10;
    std::uint8_t selectedPen_ = 1;
    std::int16_t fillType_ = 0;
    std::int16_t penWidth_ = -1;
    std::int32_t dashedLine_ = 0;
    std::uint8_t penColorCache_[4] = {0, 0, 0, 10};
    std::uint8_t brushColorCache_[4] = {0, 0, 0, 10};
    std::int16_t currentPatternId_ = 1;
    std::uint8_t orientation_ = 0;
    std::int16_t vectorRotation_ = -1;
    /// The first use sequence of the current page: downloads stamped from it
    /// on are in use on this page.
    std::uint32_t pageFirstSequence_ = 0;
    std::int32_t cursorXUnknown_ = 1;
    std::int32_t cursorYUnknown_ = 1;
    const GMedia* pageMedium_ = nullptr;
    GCountedPtr pageMediumHold_; // keeps the page medium alive for the page
    GMedia mediumCopy_;
    std::int32_t pageColorFlag_ = 1;
    std::uint16_t xResolution_ = 600;
    std::uint16_t yResolution_ = 600;
    /// The resolution the next black-and-white pattern definition names (0: the x resolution).
    std::int32_t patternResolution_ = 0;
    std::int32_t colorMode_ = 2;
    std::int32_t colorCapability_ = 2;
    std::int32_t key277Flag_ = 1;
    GCountedPtr ditherMatrix_; // kept alive while the configuration may change
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    std::int16_t cursorX_ = 0;
    std::int16_t cursorY_ = 0;
    std::int16_t rasterPresentation_ = -1;
    std::int16_t paperSource_ = -1;
    std::int16_t pageCopies_ = 1;
    std::string mediaTypeName_;
    // Colour and vector state.
    Options options_;
    std::unique_ptr<GPcl5ePatternTable> patternTable_;
    std::int16_t penPatternId_ = 1;
    std::int16_t brushPatternId_ = 1;
    std::int16_t selectedPatternId_ = 0; ///< pattern of the selection last sent
    std::int32_t vectorFillSelected_ = 0;
    std::int32_t pclPatternSelected_ = 0;
    /// The colour of the paint last accepted as brush colour, when it had one.
    std::array<std::uint8_t, 3> brushPaintRgb_{};
    bool brushPaintHasColour_ = false;
    std::int32_t logicalOperationIgnoresPattern_ = 0;
    std::uint8_t figureFlags_ = 0;
    std::vector<GPoint> pendingPolygon_;
    GPcl5eTrigonometry::ArcMemo arcMemo_;
    /// The palette last sent (2^d colours, black past the palette's end).
    std::vector<std::array<std::uint8_t, 3>> keptPalette_;
    /// The rows of the last image sent (a figure repeated on every page).
    std::unique_ptr<GPcl5eImageMemo> imageMemo_;
    /// The job's document settings, kept for the page set-up.
    std::unique_ptr<GState> documentSettings_;
    GPcl5eTextState text_;
    /// Turned glyphs of the document's fonts (drawTurnedText); a new font
    /// list lets them go.
    std::vector<std::unique_ptr<GPcl5eTurnedFont>> turnedFonts_;
    /// Run of PCL text being collected (cursor moves and characters).
    void flushTextRun();
    /// Inline: a run takes a few bytes for each of its characters.
    void appendToRun(const char* bytes, std::int32_t length)
    {
        if (text_.runLength + length > GPcl5eTextState::runCapacity)
            flushTextRun();
        std::copy(bytes, bytes + length, text_.run + text_.runLength);
        text_.runLength += length;
    }
    std::string residentSelection(const GDeviceFontDescription& description) const;
    // ---- The watermark kept as a macro (GPcl5e_watermark.cpp) -------------------------
    bool placeWatermark(GCommandRef& command) override;
    /// The font generation with the page's medium and orientation.
    std::uint64_t watermarkGeneration() const noexcept;
    void forgetForWatermark();
    bool callWatermarkMacro(const std::vector<std::uint8_t>& bytes);
    /// Document start: no macro defined; document end: the job's deleted.
    void startWatermarkMacros();
    void deleteWatermarkMacros();
    GWatermarkPlacement watermarks_;
    GPcl5eWatermarkMacros watermarkMacros_;
    std::vector<std::uint8_t>* capture_ = nullptr;
    std::uint64_t fontGeneration_ = 0;
    /// A resident font's selection for labels, in the vector language: its
    /// PCL selection turned into the vector language's font definition.
    void sendLabelSelection(const std::string& selection, std::uint16_t symbolSetValue,
                            std::initializer_list<std::int32_t> variables);
    std::int32_t heightIn7200ths(const GFont& font);
    std::int32_t symbolSetFor(const GPcl5eDownloadedFont& record, const GFont& font, std::int32_t encoding,
                              std::int32_t& unconverted) const;
};
