#pragma once
// A run of 8-bit or 16-bit character codes in a stated encoding. A text
// command usually builds one over the recorder's own code buffer (borrowed)
// and takes a private copy when it keeps the run; copies, conversions and
// restored strings always own their codes.
//
// Encoding ids with a meaning here: 16 is Unicode; 2 is the code space of a
// back-end's downloaded font, whose codes a GCharCodeMap assigns; codes in
// encoding 1 or 2 cannot be converted to any other encoding.
//
// Stored form (after the GObject part):
//   u32 version (1), u16 length, i32 code size, i32 encoding,
//   then length bytes (code size 1) or length i16 values (code size 2).

#include "GArrayBuffer.h"
#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GCharCodeMap;

class GTextString : public GObject {
    GOBJECT_DECLARE(GTextString)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr std::int32_t unicodeEncoding = 16;
    static constexpr std::int32_t downloadedFontEncoding = 2;

    /// No codes, length 0, code size 0, encoding 0.
    GTextString() noexcept;
    /// Adopts `codes` (owning or borrowing; null allowed) as 8-bit codes.
    GTextString(GArrayBuffer<std::uint8_t>* codes, std::uint16_t length, std::int32_t encoding) noexcept;
    /// Adopts `codes` (owning or borrowing; null allowed) as 16-bit codes.
    GTextString(GArrayBuffer<std::uint16_t>* codes, std::uint16_t length, std::int32_t encoding) noexcept;
    /// The GObject part, length, code size and encoding, and codes of its
    /// own (length of them; a code size other than 1 or 2 gets none).
    GTextString(const GTextString& other);
    /// `source` converted to `target`; `map` (not owned, may be null)
    /// assigns the codes of encoding 2. Without a map 16-bit codes keep
    /// their value; without a platform converter converted codes are 0.
    GTextString(const GTextString& source, std::int32_t target, GCharCodeMap* map);
    GTextString& operator=(const GTextString&) = delete;
    ~GTextString() override;

    std::uint16_t length() const noexcept { return length_; }
    /// 1 for 8-bit codes, 2 for 16-bit codes (0 for an empty string).
    std::int32_t codeSize() const noexcept { return codeSize_; }
    std::int32_t encoding() const noexcept { return encoding_; }
    /// The first code's address; null when there are no codes.
    const void* data() const noexcept;
    /// The code at `i`; 0 past the codes or for a code size other than 1, 2.
    std::uint16_t codeAt(std::uint32_t i) const noexcept
    {
        // Inline: back-ends ask it for every character they send.
        if (codeSize_ == 1)
            return bytes_ ? bytes_->at(i) : 0;
        if (codeSize_ == 2)
            return words_ ? words_->at(i) : 0;
        return 0;
    }
    /// The holders (at most one is non-null).
    const GArrayBuffer<std::uint8_t>* bytes() const noexcept { return bytes_; }
    const GArrayBuffer<std::uint16_t>* words() const noexcept { return words_; }

    /// Copies borrowed codes into memory of the string's own (a text
    /// command calls it when it keeps its data). On an allocation failure
    /// the codes stay borrowed.
    virtual void makeCodesPrivate();

    /// The GObject part + 14 + length (code size 1) or 2 x length (code size 2).
    std::uint32_t binaryStoreSize() const override;
    /// A version other than 1 stops after the version word. The codes are
    /// checked against what the input still holds before they are read.
    GSTORED_FORM
    /// The same class, GObject parts, length, code size and encoding, and
    /// the same holder (or both absent) or equal elements.
    int equalTo(const GObject* other) const override;

private:
    void dropCodes() noexcept;

    GArrayBuffer<std::uint8_t>* bytes_ = nullptr;
    GArrayBuffer<std::uint16_t>* words_ = nullptr;
    std::uint16_t length_ = 0;
    std::int32_t codeSize_ = 0;
    std::int32_t encoding_ = 0;
};
