#pragma once
// The platform's answer to width and cell-height questions about one
// realized font, named by its platform font handle. The platform services
// make one for each font implementation (GOSFactory::createFontGlyphSource);
// the implementation owns it and stores it with itself, so a platform's
// subclass registers with the class factory.
//
// Stored form (after the GObject part): u32 version (1).

#include "GObject.h"

#include <cstdint>
#include <span>

class GFontGlyphSource : public GObject {
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GFontGlyphSource; }

    ~GFontGlyphSource() override;

    /// Widths of the codes first..last into `widths`, which has exactly
    /// last - first + 1 elements; non-zero on success.
    virtual std::int32_t widthsForRange(std::uint32_t fontHandle, std::uint16_t first, std::uint16_t last,
                                        std::span<std::int16_t> widths) = 0;
    /// The width of `code` in `width`; non-zero when the font answers it.
    virtual std::int32_t charWidth(std::uint32_t fontHandle, std::uint16_t code, std::int16_t& width) = 0;
    /// Platform queries at the font's cell height; the meaning of `a`, `b`
    /// and the result is the platform's.
    virtual std::int32_t queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t cellHeight, std::int32_t a,
                                            std::int32_t b) = 0;
    virtual std::int32_t queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t cellHeight, std::int32_t a,
                                            std::int32_t b) = 0;

    /// 866 and 751.
    int isKindOf(RWClassID id) const override;
    /// The GObject part + 4.
    std::uint32_t binaryStoreSize() const override;
    /// A version other than 1 refuses the rest of the restore.
    GSTORED_FORM

protected:
    GFontGlyphSource() noexcept = default;
    GFontGlyphSource(const GFontGlyphSource&) noexcept = default;
};
