#pragma once
// A font handle whose implementation is a GTTFontImp; the rendering side
// creates one for every TrueType font it realizes. The TrueType operations
// forward to the implementation and answer the failure value (0, no
// buffer) without one.
//
// Stored form: GBitmapFont's, then u32 version (1).

#include "GBitmapFont.h"
#include "GClassRegistration.h"
#include "GTTFontImp.h"

class GTTFont : public GBitmapFont {
    GOBJECT_DECLARE(GTTFont)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    GTTFont() noexcept;
    /// A new TrueType implementation from the handle and records, held as a
    /// font of `session`.
    GTTFont(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request,
            GRenderSession* session);
    /// Shares an existing implementation.
    GTTFont(GTTFontImp* implementation, GRenderSession* session) noexcept;
    GTTFont(const GTTFont& other) noexcept;
    ~GTTFont() override;

    virtual std::uint32_t readTable(std::uint32_t index, std::int32_t useCache, GDataBuffer*& buffer) const;
    virtual std::uint32_t readTablePart(std::uint32_t index, std::uint32_t offset, std::int32_t useCache,
                                        std::uint8_t* destination, std::uint32_t length) const;
    virtual std::uint32_t glyphData(std::int32_t useCache, std::uint16_t glyph, GDataBuffer*& buffer) const;
    virtual std::int32_t glyphImage(std::int32_t useCache, std::uint16_t glyph, std::uint16_t value,
                                    GDataBuffer*& image, std::int32_t value5, std::int32_t value6,
                                    const GFontInfo& info) const;
    virtual std::int32_t platformGlyphQuery(std::uint16_t code, std::uint16_t value, std::uint32_t value32,
                                            const GFontInfo& info) const;
    virtual std::uint32_t glyphOffset(std::uint16_t glyph) const;
    virtual std::int32_t boundingBox(std::int16_t& xMin, std::int16_t& yMin, std::int16_t& xMax,
                                     std::int16_t& yMax) const;
    virtual std::uint16_t glyphIndex(std::uint16_t code, std::int32_t encoding) const;
    virtual std::int32_t glyphCount(std::uint16_t& count) const;
    virtual std::int32_t typoDescender(std::int16_t& descender) const;
    virtual std::int32_t horizontalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                           std::int16_t& sideBearing) const;
    virtual std::int32_t verticalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                         std::int16_t& sideBearing) const;
    virtual std::uint32_t tableSize(std::uint32_t index) const;

    GTTFontImp* trueTypeImplementation() const noexcept;

    /// GBitmapFont's size + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
};
