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
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// currentPatternId; u16 outputError; i32 outputUsable; u16 xResolution; u16
// yResolution; i32 colorMode; i32 colorCapability.

#include "GClassRegistration.h"
#include "GMedia.h"
#include "GPcl5eTextState.h"
#include "GPrinterBackEnd.h"
#include "GScaleFactors.h"
#include "TplBuffer.h"
#include "TplCatalogue.h"
#include "TplInterpreter.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class GDitherMatrix;
class GDeviceFontDescription;
class GFont;
struct GFontInfo;
class GPcl5eDownloadedFont;
class GPcl5eDownloadedFontList;
class GPcl5eDownloadedFontRef;
class GPcl5eCodeMap;
class GScaledFont;
class GTTFont;
class GTextString;

class GPcl5e : public GPrinterBackEnd<GPcl5e>, public TplFlushCallback {
    GOBJECT_DECLARE(GPcl5e)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Configuration and settings keys it reads.
    static constexpr std::uint32_t capabilitiesKey = 112;
    static constexpr std::uint32_t capabilitiesFallbackKey = 136;
    static constexpr std::uint32_t paperSourceTableKey = 85;
    static constexpr std::uint32_t mediaPoolKey = 189;
    static constexpr std::uint32_t pageSizeTableKey = 192;
    static constexpr std::uint32_t mediaTypeTableKey = 196;
    static constexpr std::uint32_t ditherMatrixListKey = 330;
    /// Size code of the medium whose size bounds the custom sizes.
    static constexpr std::int16_t customBoundsSizeCode = 17384;
    /// A document start that cannot have its output buffer fails with this.
    static constexpr std::int16_t noOutputBuffer = 4;
    /// Bytes written to the channel after which its status is queried only
    /// once per as many bytes again.
    static constexpr std::uint32_t statusQueryStep = 100000;

    /// Size of the output buffer of back-ends created or restored from now
    /// on (8,192 unless changed; tests change it to reach the buffer's edges
    /// and failures). Returns the size before.
    static std::int32_t setOutputBufferSize(std::int32_t size) noexcept;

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
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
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
    /// that can download neither.
    GPcl5eDownloadedFontRef* createSoftFont(GFont& font, std::int32_t encoding);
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
    /// Unloads old downloads while less than `bytes` are free, stopping when
    /// nothing more can be unloaded.
    void makeRoom(std::uint64_t bytes);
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
    std::uint32_t downloadTrueTypeGlyph(const GTTFont& font, GPcl5eDownloadedFont& record, std::uint16_t glyph,
                                        std::uint16_t code, int depth = 0);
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
    std::int32_t fontFormatCapability() const noexcept { return fontFormatCapability_; }

    // ---- Output ----------------------------------------------------------------------
    /// Writes a load to the output channel while output is usable; a failed
    /// write is kept and stops later writes.
    void flushBuffer(TplBuffer* buffer, std::uint32_t userValue, const std::uint8_t* data,
                     std::int32_t length) override;
    /// The kept output error, which is cleared.
    std::uint16_t takeOutputError() noexcept;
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
    void setOrientation(std::int32_t code);
    void setRenderMode(std::int32_t value);
    /// Logical source transparency 1; sent with the next PCL entry when it changed.
    void setSourceTransparent(std::int32_t transparent);
    /// Reads capability bits 0, 1 and 2 from the configuration.
    void readCapabilities();

    // ---- State ----------------------------------------------------------------------
    std::int16_t currentPatternId() const noexcept { return currentPatternId_; }
    std::uint16_t outputError() const noexcept { return outputError_; }
    std::int32_t outputUsable() const noexcept { return outputUsable_; }
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    std::int32_t colorMode() const noexcept { return colorMode_; }
    std::int32_t colorCapability() const noexcept { return colorCapability_; }
    std::int32_t languageMode() const noexcept { return languageMode_; }
    std::int32_t vectorStateReady() const noexcept { return vectorReady_; }
    std::int16_t pageCounter() const noexcept { return pageCounter_; }
    std::int16_t cursorX() const noexcept { return cursorX_; }
    std::int16_t cursorY() const noexcept { return cursorY_; }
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
        return std::tie(currentPatternId_, outputError_, outputUsable_, xResolution_, yResolution_,
                        colorMode_, colorCapability_);
    }
    auto storedFields() const noexcept
    {
        return std::tie(currentPatternId_, outputError_, outputUsable_, xResolution_, yResolution_,
                        colorMode_, colorCapability_);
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
    void sendTopOffset(const GMedia& medium, std::int32_t orientationCode);
    std::int32_t capability(std::uint32_t bit) const;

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
    std::int32_t penColorKind_ = 3;
    std::int32_t brushColorKind_ = 3;
    std::int16_t paperSizeCode_ = -1;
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
    std::int32_t cursorXUnknown_ = 1;
    std::int32_t cursorYUnknown_ = 1;
    const GMedia* pageMedium_ = nullptr;
    GMedia mediumCopy_;
    std::uint16_t outputError_ = 0;
    std::int32_t outputUsable_ = 1;
    std::int32_t pageColorFlag_ = 1;
    std::uint16_t xResolution_ = 600;
    std::uint16_t yResolution_ = 600;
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
    std::uint32_t bytesAtStatusQuery_ = 0;
    GPcl5eTextState text_;
};
