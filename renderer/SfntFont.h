#pragma once
// A TrueType file in memory as the stand-in platform reads it: its table
// directory is read and checked once, when the font is made, and every
// later question (facts, a code's glyph, an advance, an outline) reads the
// tables through that directory. The job tool parses each font file once
// and hands the parsed font to the pool, its readers and the glyph sources,
// so no question asked per character reads the directory again. Nothing
// here is part of the shipped core.

#include "GTTCharacterMap.h"
#include "SfntDirectory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace renderer {

/// The bytes of one font file, shared by the readers and the pool.
using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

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

class SfntFont;
/// A parsed font, shared by everything that reads the one file.
using ParsedFont = std::shared_ptr<const SfntFont>;

class SfntFont {
public:
    /// Reads and checks the directory of `file` (null allowed). A damaged
    /// directory leaves the font without tables: every question then
    /// answers as for a font that lacks what it asks for.
    explicit SfntFont(FontBytes file);
    /// The same, shared.
    static ParsedFont parse(FontBytes file);
    /// A font over a copy of `bytes` (tests and fuzzing).
    static ParsedFont copyOf(std::span<const std::uint8_t> bytes);

    /// The file (null when none was given).
    const FontBytes& file() const noexcept { return file_; }
    std::span<const std::uint8_t> bytes() const noexcept;
    const sfntdirectory::Directory& directory() const noexcept { return directory_; }
    /// The bytes of table `tag` (sfntsubset::tagOf order); empty when the
    /// font has none.
    std::span<const std::uint8_t> table(std::uint32_t tag) const noexcept;
    std::span<const std::uint8_t> table(const char* tag) const noexcept;

    const SfntFacts& facts() const noexcept { return facts_; }
    /// The glyph of the Unicode `code` through the font's (3, 1) or (1, 0)
    /// character map; 0 for none.
    std::uint16_t glyphOf(std::uint16_t code) const noexcept;
    /// The advance of `glyph` in font units from hhea and hmtx (glyphs past
    /// the long metrics take the last one); false when unreadable.
    bool advance(std::uint16_t glyph, std::uint16_t& units) const noexcept;
    /// The native outline of `glyph` (header of side bearing and advance,
    /// then one polygon record per contour, made of polyline and quadratic
    /// spline records with 16.16 points); empty when the glyph cannot be read.
    std::vector<std::uint8_t> outline(std::uint16_t glyph) const;

private:
    FontBytes file_;
    sfntdirectory::Directory directory_;
    SfntFacts facts_;
    // Read once with the directory: the tables every character asks for.
    std::span<const std::uint8_t> cmap_;
    std::span<const std::uint8_t> hmtx_;
    GTTCmapChoice cmapChoice_;
    std::uint16_t longMetrics_ = 0;
    // Text asks for the same few codes again and again: the glyphs of the
    // first 256, looked up once with the directory.
    std::array<std::uint16_t, 256> lowGlyphs_{};
};

} // namespace renderer
