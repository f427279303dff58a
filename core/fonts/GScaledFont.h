#pragma once
// A wrapper a back-end puts around a font to download its bitmaps at
// another size: the wrapped font's metrics and glyph bitmaps multiplied by
// an x and a y factor. Not persistable; the wrapped font must outlive it.

#include "GFont.h"
#include "GGlyphMetrics.h"

#include <cstdint>

class GDataBuffer;
class GDownloadedFontRef;

class GScaledFont {
public:
    /// Factors below this (and not finite or negative) are refused: the
    /// 16.16 column step 65536 / factor would not fit 32 bits.
    static constexpr float minFactor = 1.0f / 16384.0f;
    /// Scaled bitmaps larger than this many bytes are refused.
    static constexpr std::uint64_t maxBitmapBytes = 64u << 20;

    /// A factor of +0 or -0 becomes 1.0; so does a refused one (accepted()
    /// then reports false).
    GScaledFont(const GFont& font, float xFactor, float yFactor) noexcept;
    GScaledFont(const GScaledFont& other) noexcept = default;
    GScaledFont& operator=(const GScaledFont&) = delete;
    virtual ~GScaledFont();

    float xFactor() const noexcept { return x_; }
    float yFactor() const noexcept { return y_; }
    /// False when a given factor was refused.
    bool accepted() const noexcept { return accepted_; }

    std::int16_t xResolution() const { return font_.xResolution(); }
    std::int16_t yResolution() const { return font_.yResolution(); }
    std::uint16_t firstChar() const { return font_.firstChar(); }
    std::uint16_t lastChar() const { return font_.lastChar(); }
    const RWCString& faceName() const { return font_.faceName(); }
    GAngle& orientationAngle(GAngle& out) const { return font_.orientationAngle(out); }
    GDownloadedFontRef* downloadedFont() const { return font_.downloadedFont(); }
    /// The wrapped height, times the y factor unless that is exactly 1.
    std::int16_t height() const;
    /// The wrapped font's record with heights and leadings scaled by y and
    /// the two widths by x, unless both factors are exactly 1.
    void info(GFontInfo& out) const;
    /// The wrapped glyph resampled: each destination pixel is the OR of its
    /// source cell. Returns the bitmap's size; the caller owns `bitmap`.
    std::uint32_t glyph(std::uint16_t code, std::int32_t cache, GGlyphMetrics& metrics,
                        GDataBuffer*& bitmap) const;

    const GFont& font() const noexcept { return font_; }

private:
    const GFont& font_;
    float x_;
    float y_;
    bool accepted_ = true;
};
