#pragma once
// The PCL 5e back-end's record of one font in printer memory. Besides the
// base's fields it holds the PCL font id of a font downloaded as one PCL
// font, and for the label path one PCL font id and a header-sent flag per
// bank of 256 codes (the bank is bits 8 to 15 of the code).
//
// Each record numbers the codes of its own download (codeMap()): fonts do
// not share a code space, so one font's characters never use up another's
// codes. A soft font of 8-bit codes carries codes from 256 up in further
// PCL fonts of the same face, one per bank (fontIdFor()).
//
// The base's 16-bit font id serves as the glyph capacity of the download:
// how many codes the PCL font can hold (capacity(), setCapacity()). -1,
// read unsigned, is 65,535.
//
// PCL font ids come from one counter of the process, shared by all records
// and back-ends: 1001 first, then upward, wrapping from 32,767 (the largest
// PCL font id) back to 1001. The counter is atomic. An id stays with its
// record or bank once given.

#include "GDownloadedFont.h"
#include "GPcl5eCodeMap.h"

#include <array>
#include <cstdint>

class GPcl5e;

class GPcl5eDownloadedFont : public GDownloadedFont {
public:
    /// The first id handed out and the last before wrapping.
    static constexpr std::int32_t firstPclFontId = 1001;
    static constexpr std::int32_t lastPclFontId = 32767;

    /// For `backEnd` (null allowed): ids 0, no bank sent.
    explicit GPcl5eDownloadedFont(GPcl5e* backEnd) noexcept;

    /// The sent flag of the code's bank becomes 1.
    virtual void markBankSent(std::uint16_t code);
    /// The single PCL font id, assigned from the shared counter when 0.
    virtual std::int32_t pclFontId();
    /// The PCL font id of the code's bank, assigned when 0.
    virtual std::int32_t bankFontId(std::uint16_t code);
    /// 1 once the header of the code's bank was sent.
    virtual std::int32_t isBankSent(std::uint16_t code) const;
    /// The PCL font holding sent code `code` of an 8-bit download: the
    /// single font for codes below 256, else the code's bank font.
    std::int32_t fontIdFor(std::uint16_t code);
    /// Nothing without memory. Otherwise, unless resident: deletes the
    /// single PCL font in the printer (its id becomes 0) and every bank
    /// font with an id (the bank keeps its id, its header counts as not
    /// sent); then releases the memory and clears memory, glyphs and
    /// marked codes. The code map stays: codes keep their meaning. removeFont
    /// is not called.
    void unload() override;

    /// The codes of this download's text.
    GPcl5eCodeMap& codeMap() noexcept { return codeMap_; }

    std::uint16_t capacity() const noexcept { return static_cast<std::uint16_t>(fontId()); }
    void setCapacity(std::uint16_t n) { setFontId(static_cast<std::int16_t>(n)); }
    /// The single id as it stands (0 when never asked for).
    std::int32_t currentPclFontId() const noexcept { return pclFontId_; }
    /// The back-end as given (null once the record was invalidated).
    GPcl5e* pcl5e() const noexcept;

    /// The next id of the shared counter.
    static std::int32_t nextPclFontId() noexcept;
    /// Sets the shared counter so that the next id is `next` (tests only).
    static void resetPclFontIds(std::int32_t next = firstPclFontId) noexcept;

private:
    struct Bank {
        std::int32_t id = 0;
        std::int32_t sent = 0;
    };
    GPcl5e* pcl5e_;
    std::int32_t pclFontId_ = 0;
    std::array<Bank, 256> banks_{};
    GPcl5eCodeMap codeMap_;
};
