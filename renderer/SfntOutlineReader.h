#pragma once
// A stand-in of the platform glyph-outline call for the PostScript Type 1
// download: a TrueType reader over a font file in memory whose glyph
// "images" are native outlines in font units (SfntFont::outline). The
// glyph is asked for by its glyph index. A pool hands these readers out by
// font handle. Nothing here is part of the shipped core.

#include "SfntFont.h"
#include "SfntMemoryReader.h"

#include <cstdint>

namespace renderer {

class SfntOutlineReader : public SfntMemoryReader {
public:
    SfntOutlineReader(std::uint32_t id, ParsedFont font) : SfntMemoryReader(id, font), font_(std::move(font))
    {
    }
    /// The outline of glyph index `glyphOrCode`; no image for an unreadable glyph.
    std::int32_t renderGlyph(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyphOrCode,
                             std::uint16_t code, GDataBuffer*& image, std::int32_t value5,
                             std::int32_t value6, const GFontInfo& info) override;

private:
    ParsedFont font_;
};

/// Font handles name font files; every handle on one file shares one
/// outline reader.
class OutlineFontFilePool : public StandInFontFilePool {
protected:
    SfntMemoryReader* makeReader(std::uint32_t id, const ParsedFont& font) override;
};

} // namespace renderer
