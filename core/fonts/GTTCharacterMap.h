#pragma once
// Character mapping of TrueType fonts: the choice of a `cmap` subtable for
// one of the system's encodings, the format 4 and format 2 lookups, and the
// vertical glyph forms of a `mort` table of one fixed layout or of the
// `GSUB` feature `vert`. Every function works on bytes of one table, never
// reads outside them, and answers "no glyph" (or the glyph unchanged) for
// data it cannot follow.

#include <cstdint>
#include <span>

/// The platform and the encoding ids an encoding prefers, best first.
struct GTTCmapPreference {
    std::uint16_t platformId = 3;
    std::uint16_t encodingIds[2] = {1, 0};
    std::uint8_t count = 1;
};

/// The subtable chosen for an encoding.
struct GTTCmapChoice {
    std::int32_t found = 0;   ///< 1 when a record of the platform was found
    std::uint16_t format = 0; ///< first word at the subtable's offset
    std::uint32_t offset = 0; ///< subtable offset from the start of `cmap`
    std::uint16_t platformId = 0;
    std::uint16_t encodingId = 0;
};

/// Encoding 3: (3; 0); 17: (3; 2, 1); 18, 19: (3; 3, 1); 20, 21: (3; 5, 1);
/// 22: (3; 6, 1); 23: (3; 4, 1); any other: (3; 1).
GTTCmapPreference cmapPreference(std::int32_t encoding) noexcept;

/// Scans the encoding records of `cmap` in file order: the first record of
/// the platform is taken, a later one only replaces it when its encoding id
/// ranks better; the scan stops at the best id. A record whose subtable
/// offset lies outside the table is passed over. Fills `choice` and returns
/// its found flag.
std::int32_t selectCmapSubtable(std::span<const std::uint8_t> cmap, std::int32_t encoding,
                                GTTCmapChoice& choice) noexcept;

/// The subtable a font download reads codes through: the first record of
/// (3, 1), else the first of (1, 0), whose offset leaves room for a
/// subtable header. Fills `choice` and returns its found flag.
std::int32_t selectDownloadCmapSubtable(std::span<const std::uint8_t> cmap, GTTCmapChoice& choice) noexcept;
/// The glyph of `code` in the chosen subtable of `cmap` (formats 0 and 4);
/// 0 for none, another format, or data the lookup cannot follow.
std::uint16_t cmapSubtableGlyph(std::span<const std::uint8_t> cmap, const GTTCmapChoice& choice,
                                std::uint16_t code) noexcept;

/// Format 4 lookup on the data after the 6-byte subtable header; 0 when the
/// code has no glyph or the data does not hold what the lookup needs.
std::uint16_t cmapFormat4Glyph(std::span<const std::uint8_t> data, std::uint16_t code) noexcept;
/// Format 2 lookup on the data after the 6-byte subtable header.
std::uint16_t cmapFormat2Glyph(std::span<const std::uint8_t> data, std::uint16_t code) noexcept;

/// The vertical substitute of `glyph` from a `mort` table of the one layout
/// the driver knows, or `glyph` itself.
std::uint16_t mortVerticalForm(std::span<const std::uint8_t> mort, std::uint16_t glyph) noexcept;
/// 1 when `mort` has that layout (and holds all its pairs).
std::int32_t mortMatchesLayout(std::span<const std::uint8_t> mort) noexcept;
/// The substitute of `glyph` under the first `vert` feature of `GSUB`
/// (single substitutions only), or `glyph` itself.
std::uint16_t gsubVerticalForm(std::span<const std::uint8_t> gsub, std::uint16_t glyph) noexcept;
