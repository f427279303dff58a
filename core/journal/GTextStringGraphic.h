#pragma once
// One run of characters drawn with one font from one start point: the font,
// the character codes (a GTextString), the advance after each character (a
// GTextEscapements), the total advance of the run and the start point. The
// back-ends read it through font(), text() and escapements().
//
// The main constructor decides how the codes are kept (see codeKind): 8-bit
// codes as they are, 16-bit codes as bytes when all fit, multi-byte strings
// as 16-bit codes when they hold a lead-byte/trail-byte pair. It borrows
// the caller's codes and advances where it keeps them unchanged; ownData
// ends the borrowing, so call it before the command outlives the caller's
// arrays. The command owns its font, text and escapements.
//
// Stored form: the graphic-command part, u32 version (1), the font, the
// text and the escapements as records (null records when absent), u16
// advance, i16 x, i16 y of the start point. Saving first has the font
// prepare the glyphs of the text, so a stored journal carries the glyphs
// the run needs; a run whose glyphs ownData prepared with the font's
// present implementation does not ask again. Another version word stops
// the restore there.

#include "GArrayBuffer.h"
#include "GClassRegistration.h"
#include "GGraphic.h"
#include "GPoint.h"

#include <cstdint>

class GFont;
class GFontImp;
class GTextEscapements;
class GTextJustification;
class GTextString;

class GTextStringGraphic : public GGraphic {
    GOBJECT_DECLARE(GTextStringGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no font, text or escapements, advance 0, start (0, 0).
    GTextStringGraphic() noexcept;
    /// A run of `count` input elements at `codes` with encoding `encoding`
    /// (see codeKind: 8-bit codes, 16-bit codes, or bytes of a multi-byte
    /// string), drawn with `font` (adopted; null allowed) from `start`.
    /// `advances` (null allowed) holds one advance per input element; without
    /// it the font's widths are used. With a justification that has extra
    /// space, each character gets its next step (the break steps for the
    /// font's break character). `state` is a graphic bundle or null; key 0.
    /// The caller's codes and advances must live until ownData.
    GTextStringGraphic(GFont* font, std::int32_t encoding, const void* codes, const std::int16_t* advances,
                       std::uint16_t count, const GPoint& start, GTextJustification* justification,
                       GObject* state);
    /// A run of `count` 16-bit codes, each drawn at its own position; the
    /// start is the first position and the advances are the differences of
    /// consecutive positions (an axis without movement has no advances). The
    /// run owns `codes` (allocated with new[]) when `ownsCodes` is 1 and
    /// borrows them otherwise.
    GTextStringGraphic(GFont* font, std::uint16_t* codes, std::int32_t ownsCodes, std::int32_t encoding,
                       const GPoint* positions, std::uint16_t count, GObject* state);
    /// The same with the positions in a holder (at most its count are read).
    GTextStringGraphic(GFont* font, std::uint16_t* codes, std::int32_t ownsCodes, std::int32_t encoding,
                       const GArrayBuffer<GPoint>& positions, std::uint16_t count, GObject* state);
    /// The command base's copy (key 0, the state shared); copies of the
    /// font, text and escapements (each one's copy; absent stays absent).
    GTextStringGraphic(const GTextStringGraphic& other);
    GTextStringGraphic& operator=(const GTextStringGraphic& other);
    /// Deletes text, escapements and font.
    ~GTextStringGraphic() override;

    /// The owned objects (null when absent); no reference is taken.
    GFont* font() const noexcept { return font_; }
    GTextString* text() const noexcept { return text_; }
    GTextEscapements* escapements() const noexcept { return escapements_; }
    /// The total advance: the sum of the character advances after
    /// justification (16-bit); 0 for a run built from positions.
    std::uint16_t advance() const noexcept { return advance_; }
    /// The start point of the run (the text position).
    const GPoint& startPoint() const noexcept { return position_; }
    const GPoint& position() const noexcept { return position_; }
    /// Deletes the font held (unless it is `font`) and adopts `font`; returns it.
    GFont* setFont(GFont* font);

    /// 1 when a 16-bit code of the run lies in the user-defined (EUDC) area
    /// of its encoding; 0 for 8-bit runs and encodings without such an area.
    std::int32_t hasUserDefinedCharacters() const;
    /// 1 when a code of the run equals one of `list`: the count first, then
    /// the codes in ascending order. 0 for a null or empty list.
    std::int32_t containsAnyCode(const std::uint16_t* list) const;

    /// The code kinds of the encoding table (GCodeTable): 1 for 16-bit
    /// codes (encodings 1 and 16), 2 for multi-byte strings (17 to 23), 0 for
    /// 8-bit codes.
    static std::int32_t codeKind(std::int32_t encoding) noexcept;
    /// 1 when `byte` leads a two-byte character of multi-byte `encoding`.
    static std::int32_t isLeadByte(std::int32_t encoding, std::uint8_t byte) noexcept;

    /// Has the font prepare the glyphs of the text (glyph kind 1 for a font
    /// that downloads bitmaps, else 2), then makes the codes and the advances
    /// private.
    void ownData() override;

    /// The graphic part's + 4 + the three records + 6.
    std::uint32_t binaryStoreSize() const override;
    /// Restored font, text and escapements replace those held; a record of
    /// another class restores as absent.
    GSTORED_FORM
    /// 1 for the same object. Otherwise the same class, equal graphic
    /// parts, advances and start points, then font, text and escapements in
    /// turn: the same object or both absent, or both present and equal.
    int equalTo(const GObject* other) const override;
    /// visitTextStringGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// Font, text and escapements are stored inside this record.
    void clearEmbeddedSerials() override;

private:
    void buildFromPositions(std::uint16_t* codes, std::int32_t ownsCodes, std::int32_t encoding,
                            const GPoint* positions, std::uint16_t count);
    /// True when the font prepared the glyphs.
    bool prepareGlyphs() const;
    void dropFields() noexcept;

    GFont* font_ = nullptr;
    GTextString* text_ = nullptr;
    GTextEscapements* escapements_ = nullptr;
    std::uint16_t advance_ = 0;
    GPoint position_;
    // The font implementation ownData prepared the glyphs of the text (its
    // own codes by then) with; null when none did.
    const GFontImp* preparedWith_ = nullptr;
};
