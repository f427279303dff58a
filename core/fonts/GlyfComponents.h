#pragma once
// The component records of a composite TrueType glyph, read from its `glyf`
// bytes. Every reader of composites (the font-file reader's walk, the three
// back-ends' downloads, the outline decoder of the stand-in platform) goes
// through here, so a damaged glyph gives the same components everywhere.
//
// The bytes are outside data. A record is taken only when all of it lies
// inside the glyph; a record cut short ends the walk as `cut`, keeping the
// records before it. A glyph with more records than maxComponents is cut
// there too. Transformations follow the flags in the order two-by-two,
// x-and-y scale, single scale: a record never carries two of them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace glyfcomponents {

/// Composites nested deeper than this are refused (or, in a download, not
/// followed further); one glyph, and one glyph's whole tree, holds at most
/// maxComponents records.
inline constexpr int maxDepth = 16;
inline constexpr std::uint32_t maxComponents = 4096;

/// One whole record: where it starts in the glyph, its bytes (flags, glyph
/// index, arguments and transformation), its flags and the component's
/// glyph index.
struct Record {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::uint16_t flags = 0;
    std::uint16_t glyph = 0;
};

/// True when numberOfContours is negative (at least two bytes given).
bool isComposite(std::span<const std::uint8_t> glyph) noexcept;

/// The records of a composite glyph in order; none for a simple or empty one.
struct Components {
    std::vector<Record> records;
    /// False when a record was cut short, the header (10 bytes) is, or the
    /// glyph holds more than maxComponents records.
    bool whole = true;
    /// The component glyph indexes, in the records' order.
    std::vector<std::uint16_t> glyphs() const;
};
Components readComponents(std::span<const std::uint8_t> glyph);

/// Clears the use-my-metrics flag (0x0200) of every whole record in place.
void clearUseMyMetrics(std::span<std::uint8_t> glyph) noexcept;

} // namespace glyfcomponents
