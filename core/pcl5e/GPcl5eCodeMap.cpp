#include "GPcl5eCodeMap.h"

namespace {
// One bank per high byte of (code - 128).
constexpr std::size_t bankCount = 256;
} // namespace

GPcl5eCodeMap::GPcl5eCodeMap() noexcept : GCharCodeMap(bankCount)
{
    setNext(startCode);
}

std::uint16_t GPcl5eCodeMap::nextCode16()
{
    std::uint16_t n = static_cast<std::uint16_t>(next() + 1);
    const std::uint16_t returned = n;
    if (wideCodes_ && n == 128)
        n = 0x8000;
    setNext(n);
    return returned;
}

std::uint16_t GPcl5eCodeMap::mapCode(std::uint16_t code)
{
    if (code <= 127)
        return code;
    const unsigned i = code - 128u;
    std::uint16_t* entry = bankEntry(i >> 8, static_cast<std::uint8_t>(i & 0xFF));
    if (!entry)
        return exhaustedCode;
    if (*entry != 0)
        return *entry;
    std::int32_t n = next();
    std::int32_t fresh = wideCodes_ ? n + 0x7F00 : n - 128;
    if (!wideCodes_)
        while (fresh >= 256 && fresh < exhaustedCode && !printableBankByte(static_cast<std::uint8_t>(fresh))) {
            ++fresh;
            ++n;
        }
    // A code that would wrap, or land on the missing glyph's code, is not handed out.
    if (fresh < 128 || fresh >= exhaustedCode)
        return exhaustedCode;
    *entry = static_cast<std::uint16_t>(fresh);
    // After the last code the next one is 0, which no longer gives a code.
    setNext(static_cast<std::uint16_t>(n + 1));
    return static_cast<std::uint16_t>(fresh);
}
