#pragma once
// A font handle whose implementation is a GBitmapFontImp; the rendering
// side creates one for every bitmap font it realizes.
//
// Stored form: GFont's, then u32 version (1).

#include "GBitmapFontImp.h"
#include "GClassRegistration.h"
#include "GFont.h"

class GBitmapFont : public GFont {
    GOBJECT_DECLARE(GBitmapFont)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    GBitmapFont() noexcept;
    /// A new bitmap implementation from the handle and records, held as a
    /// font of `session`.
    GBitmapFont(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request,
                GRenderSession* session);
    /// Shares an existing implementation.
    GBitmapFont(GBitmapFontImp* implementation, GRenderSession* session) noexcept;
    GBitmapFont(const GBitmapFont& other) noexcept;
    ~GBitmapFont() override;

    /// Forwarded to the bitmap implementation; 0 (and no bitmap) without one.
    virtual std::uint32_t renderGlyph(std::uint16_t code, std::int32_t cache, GGlyphMetrics& metrics,
                                      GDataBuffer*& bitmap) const;
    virtual std::int32_t glyphBox(std::uint16_t code, GGlyphMetrics& metrics) const;

    GBitmapFontImp* bitmapImplementation() const noexcept;

    /// GFont's size + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
};
