#pragma once
// The PostScript back-end's private writer. Everything the back-end sends
// goes through one 8,192-byte buffer that is handed to the owner's callback
// when full or when the owner flushes. The writer also keeps the state of
// one job: which procset resources were sent and opened, the pending
// page-device features, the title and the page count.
//
// Every operation returns 0 on success, 5 when there is no callback to take
// a full buffer, 6 when a number could not be formatted; a failing inner
// write passes its code up unchanged.

#include "RWCString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class GDitherMatrix;

/// An operator name of 1 to 4 characters packed from the low byte up, as
/// psWriteToken takes it: psToken("BZ") is 0x5A42.
constexpr std::uint32_t psToken(std::string_view name) noexcept
{
    std::uint32_t token = 0;
    for (std::size_t i = 0; i < name.size() && i < 4; ++i)
        token |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return token;
}

/// What the writer writes through; the owner implements it.
class PSLIBCallback {
public:
    virtual ~PSLIBCallback() = default;
    /// The dither matrix the owner chose for the job (the writer never asks).
    virtual GDitherMatrix* ditherMatrix() = 0;
    /// Takes `count` bytes; its result is not looked at by the writer.
    virtual std::int32_t writeOutput(const std::uint8_t* bytes, std::uint32_t count) = 0;
};

/// The procset resources and the error handler of the prolog.
namespace psres {
struct Resource {
    const char* name;
    const char* version;
    const char* revision;
    std::string_view text;
};
/// Index 0 the main procset, 1 the compatibility procset.
const Resource& procSet(int index);
const Resource& errorHandler();
} // namespace psres

class PSLIB {
public:
    static constexpr std::uint32_t capacity = 8192;
    static constexpr std::int32_t noCallback = 5;
    static constexpr std::int32_t formatFailed = 6;
    static constexpr std::int32_t badIndex = 4;
    /// Media positions that are stored but never requested.
    static constexpr std::int16_t noMediaPosition = 254;
    static constexpr std::int16_t anyMediaPosition = 255;

    /// psInitWriter with `callback` (null allowed: every flush then fails).
    explicit PSLIB(PSLIBCallback* callback);
    ~PSLIB();
    PSLIB(const PSLIB&) = delete;
    PSLIB& operator=(const PSLIB&) = delete;

    // ---- Lifetime ------------------------------------------------------------

    void psInitWriter(PSLIBCallback* callback);
    /// Frees the strings; does not flush.
    void psDestroyWriter();
    /// Job and page state back to the initial values, unflushed bytes
    /// dropped; keeps the buffer, the callback and the ink-set and
    /// spot-colour lines.
    void psResetWriter();
    std::int32_t psFlush();

    // ---- Raw output ------------------------------------------------------------

    std::int32_t psWriteString(const char* text);
    std::int32_t psWriteString(RWCString text);
    std::int32_t psWriteBytes(const void* bytes, std::uint32_t count);
    /// TBCP-quoted bytes.
    std::int32_t psWriteBinarySafe(const void* bytes, std::uint32_t count);
    /// psWriteBinarySafe in binary mode, else psWriteBytes.
    std::int32_t psWriteData(const void* bytes, std::uint32_t count);
    static void psCopyBytes(void* destination, const void* source, std::uint32_t count);

    // ---- Numbers ----------------------------------------------------------------

    std::int32_t psWriteInt(std::int32_t value);
    std::int32_t psWriteLong(std::int32_t value);
    std::int32_t psWriteShort(std::int16_t value);
    std::int32_t psWriteUShort(std::uint16_t value);
    /// Truncated to four decimals, no leading zero, then a space.
    std::int32_t psWriteReal(float value);
    /// The font-matrix format: sign or space, then the number and a space.
    std::int32_t psWriteSignedReal(float value);

    // ---- Tokens ----------------------------------------------------------------

    /// An operator name of 1 to 4 characters packed from the low byte up,
    /// then CR LF (`line`) or a space. Token 0 writes one NUL byte.
    std::int32_t psWriteToken(std::uint32_t token, bool line);
    std::int32_t psWriteOperatorLine(std::uint32_t token);
    /// Nothing at all for token 0.
    std::int32_t psWriteOperator(std::uint32_t token);
    std::int32_t psWriteIntOp(std::int32_t value, std::uint32_t token);
    std::int32_t psWriteRealOp(float value, std::uint32_t token);
    std::int32_t psWriteIntPairOp(std::int16_t a, std::int16_t b, std::uint32_t token);
    std::int32_t psWriteIntQuadOp(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d,
                                  std::uint32_t token);
    std::int32_t psWriteRealPairOp(float a, float b, std::uint32_t token);

    // ---- Hexadecimal and arrays ------------------------------------------------

    std::int32_t psWriteHex(const void* bytes, std::uint32_t count);
    std::int32_t psWriteHexBytes(const void* bytes, std::uint32_t count);
    /// Continues the current hex line; lines of 78 digits.
    std::int32_t psWriteHexRun(const void* bytes, std::uint32_t count);
    std::int32_t psWriteHexWords(const std::uint16_t* values, std::uint32_t count);
    std::int32_t psWriteIntArray(const std::int16_t* values, std::uint32_t count);

    // ---- Data blocks -------------------------------------------------------------

    std::int32_t psBeginData(std::int32_t unused, bool opening);
    std::int32_t psWriteEncodedData(const void* bytes, std::uint32_t count);
    std::int32_t psEndData(std::int32_t compression, bool closing);
    /// The input bytes consumed, plus those of a final partial group (a
    /// count, not a result code).
    std::int32_t psWriteAscii85(const void* bytes, std::uint32_t count, bool final);

    // ---- Mode setters ------------------------------------------------------------

    std::int32_t psSetBinaryData(bool flag);
    std::int32_t psSetAscii85(bool flag);
    std::int32_t psSetMirror(bool flag);
    std::int32_t psSetNegative(bool flag);

    // ---- Job and page structure ----------------------------------------------

    std::int32_t psWriteJobHeader(bool ctrlD);
    /// Index 2 sends procset 0 again even when it was sent.
    std::int32_t psWriteProcSetResource(std::int32_t index);
    /// 0 with the name of procset 0 or 1; 4 and an empty name otherwise.
    std::int32_t psProcSetName(std::int32_t index, RWCString& name) const;
    std::int32_t psBeginProcSet(std::int32_t index);
    std::int32_t psEndDictionary(std::int32_t index);
    std::int32_t psWritePageHeader();
    std::int32_t psWritePageTrailer();
    std::int32_t psWriteTrailer(bool ctrlD);
    std::int32_t psSetTitle(const RWCString& title);
    std::int32_t psSetErrorHandler(bool flag);
    std::int32_t psShowPage();

    // ---- Page-device features and colour setup -------------------------------

    std::int32_t psSetDeferredMediaSelection(std::int32_t value);
    std::int32_t psSetResolution(std::int16_t x, std::int16_t y);
    std::int32_t psSetPreRenderingEnhance(std::int16_t value);
    std::int32_t psSetPageSize(std::int16_t width, std::int16_t height);
    std::int32_t psSetMediaType(const RWCString& name);
    std::int32_t psSetManualFeed(std::int32_t value);
    std::int32_t psSetMediaPosition(std::int16_t position);
    std::int32_t psSetNumCopies(std::int16_t count);
    std::int32_t psSetCollate(std::int32_t value);
    std::int32_t psSetDuplex(std::int16_t mode);
    std::int32_t psSetPostRenderingEnhance(std::int16_t value);
    std::int32_t psSetEconoMode(std::int16_t value);
    std::int32_t psSetExtendedPrintArea(std::int32_t value);
    std::int32_t psSetOrientation(std::uint8_t code);
    std::int32_t psSetLayoutFiltersDisabled();
    std::int32_t psSetHalftoneScreen(bool enable);
    std::int32_t psSetScreenFrequency(std::uint16_t tenths);
    std::int32_t psSetScreenAngle(std::uint16_t tenths);
    std::int32_t psSetProcessColorCMYK(bool flag);
    std::int32_t psSetInkSetCode(const RWCString& code);
    std::int32_t psSetSpotColorCode(const RWCString& code);
    std::int32_t psSetColorSetup(const std::array<RWCString, 6>& codes);

    std::int32_t psWriteSetPageDevice();
    std::int32_t psWriteHalftoneSetup();
    std::int32_t psWriteProcessColorModel();
    std::int32_t psWriteInkSetCode();
    std::int32_t psWriteSpotColorCode();
    std::int32_t psWriteColorSetup();

    // ---- Operators of the main procset ---------------------------------------

    std::int32_t psNewPath();
    std::int32_t psClosePath();
    std::int32_t psPaintPath();
    /// Strokes the path with the pen, never fills it: an open figure.
    std::int32_t psStrokePath();
    std::int32_t psMoveLine(std::int32_t x, std::int32_t y);
    std::int32_t psPolyLine(std::int32_t count);
    std::int32_t psPolyBezier(std::int32_t count);
    std::int32_t psArc(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                       std::int32_t direction);
    std::int32_t psChord(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
    std::int32_t psPie(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
    std::int32_t psEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    std::int32_t psRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                             bool fill);
    /// `AB` paints the shape at once; `ABP` (paint false) only adds it to
    /// the path, for a path or a clip that goes on.
    std::int32_t psRoundRectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom, std::int32_t w, std::int32_t h, bool paint = true);
    std::int32_t psScanLine(std::int32_t y, std::int32_t x, std::int32_t count);
    /// The scan-line bracket writes nothing: the stream stays clean 8-bit.
    std::int32_t psStartScanLines();
    std::int32_t psEndScanLines();

    std::int32_t psBrushNull();
    std::int32_t psBrushGray(std::int32_t grey);
    std::int32_t psBrushRGB(std::int32_t r, std::int32_t g, std::int32_t b);
    std::int32_t psBrushPattern();
    std::int32_t psPenNull();
    std::int32_t psPenGray(std::int32_t grey);
    std::int32_t psPenRGB(std::int32_t r, std::int32_t g, std::int32_t b);
    std::int32_t psPenPattern(std::int32_t n);
    std::int32_t psSetLineWidth(std::int32_t width);
    std::int32_t psSetDash(const std::int16_t* values, std::uint32_t count);
    std::int32_t psSetSolidLine();
    std::int32_t psSetLineCap(std::int32_t cap);
    std::int32_t psSetLineJoin(std::int32_t join);
    std::int32_t psSetMiterLimit(std::int32_t limit);
    std::int32_t psSetFillMode(std::int32_t mode);
    std::int32_t psSetClipMode(std::int32_t mode);
    std::int32_t psSetTransparency(std::int32_t transparency);
    std::int32_t psSetRop(std::int32_t rop);

    std::int32_t psClipRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 std::int32_t region);
    std::int32_t psClipPath(std::int32_t region);
    std::int32_t psInitClip();
    std::int32_t psTranslate(std::int32_t x, std::int32_t y);
    std::int32_t psRotate(float angle);
    std::int32_t psScale(float sx, float sy);
    /// The scale (xNumerator / xDenominator, yNumerator / yDenominator) as
    /// quotients the interpreter divides ("72 600 div -72 600 div AC"):
    /// four truncated decimals of 72/600 would put a job position a dot
    /// short of its place by the middle of a page. A denominator of 0
    /// counts as 1.
    std::int32_t psScaleRatio(std::int32_t xNumerator, std::int32_t xDenominator, std::int32_t yNumerator,
                              std::int32_t yDenominator);
    /// `AF` (the procset's initmatrix), then the page's mirror, orientation
    /// and dots-to-points scale, from the writer's page size, orientation,
    /// mirror flag and resolution (Letter and 600 dpi while unset). A
    /// translation of (0, 0) and a rotation of 0 are left out.
    std::int32_t psSetDeviceTransform();

    std::int32_t psSetImageColorSpace(std::int32_t n);
    std::int32_t psSetPalette(std::int32_t kind, std::int32_t depth, const std::uint8_t* bytes,
                              std::uint32_t count);
    std::int32_t psBeginImage(std::int32_t mapping, std::int32_t depth, std::int32_t sw, std::int32_t sh,
                              std::int32_t dw, std::int32_t dh);
    std::int32_t psBeginPattern(std::int32_t mapping, std::int32_t depth, std::int32_t sw, std::int32_t sh,
                                std::int32_t dw, std::int32_t dh, std::int32_t transparent);
    /// After psBeginImage: the image paints only its bits that are not
    /// white, leaving the page under the white ones (`AT`). Taken by 1-bit
    /// images whose white is one of their two colours; `AR` ends it.
    std::int32_t psImageTransparent();
    std::int32_t psSetDataLength(std::uint32_t bytes);
    std::int32_t psImageData(std::int32_t startLine, std::int32_t blockHeight, std::int32_t compression);
    std::int32_t psPatternData(std::int32_t startLine, std::int32_t blockHeight, std::int32_t compression);
    std::int32_t psEndImage();
    std::int32_t psEndPattern();

    std::int32_t psShowText(const std::uint8_t* codes, std::uint32_t count, const std::int16_t* xAdvances,
                            const std::int16_t* yAdvances, std::int32_t codeSize, std::uint16_t pseudoBold);
    std::int32_t psDefineFont(const RWCString& name, float size, float a, float b, float xFactor,
                              float yFactor, float angle);
    std::int32_t psBeginGlyphData(const RWCString& fontName, std::int32_t m, std::int32_t n);
    std::int32_t psInsertGlyph(const RWCString& fontName, std::int32_t id, std::uint16_t code);

    // ---- State --------------------------------------------------------------------

    std::uint32_t length() const noexcept { return length_; }
    const std::uint8_t* buffer() const noexcept { return buffer_.get(); }
    std::int32_t pageCount() const noexcept { return pageCount_; }
    std::int32_t hexColumn() const noexcept { return hexColumn_; }
    std::uint32_t procSetsBegun() const noexcept { return procSetsBegun_; }
    bool mirror() const noexcept { return mirror_; }
    bool negative() const noexcept { return negative_; }
    bool errorHandler() const noexcept { return errorHandler_; }
    bool featuresPending() const noexcept { return featuresPending_; }
    std::uint8_t orientation() const noexcept { return orientation_; }
    const RWCString& title() const noexcept { return title_; }

private:
    template <typename T> struct Slot {
        bool pending = false;
        T value{};
    };
    struct Features {
        Slot<std::int32_t> deferredMediaSelection;
        Slot<std::array<std::int16_t, 2>> resolution;
        Slot<std::int16_t> preRenderingEnhance;
        Slot<std::array<std::int16_t, 2>> pageSize;
        Slot<RWCString> mediaType;
        Slot<std::int32_t> manualFeed;
        Slot<std::int16_t> mediaPosition;
        Slot<std::int16_t> numCopies;
        Slot<std::int32_t> collate;
        Slot<std::int16_t> duplex;
        Slot<std::int16_t> postRenderingEnhance;
        Slot<std::int16_t> econoMode;
        Slot<std::int32_t> extendedPrintArea;
    };

    std::int32_t writeText(std::string_view text);
    /// Two hex digits per byte straight into the buffer, no line breaks.
    std::int32_t writeHexDigits(const std::uint8_t* in, std::uint32_t count);
    std::int32_t writeInteger(std::int32_t value);
    std::int32_t writeFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::int32_t numberError();
    std::int32_t writeFrame(std::int32_t startLine, std::int32_t blockHeight, std::int32_t compression,
                            std::uint32_t token, bool lineAfterData);
    std::string duplexEntry() const;
    void markFeature() noexcept { featuresPending_ = true; }

    // Job state.
    std::uint32_t procSetsSent_ = 0;
    std::uint32_t procSetsBegun_ = 0;
    std::array<std::int32_t, 3> dictionaryStack_{};
    std::int32_t stackDepth_ = 0;
    std::uint32_t dataLength_ = 0;
    bool halftonePending_ = false;
    std::uint16_t screenFrequency_ = 1060;
    std::uint16_t screenAngle_ = 450;
    bool halftoneEnabled_ = false;
    bool mirror_ = false;
    bool negative_ = false;
    bool binaryData_ = false;
    bool ascii85Data_ = false;
    bool colorSetupPresent_ = false;
    std::array<RWCString, 6> colorSetup_;
    bool inkSetPresent_ = false;
    RWCString inkSetCode_;
    bool spotColorPresent_ = false;
    RWCString spotColorCode_;
    bool processColorCmyk_ = false;

    std::uint32_t length_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    PSLIBCallback* callback_ = nullptr;
    std::int32_t pageCount_ = 0;
    std::int32_t hexColumn_ = 0;
    RWCString title_;
    std::uint8_t orientation_ = 0;
    bool featuresPending_ = false;
    Features features_;
    bool layoutFlag_ = false;
    bool languageLevelCheckPending_ = false;
    bool errorHandler_ = false;
    std::uint32_t ascii85Count_ = 0;
    std::uint32_t ascii85Group_ = 0;
    // What the trailer reports: the error handler as sent, and the union of
    // the pages' boxes (points) for the bounding box the header left atend.
    bool errorHandlerSent_ = false;
    std::int32_t boxWidth_ = 0;
    std::int32_t boxHeight_ = 0;
};
