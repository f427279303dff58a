/*
 * Hands out sub-font codes on demand: mapCode looks a code up in a bank chosen by its high byte,
 * allocated on first use, and takes the next free value on a miss.
 */
#include "GPostScriptCharCodeMap.h"

#include <new>

GPostScriptCharCodeMap::~GPostScriptCharCodeMap() = default;

std::uint16_t GPostScriptCharCodeMap::mapCode(std::uint16_t code)
{
    if (code < 256)
        return code;
    constexpr std::size_t bankCount = 255;
    if (!banks_) {
        banks_.reset(new (std::nothrow) std::unique_ptr<Bank>[bankCount]);
        if (!banks_)
            return exhausted;
    }
    std::unique_ptr<Bank>& bank = banks_[(code >> 8) - 1];
    if (bank && (*bank)[code & 0xFF] != 0)
        return (*bank)[code & 0xFF];
    // Skips codes 0x00 to 0x20 of a sub-font: 0x1FF steps to 0x200, then 0x221. Past 0xFFFF it
    // rests at 0x10021, so new codes stay exhausted until clear.
    if ((next_ & 0xFF) == 0)
        next_ += 0x21;
    if (next_ > 0xFFFF)
        return exhausted;
    if (!bank) {
        bank.reset(new (std::nothrow) Bank{});
        if (!bank)
            return exhausted;
    }
    const auto assigned = static_cast<std::uint16_t>(next_);
    (*bank)[code & 0xFF] = assigned;
    ++next_;
    return assigned;
}

void GPostScriptCharCodeMap::clear()
{
    GCharCodeMap::clear();
    banks_.reset();
    next_ = firstCode;
}

void GPostScriptCharCodeMap::nextCode()
{
    ++next_;
    if (switch_ && next_ == 128)
        next_ = 0x8000;
    setNext(static_cast<std::uint16_t>(next_));
}
