#pragma once
// A font implementation whose glyphs reach the printer as 1-bit bitmaps,
// rendered through its own rasterizer at the font's orientation, height
// and scale, with bold simulated when the requested weight exceeds the
// realized one. The rasterizer's cache keeps what was rendered and is
// stored with the implementation.
//
// Stored form: the GFontImp form, u32 version (1), the rasterizer as a
// polymorphic record (nil when there is none).

#include "GCacheUse.h"
#include "GClassRegistration.h"
#include "GFontImp.h"
#include "GGlyphMetrics.h"

#include <cstdint>

class GDataBuffer;
class GGlyphRasterizer;

class GBitmapFontImp : public GFontImp {
    GOBJECT_DECLARE(GBitmapFontImp)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No rasterizer until a restore gives one.
    GBitmapFontImp() noexcept;
    /// The implementation with a rasterizer from the platform services
    /// (none when they make none).
    GBitmapFontImp(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request);
    /// The GObject part only; no rasterizer.
    GBitmapFontImp(const GBitmapFontImp& other) noexcept;
    ~GBitmapFontImp() override;

    /// Bitmap glyphs only.
    std::uint16_t downloadKinds() const override;
    std::int32_t isComplete() const override;

    /// Renders `code` through the rasterizer; the bitmap's size in bytes.
    /// 0 and no bitmap without a rasterizer.
    virtual std::uint32_t renderGlyph(std::uint16_t code, std::int32_t cache, GGlyphMetrics& metrics,
                                      GDataBuffer*& bitmap);
    /// The glyph's black box; 0 without a rasterizer.
    virtual std::int32_t glyphBox(std::uint16_t code, GGlyphMetrics& metrics);

    /// Takes the other bitmap implementation's rasterizer (with its cache)
    /// in place of this one's; an implementation without one gives nothing.
    void adoptResources(GFontImp* other) override;
    /// Caches the glyph and counts it when the cache grew. 1, also when the
    /// rendering failed (callers rely on it); 0 only without a rasterizer.
    std::int32_t prepareGlyph(std::uint16_t code, std::int32_t characterSet) override;
    /// With bit 0 of `kinds`: codes 32 to 255, stopping at the first failure.
    std::int32_t prepareRange(std::uint16_t kinds, std::int32_t characterSet) override;
    /// With bit 0 of `kinds`: every code of `text`.
    std::int32_t prepareText(const GTextString& text, std::uint16_t kinds) override;

    /// 1 when bold is simulated: requested weight above the realized one.
    std::int32_t boldFlag() const;
    GGlyphRasterizer* rasterizer() const noexcept { return rasterizer_; }
    /// Adopts `rasterizer` (null allowed) in place of the held one.
    void setRasterizer(GGlyphRasterizer* rasterizer);

    /// GFontImp's size + 4 + the rasterizer's record.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    int equalTo(const GObject* other) const override;

private:
    float orientationDegrees() const;

    GGlyphRasterizer* rasterizer_ = nullptr;
};
