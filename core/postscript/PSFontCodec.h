#pragma once
// The byte-level pieces of font download that do not touch the back-end:
// the Type 1 encryption and charstring encoding, the conversion of a
// platform glyph outline into a charstring, and the TrueType readers the
// Type 42 download needs (loca, composite components, the division of glyf
// into strings; the character map and the table directory are the font
// layer's). Every reader
// checks each offset against its input and answers "nothing" on damage.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace psfont {

// ---- Type 1 -------------------------------------------------------------------------

/// Key of the eexec section and of the charstrings.
constexpr std::uint16_t eexecKey = 55665;
constexpr std::uint16_t charstringKey = 4330;
/// The four leading bytes of every eexec section and charstring.
constexpr std::uint8_t leadingBytes[4] = {0x47, 0x24, 0xB5, 0xCA};

/// The published Type 1 encryption, one running key.
class Type1Cipher {
public:
    explicit Type1Cipher(std::uint16_t key) noexcept : r_(key) {}
    std::uint8_t encrypt(std::uint8_t plain) noexcept
    {
        const auto cipher = static_cast<std::uint8_t>(plain ^ (r_ >> 8));
        r_ = static_cast<std::uint16_t>((cipher + r_) * 52845u + 22719u);
        return cipher;
    }

private:
    std::uint16_t r_;
};

/// `data` encrypted with `key` from its start.
std::vector<std::uint8_t> encryptType1(std::span<const std::uint8_t> data, std::uint16_t key);
/// Upper-case hexadecimal of `bytes`, in lines of `lineLength` characters
/// each ended by CR LF (0: one line without ending).
std::string hexLines(std::span<const std::uint8_t> bytes, std::size_t lineLength);

/// Appends the charstring encoding of `value`; the number of bytes (1, 2 or 5).
int encodeCharstringNumber(std::vector<std::uint8_t>& out, std::int32_t value);

/// Charstring command bytes.
enum Type1Op : std::uint8_t {
    vmoveto = 4,
    rlineto = 5,
    hlineto = 6,
    vlineto = 7,
    rrcurveto = 8,
    closepath = 9,
    endchar = 14,
    rmoveto = 21,
    hmoveto = 22,
};

/// The plain charstring (leading bytes included) of a platform glyph
/// outline: 2 bytes not read, left side bearing x, advance x, a value not
/// read, left side bearing y (signed 16-bit, big-endian), then polygon
/// records (u32 length, u32 type, 16.16 start point, curve records of u16
/// type, u16 point count and 16.16 points). False when the buffer is too
/// short for its header; damaged records end the outline there.
bool charstringFromOutline(std::span<const std::uint8_t> outline, std::vector<std::uint8_t>& out);

/// How glyfToCharstring places a glyph: x' = x * xScale + xOffset and
/// y' = y * yScale + yOffset (rounded), after turning the glyph by `angle`
/// (90 or -90 degrees, anything else leaves it upright).
struct GlyfPlacement {
    float xScale = 1.0f;
    float yScale = 1.0f;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t angle = 0;
};

/// The plain charstring (leading bytes included) of a simple glyph in
/// TrueType glyf layout: sbw 0 0 `advance` 0, each contour from an
/// on-curve point (the midpoint of its first two points when it has none)
/// with lines and quadratic segments made cubic as charstringFromOutline
/// makes them, closepath, endchar. False for a composite glyph or data
/// that ends early; an empty glyph gives the side bearing and width only.
bool glyfToCharstring(std::span<const std::uint8_t> glyph, const GlyfPlacement& placement,
                      std::int32_t advance, std::vector<std::uint8_t>& out);

// ---- TrueType for Type 42 ------------------------------------------------------------

/// numGlyphs + 1 offsets in bytes (16-bit entries doubled when `format` is
/// 0); false when loca is too short. Offsets past `glyfLength` are clamped.
bool readLoca(std::span<const std::uint8_t> loca, std::int16_t format, std::uint16_t numGlyphs,
              std::uint32_t glyfLength, std::vector<std::uint32_t>& out);

/// One string of glyf: bytes [start, end) of the table.
struct GlyfPiece {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t length() const noexcept { return end - start; }
};
/// Longest string the sfnts array holds (even, below the 65,535 limit).
constexpr std::uint32_t maxSfntsString = 65534;
/// glyf divided into pieces of whole glyphs whose even-padded length stays
/// within `limit`; a single larger glyph gets a piece of its own. At most
/// `maxPieces`; false when more would be needed.
bool glyfPieces(const std::vector<std::uint32_t>& loca, std::uint32_t limit, std::size_t maxPieces,
                std::vector<GlyfPiece>& out);

} // namespace psfont
