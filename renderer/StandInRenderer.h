#pragma once
// Stand-ins for the platform's glyph rendering (see README.md).

#include "GClassRegistration.h"
#include "GFontGlyphSource.h"
#include "GGlyphRasterizer.h"
#include "SfntMemoryReader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

class GBitmapFont;
class GTTFont;
class GRenderSession;

namespace renderer {

/// Draws a deterministic pattern per code (a frame, a diagonal and the
/// code's bits), whatever the font; never re-puts a cached code. For tests
/// that count or compare glyphs without a font file.
class PatternGlyphRasterizer : public GGlyphRasterizer {
public:
    static constexpr RWClassID standInClassId = 0x7E63;
    /// The most rows or pixels a pattern glyph has on either axis.
    static constexpr std::int32_t maxExtent = 512;

    PatternGlyphRasterizer() noexcept = default;
    PatternGlyphRasterizer(const PatternGlyphRasterizer& other) noexcept : GGlyphRasterizer(other) {}

    static RWCollectable* create() { return new PatternGlyphRasterizer; }
    RWCollectable* newSpecies() const override { return new PatternGlyphRasterizer; }
    RWCollectable* copy() const override { return new PatternGlyphRasterizer(*this); }
    RWClassID isA() const override { return standInClassId; }

    std::uint32_t renderGlyph(std::uint32_t fontHandle, std::uint16_t code, std::int32_t cache, float angle,
                              std::int32_t height, float xScale, float yScale, GGlyphMetrics& metrics,
                              GDataBuffer*& bitmap, std::int32_t bold) override;
    std::int32_t glyphBox(std::uint32_t fontHandle, std::uint16_t code, float angle,
                          GGlyphMetrics& metrics) override;

    /// The plain (not emboldened) glyph of `code`: its metrics and, when
    /// `bits` is not null, a new[] bitmap the caller frees; returns its size.
    static std::uint32_t draw(std::uint16_t code, float angle, std::int32_t height, float xScale,
                              float yScale, GGlyphMetrics& metrics, std::uint8_t** bits);

    /// renderGlyph calls made on this object (not stored).
    std::uint32_t renders() const noexcept { return renders_; }

private:
    std::uint32_t renders_ = 0;
};

/// The path of the face the rendering module's bitmap font is drawn in.
inline constexpr const char* bitmapFacePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
/// The bytes of that face, read once; null when it cannot be read.
FontBytes bitmapFaceBytes();

/// One glyph drawn from a font file: its 1-bit rows (32-bit padded, empty
/// for a blank glyph), metrics describing them, and the pen advance in
/// whole pixels along the baseline before any turn.
struct DrawnGlyph {
    GGlyphMetrics metrics{};
    std::vector<std::uint8_t> bits;
    std::int32_t advance = 0;
};
/// Draws the glyph of the Unicode `code` (a symbol font's code through its
/// F000 page) of the font file `font`, `height` pixels per em, widened by
/// `xScale` and heightened by `yScale`, turned counter-clockwise by
/// `angle` degrees, hinted for 1-bit output. False (nothing drawn) for an
/// unreadable font or glyph or one beyond the size limits.
bool drawFaceGlyph(const FontBytes& font, std::uint16_t code, float angle, std::int32_t height, float xScale,
                   float yScale, DrawnGlyph& out, bool wantBits = true);

/// The platform's rasterizer: real glyph shapes through FreeType. A font
/// handle the published font-file pool (a StandInFontFilePool) knows draws
/// that TrueType file; any other handle draws the module's bitmap face.
/// The font it drew last is kept for the handle 0 that implementations
/// pass once their first handle is gone, and a code already cached is
/// answered from the cache (the implementation's size does not change).
/// Bold is the base class's emboldening.
class StandInGlyphRasterizer : public GGlyphRasterizer {
public:
    static constexpr RWClassID standInClassId = 0x7E60;
    /// The most pixels per em, and rows or pixels of a glyph, it draws.
    static constexpr std::int32_t maxExtent = 4096;

    StandInGlyphRasterizer() noexcept = default;
    /// No cache (as the base copies); the font and size drawn go along.
    StandInGlyphRasterizer(const StandInGlyphRasterizer& other) noexcept
        : GGlyphRasterizer(other), poolHandle_(other.poolHandle_), height_(other.height_),
          xScale_(other.xScale_), yScale_(other.yScale_)
    {
    }

    static RWCollectable* create() { return new StandInGlyphRasterizer; }
    RWCollectable* newSpecies() const override { return new StandInGlyphRasterizer; }
    RWCollectable* copy() const override { return new StandInGlyphRasterizer(*this); }
    RWClassID isA() const override { return standInClassId; }

    /// 0, zero metrics and no bitmap when the glyph cannot be drawn; a
    /// blank glyph gives zero metrics and an empty bitmap.
    std::uint32_t renderGlyph(std::uint32_t fontHandle, std::uint16_t code, std::int32_t cache, float angle,
                              std::int32_t height, float xScale, float yScale, GGlyphMetrics& metrics,
                              GDataBuffer*& bitmap, std::int32_t bold) override;
    /// The cached glyph's metrics, else the glyph's drawn at the size last
    /// rendered or set; 0 when no size is known or it cannot be drawn.
    std::int32_t glyphBox(std::uint32_t fontHandle, std::uint16_t code, float angle,
                          GGlyphMetrics& metrics) override;
    /// Glyphs glyphBox drew (each box it answers is drawn once while its
    /// font and size are kept).
    std::uint64_t boxesDrawn() const noexcept { return boxesDrawn_; }
    /// The size glyphBox uses until a glyph is rendered.
    void setSize(std::int32_t height, float xScale, float yScale) noexcept;
    /// The pool's font file a handle-0 call draws until another handle is
    /// drawn: an implementation whose first handle goes before it drew
    /// anything (a copy of its font released first) still draws its file.
    void setPoolHandle(std::uint32_t handle) noexcept { poolHandle_ = handle; }

    /// The base's form + u32 version (1), the pool handle of the font drawn
    /// (u32, 0 for the bitmap face), the size (i32 height, two float
    /// scales), so a restored font draws the same file at the same size.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

private:
    FontBytes fontFor(std::uint32_t fontHandle);
    template <typename Out> void saveParts(Out& out) const;
    template <typename In> void restoreParts(In& in);

    std::uint32_t poolHandle_ = 0; // 0: the module's bitmap face
    std::int32_t height_ = 0;
    float xScale_ = 1.0f, yScale_ = 1.0f;
    // Boxes of glyphs drawn for glyphBox and not cached, by angle and code,
    // kept per font and size asked for (never stored or copied): a font
    // asked again finds its boxes, a few fonts at most, the oldest going.
    using BoxStamp = std::tuple<std::uint32_t, const void*, std::uint64_t, std::int32_t, float, float>;
    struct KnownBoxes {
        BoxStamp stamp{};
        FontBytes font;
        std::uint32_t poolHandle = 0;
        // Upright codes below 256 (0 not drawn yet, 1 no glyph, 2 `upright`).
        std::array<std::uint8_t, 256> uprightState{};
        std::array<GGlyphMetrics, 256> upright{};
        std::unordered_map<std::uint64_t, std::optional<GGlyphMetrics>> others;
    };
    static constexpr std::size_t maxKnownBoxes = 4096;
    static constexpr std::size_t maxKnownFonts = 8;
    KnownBoxes& boxesFor(std::uint32_t fontHandle, const BoxStamp& stamp);
    std::vector<std::unique_ptr<KnownBoxes>> known_;
    std::uint64_t boxesDrawn_ = 0;
};

/// Answers one advance for every code: 3/5 of the point size, at least 1.
class StandInGlyphSource : public GFontGlyphSource {
public:
    static constexpr RWClassID standInClassId = 0x7E61;

    explicit StandInGlyphSource(std::int16_t pointSize = 10) noexcept : advance_(advanceFor(pointSize)) {}

    static std::int16_t advanceFor(std::int16_t pointSize) noexcept
    {
        const std::int32_t a = pointSize * 3 / 5;
        return static_cast<std::int16_t>(a < 1 ? 1 : a);
    }
    std::int16_t advance() const noexcept { return advance_; }

    static RWCollectable* create() { return new StandInGlyphSource; }
    RWCollectable* newSpecies() const override { return new StandInGlyphSource; }
    RWCollectable* copy() const override { return new StandInGlyphSource(*this); }
    RWClassID isA() const override { return standInClassId; }

    std::int32_t widthsForRange(std::uint32_t fontHandle, std::uint16_t first, std::uint16_t last,
                                std::span<std::int16_t> widths) override;
    std::int32_t charWidth(std::uint32_t fontHandle, std::uint16_t code, std::int16_t& width) override;
    std::int32_t queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t cellHeight, std::int32_t a,
                                    std::int32_t b) override;
    std::int32_t queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t cellHeight, std::int32_t a,
                                    std::int32_t b) override;

    /// GFontGlyphSource's form + the advance (i16).
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    int equalTo(const GObject* other) const override;

private:
    std::int16_t advance_;
};

/// Answers the advances of a code range from a table made from a font
/// file, so widths match what the printer draws.
class SfntGlyphSource : public GFontGlyphSource {
public:
    static constexpr RWClassID standInClassId = 0x7E64;

    SfntGlyphSource() noexcept = default;
    SfntGlyphSource(std::uint16_t first, std::vector<std::int16_t> advances)
        : first_(first), advances_(std::move(advances))
    {
    }
    /// Advances of `first`..`last` from the font's hmtx, scaled from its
    /// em to `pixelsPerEm` and rounded; null for a font without head. The
    /// source also answers any other Unicode code the same way from the
    /// file (as the platform answers a font's whole character set).
    static SfntGlyphSource* fromMetrics(const ParsedFont& font, double pixelsPerEm, std::uint16_t first,
                                        std::uint16_t last);
    /// The advances of the glyphs drawFaceGlyph draws at `height` (hinted
    /// whole pixels); null when the face cannot be read.
    static SfntGlyphSource* fromDrawnGlyphs(const FontBytes& font, std::int32_t height, std::uint16_t first,
                                            std::uint16_t last);

    std::uint16_t first() const noexcept { return first_; }
    const std::vector<std::int16_t>& advances() const noexcept { return advances_; }

    static RWCollectable* create() { return new SfntGlyphSource; }
    RWCollectable* newSpecies() const override { return new SfntGlyphSource; }
    RWCollectable* copy() const override { return new SfntGlyphSource(*this); }
    RWClassID isA() const override { return standInClassId; }

    /// 0 unless the whole range is in the table.
    std::int32_t widthsForRange(std::uint32_t fontHandle, std::uint16_t first, std::uint16_t last,
                                std::span<std::int16_t> widths) override;
    /// A code outside the table (Unicode text beyond it) is measured from
    /// the font file it was made from, as the table was: the code's glyph's
    /// advance, .notdef's for a code the face lacks; 0 when the source was
    /// restored from a stored form (it keeps the table only).
    std::int32_t charWidth(std::uint32_t fontHandle, std::uint16_t code, std::int16_t& width) override;
    std::int32_t queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t cellHeight, std::int32_t a,
                                    std::int32_t b) override;
    std::int32_t queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t cellHeight, std::int32_t a,
                                    std::int32_t b) override;

    /// GFontGlyphSource's form + u32 version (1), u16 first code, u16
    /// count, count i16 advances (a restored source answers its table only).
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    int equalTo(const GObject* other) const override;

private:
    template <typename Out> void saveParts(Out& out) const;
    template <typename In> void restoreParts(In& in);
    std::uint16_t first_ = 0;
    std::vector<std::int16_t> advances_;
    // Where the table came from, for codes beyond it (never stored or
    // compared): the parsed font for metrics, its bytes for drawn glyphs.
    ParsedFont parsed_;
    FontBytes font_;
    double unitsToPixels_ = 0;         ///< from the metrics at this size
    std::int32_t drawnHeight_ = 0;     ///< else from the glyphs drawn at this height
};

/// A TrueType font of the pool's `fontHandle` (whose file is `font`),
/// `points` points at `resolution` dpi: its metrics, character range
/// (the 8-bit codes the file maps) and advances from the file, its
/// rasterizer told the size. A file without a usable head still makes a
/// font, with the stand-in glyph source and guessed metrics. Its
/// implementation remembers the glyphs it prepared (GTTFontImp).
GTTFont* makeTrueTypeFont(std::uint32_t fontHandle, const ParsedFont& font, double points,
                          std::int16_t resolution, GRenderSession* session);

/// The rendering module's bitmap font, `height` dots high at `resolution`
/// dpi, held as a font of `session` (null allowed): its glyphs come from
/// the platform's rasterizer in the bitmap face, its metrics and advances
/// from that face (without the face: advances of 3/5 of the height).
GBitmapFont* makeBitmapFont(std::int16_t height, std::int16_t resolution, GRenderSession* session);

/// Registers the stand-in rasterizers and glyph sources with the class
/// factory for its lifetime.
class RendererRegistration {
public:
    RendererRegistration();
    ~RendererRegistration();
    RendererRegistration(const RendererRegistration&) = delete;
    RendererRegistration& operator=(const RendererRegistration&) = delete;
};

} // namespace renderer
