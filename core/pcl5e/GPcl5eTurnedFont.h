#pragma once
// The glyphs of one font turned by one angle off the quarter turns, which
// PCL cannot turn a font by: each glyph is turned once, as an image, and
// kept for the job with the bitmap soft fonts (PCL font ids of records in
// the back-end's download list) that carry the turned images to the
// printer. Text under that turn then only places characters of those fonts,
// however many pages repeat it (a watermark on every page).
//
// A font is known by what it prints, not by its object: a font restored
// from a spooled page finds the glyphs its first page turned.

#include "GDataBuffer.h"
#include "GGlyphMetrics.h"
#include "GPcl5eDownloadedFontRef.h"
#include "RWCString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GFont;
class GScaledFont;

class GPcl5eTurnedFont {
public:
    /// What makes glyphs the same: the font's face, size, weight, style and
    /// scales as realized and requested, its font file, the encoding of the
    /// codes, the turn in whole degrees and the transform's scales.
    struct Key {
        RWCString face;
        std::int16_t height = 0;
        std::uint16_t weight = 0;
        std::int32_t italic = 0;
        std::int32_t characterSet = 0;
        float xScale = 1.0f, yScale = 1.0f;
        std::uint16_t requestedWeight = 0;
        std::int32_t requestedItalic = 0;
        std::uint32_t fontSource = 0;
        std::int32_t encoding = 0;
        std::int32_t angle = 0;
        float transformX = 1.0f, transformY = 1.0f;
        friend bool operator==(const Key&, const Key&) = default;
    };

    /// One turned glyph: its image in rows of whole bytes (leftmost pixel in
    /// the high bit), placed with its top left corner at (left, top) device
    /// dots from the pen position (y downward); blank when nothing inks.
    struct Glyph {
        std::int32_t left = 0, top = 0, width = 0, height = 0;
        std::vector<std::uint8_t> rows;
        /// Where the glyph is kept in the soft fonts: font slot / codesPerFont,
        /// code firstCode + slot % codesPerFont.
        std::uint32_t slot = 0;
        bool blank() const noexcept { return rows.empty(); }
    };

    /// Codes each soft font carries: 33..255, none a control code or the space.
    static constexpr std::uint32_t firstCode = 33;
    static constexpr std::uint32_t codesPerFont = 256 - firstCode;
    /// The most dots a turned glyph spans on either axis, the most a PCL
    /// bitmap character holds; a larger one (more than any rasterizer glyph
    /// turned) draws nothing.
    static constexpr std::int32_t maxExtent = 16384;

    explicit GPcl5eTurnedFont(Key key) : key_(std::move(key)) {}
    ~GPcl5eTurnedFont();
    GPcl5eTurnedFont(const GPcl5eTurnedFont&) = delete;
    GPcl5eTurnedFont& operator=(const GPcl5eTurnedFont&) = delete;

    /// The key of `font`'s glyphs for codes of `encoding` turned `angle`
    /// degrees under a transform scaled by (sx, sy).
    static Key keyOf(const GFont& font, std::int32_t encoding, std::int32_t angle, float sx, float sy);
    const Key& key() const noexcept { return key_; }

    /// The glyph of `code` (of the key's encoding), drawn through `font` and
    /// turned at the first asking.
    const Glyph& glyph(std::uint16_t code, const GScaledFont& font);
    /// The glyph drawn by `metrics` and `bits` (rows padded to 32 bits, the
    /// rasterizer's layout; `length` bytes) turned counter-clockwise by
    /// `degrees` on a page whose y grows downward, the pen at a whole dot:
    /// each dot takes the glyph pixel under its centre.
    static Glyph turn(const GGlyphMetrics& metrics, const std::uint8_t* bits, std::uint64_t length,
                      double degrees);

    /// One character of a run as placed on the device: its glyph, its pen
    /// position and, when the cursor can go there, the move that puts it
    /// there as a run writes it.
    struct Placed {
        const Glyph* glyph = nullptr;
        std::int32_t x = 0, y = 0;
        std::uint8_t moveLength = 0;
        char move[32] = {};
    };
    /// The run last laid out with these glyphs and what decided where its
    /// characters fell, so that a run repeated on every page (a watermark)
    /// is laid out once.
    struct PlacedRun {
        bool valid = false;
        std::vector<std::uint16_t> codes;
        /// Escapements, x and y a character; empty for the font's widths.
        std::vector<std::int16_t> escapements;
        std::int32_t startX = 0, startY = 0;
        double scaleX = 0, scaleY = 0;
        std::int32_t originX = 0, originY = 0;
        double top = 0;
        std::vector<Placed> characters;
    };
    PlacedRun& placedRun() noexcept { return placed_; }

    /// The soft font of slot group `index` (null when none was made yet or
    /// it was made for another list); the back-end keeps it here.
    GPcl5eDownloadedFontRef* record(std::uint32_t index) const;
    void setRecord(std::uint32_t index, std::unique_ptr<GPcl5eDownloadedFontRef> record);

private:
    Key key_;
    std::map<std::uint16_t, Glyph> glyphs_;
    std::uint32_t inked_ = 0;
    std::vector<std::unique_ptr<GPcl5eDownloadedFontRef>> records_;
    PlacedRun placed_;
};
