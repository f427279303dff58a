#pragma once
// Stand-ins for the platform's glyph rendering (see README.md).

#include "GClassRegistration.h"
#include "GFontGlyphSource.h"
#include "GGlyphRasterizer.h"

#include <cstdint>
#include <span>

class GBitmapFont;
class GRenderSession;

namespace renderer {

/// Draws a deterministic pattern per code; never re-puts a cached code.
class StandInGlyphRasterizer : public GGlyphRasterizer {
public:
    static constexpr RWClassID standInClassId = 0x7E60;
    /// The most rows or pixels a stand-in glyph has on either axis.
    static constexpr std::int32_t maxExtent = 512;

    StandInGlyphRasterizer() noexcept = default;
    StandInGlyphRasterizer(const StandInGlyphRasterizer& other) noexcept : GGlyphRasterizer(other) {}

    static RWCollectable* create() { return new StandInGlyphRasterizer; }
    RWCollectable* newSpecies() const override { return new StandInGlyphRasterizer; }
    RWCollectable* copy() const override { return new StandInGlyphRasterizer(*this); }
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

/// The rendering module's bitmap font, `height` dots high at `resolution`
/// dpi, held as a font of `session` (null allowed): its glyphs come from
/// the platform's rasterizer, its advances (3/5 of the height) clear them.
GBitmapFont* makeBitmapFont(std::int16_t height, std::int16_t resolution, GRenderSession* session);

/// Registers both stand-ins with the class factory for its lifetime.
class RendererRegistration {
public:
    RendererRegistration();
    ~RendererRegistration();
    RendererRegistration(const RendererRegistration&) = delete;
    RendererRegistration& operator=(const RendererRegistration&) = delete;
};

} // namespace renderer
