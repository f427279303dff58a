#pragma once
// A stand-in of the platform glyph-outline call for the PostScript Type 1
// download: a TrueType reader over a font file in memory whose glyph
// "images" are native outlines in font units (header of side bearing and
// advance, then one polygon record per contour, made of polyline and
// quadratic spline records with 16.16 points). The glyph is asked for by
// its glyph index. A pool hands these readers out by font handle. Nothing
// here is part of the shipped core.

#include "SfntMemoryReader.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace renderer {

/// What a font file says of its em, faces and line spacing, in font units;
/// fields of an absent or short table stay 0. `ok` needs a head table with
/// a non-zero units per em.
struct SfntFacts {
    bool ok = false;
    std::uint16_t unitsPerEm = 0;
    std::uint16_t macStyle = 0;
    std::int16_t ascender = 0, descender = 0, lineGap = 0; ///< hhea
    std::uint16_t advanceWidthMax = 0;
    bool hasOs2 = false;
    std::int16_t averageWidth = 0;
    std::uint16_t weightClass = 0, selection = 0, firstChar = 0, lastChar = 0;
    std::uint16_t winAscent = 0, winDescent = 0;
};
SfntFacts sfntFacts(std::span<const std::uint8_t> font);
/// The glyph of the Unicode `code` through the font's (3, 1) or (1, 0)
/// character map; 0 for none.
std::uint16_t sfntGlyphOf(std::span<const std::uint8_t> font, std::uint16_t code);
/// The advance of `glyph` in font units from hhea and hmtx (glyphs past
/// the long metrics take the last one); false when unreadable.
bool sfntAdvance(std::span<const std::uint8_t> font, std::uint16_t glyph, std::uint16_t& advance);

/// The native outline of `glyph` of the sfnt file `font`; empty when the
/// glyph cannot be read.
std::vector<std::uint8_t> nativeOutline(const std::vector<std::uint8_t>& font, std::uint16_t glyph);

class SfntOutlineReader : public SfntMemoryReader {
public:
    SfntOutlineReader(std::uint32_t id, FontBytes bytes)
        : SfntMemoryReader(id, bytes), font_(std::move(bytes))
    {
    }
    /// The outline of glyph index `glyphOrCode`; no image for an unreadable glyph.
    std::int32_t renderGlyph(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyphOrCode,
                             std::uint16_t code, GDataBuffer*& image, std::int32_t value5,
                             std::int32_t value6, const GFontInfo& info) override;

private:
    FontBytes font_;
};

/// Font handles name font files; every handle on one file shares one
/// outline reader.
class OutlineFontFilePool : public StandInFontFilePool {
protected:
    SfntMemoryReader* makeReader(std::uint32_t id, const FontBytes& bytes) override;
};

} // namespace renderer
