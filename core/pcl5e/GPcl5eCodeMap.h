#pragma once
// The PCL 5e back-end's character-code map: the code under which each
// character of a job's text is downloaded into a soft font and sent.
// Codes up to 127 keep their value; every other code gets the next free
// code in the order first met. With wide codes the new codes start at
// 0x8004 (0x8000 after clear) so that their high byte names a bank of 256
// codes; without, they start at 132 (128 after clear).
//
// Without wide codes the codes go to 8-bit fonts, 256 codes each: a code
// from 256 up names font (code >> 8) and its byte there (code & 0xFF). Such
// codes skip the bytes a printer reads as control codes or a blank (below
// 0x21, and 0x7F), so each byte prints as the glyph downloaded under it.
//
// The map never wraps: once its codes are used up (0xFFFF carries the
// missing glyph and is never handed out), every further new character maps
// to 0xFFFF and is not recorded. The back-end restarts the map with clear.

#include "GCharCodeMap.h"

#include <cstdint>

class GPcl5eCodeMap : public GCharCodeMap {
public:
    /// The next code after construction: the base's first code plus 4.
    static constexpr std::uint16_t startCode = firstCode + 4;
    /// Where a new character goes once the map is used up.
    static constexpr std::uint16_t exhaustedCode = 0xFFFF;
    /// False for a byte a narrow code from 256 up never takes.
    static constexpr bool printableBankByte(std::uint8_t byte) noexcept { return byte >= 0x21 && byte != 0x7F; }

    /// Wide codes on, next code 260, no banks.
    GPcl5eCodeMap() noexcept;

    /// The code of `code` (see above).
    std::uint16_t mapCode(std::uint16_t code) override;
    /// Next code + 1; with wide codes a next code of 128 becomes 0x8000.
    /// Returns the incremented value (128 in that case).
    std::uint16_t nextCode16();
    /// Stores the flag; returns it.
    std::int32_t setWideCodes(std::int32_t flag) noexcept { return wideCodes_ = flag; }
    std::int32_t wideCodes() const noexcept { return wideCodes_; }

protected:
    void nextCode() override { (void)nextCode16(); }

private:
    std::int32_t wideCodes_ = 1;
};
