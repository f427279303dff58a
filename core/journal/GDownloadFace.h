#pragma once
// Asks a back-end to download a font face ahead of its use. The command
// owns its font (a handle; copies of the command get handles of their own
// on the same implementation). Before the command is kept (ownData) or
// stored, the font prepares the glyphs of codes 32 to 255 for the kind the
// back-end will download: bitmap glyphs (kind 1) for a font that can only
// download bitmaps, TrueType data (kind 2) otherwise.
//
// The face name (at most 128 characters) and the short and long values are
// for the back-ends only: they are neither stored nor compared.
//
// Stored form: the command part, u32 version (1), the font as a polymorphic
// record (the null record when there is none), i32 character set.

#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstddef>
#include <cstdint>

class GFont;

class GDownloadFace : public GCommand {
    GOBJECT_DECLARE(GDownloadFace)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Characters the face name keeps; its buffer holds one more for the NUL.
    static constexpr std::size_t faceNameLength = 128;

    /// Key 0, no state, no font, character set 0, empty name, values 0.
    GDownloadFace();
    /// Key 0; adopts `font` (null allowed).
    GDownloadFace(GFont* font, std::int32_t characterSet);
    /// The font is copied by its own copy (a new handle on the same
    /// implementation); character set, name and values are copied.
    GDownloadFace(const GDownloadFace& other);
    /// The same as the copy constructor, over the command part's assignment.
    GDownloadFace& operator=(const GDownloadFace& other);
    /// Deletes the font.
    ~GDownloadFace() override;

    /// The font, still owned by the command (null when none).
    GFont* font() const noexcept { return font_; }
    /// Deletes the held font (unless it is `font`), adopts `font` and
    /// returns it.
    GFont* setFont(GFont* font);
    std::int32_t characterSet() const noexcept { return characterSet_; }

    /// Copies the name and a NUL into `buffer`, which has room for
    /// faceNameLength + 1 characters. 1; 0 for a null buffer.
    std::int32_t faceName(char* buffer) const;
    /// Keeps the first faceNameLength characters of `text` (null: empty). 1.
    std::int32_t setFaceName(const char* text);
    std::int16_t shortValue() const noexcept { return shortValue_; }
    std::int32_t setShortValue(std::int16_t value) noexcept;
    std::int32_t longValue() const noexcept { return longValue_; }
    std::int32_t setLongValue(std::int32_t value) noexcept;

    /// The encoding table of the text commands (GCodeTable::codeKind and
    /// GCodeTable::isLeadByte).
    static std::int32_t codeKind(std::int32_t encoding) noexcept;
    static std::int32_t isLeadByte(std::int32_t encoding, std::uint8_t byte) noexcept;

    /// The command part's + 8 + the font's record (6 without a font).
    std::uint32_t binaryStoreSize() const override;
    /// Prepares the font's glyphs first (see ownData).
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// A version other than 1 stops after the version word and keeps the
    /// fields. Otherwise the stored font (or none) replaces the held one.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; else equal class ids, equal character sets
    /// and fonts that are the same object or both present and equal. Key
    /// and state take no part.
    int equalTo(const GObject* other) const override;
    /// The font prepares the glyphs of codes 32 to 255 with the command's
    /// character set: kind 1 when its download kinds are exactly 1, else
    /// kind 2. A font that cannot prepare them is kept as it is.
    void ownData() override;
    /// The result of the peripheral's visitDownloadFace.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    void prepareFont() const;
    template <typename Out> void saveParts(Out& out) const;
    template <typename In> void restoreParts(In& in);

    GFont* font_ = nullptr;
    std::int32_t characterSet_ = 0;
    std::int16_t shortValue_ = 0;
    char faceName_[faceNameLength + 1] = {};
    std::int32_t longValue_ = 0;
};
