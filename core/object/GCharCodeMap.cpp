/*
 * Gives character codes new numbers through a two-level table whose banks are allocated on first
 * use. mapCode finds the entry by high and low byte, and a 0 entry takes next_, which nextCode
 * then moves on.
 */
#include "GCharCodeMap.h"

GCharCodeMap::GCharCodeMap() noexcept = default;

GCharCodeMap::GCharCodeMap(std::size_t bankCount) noexcept : bankCount_(bankCount < 256 ? bankCount : 256) {}

std::uint16_t* GCharCodeMap::bankEntry(std::size_t bank, std::uint8_t slot)
{
    if (bank >= bankCount_)
        return nullptr;
    if (!banks_)
        banks_ = std::make_unique<std::unique_ptr<Bank>[]>(bankCount_);
    std::unique_ptr<Bank>& b = banks_[bank];
    if (!b)
        b = std::make_unique<Bank>(Bank{});
    return &(*b)[slot];
}

GCharCodeMap::~GCharCodeMap()
{
    // Not the virtual clear: a subclass is already gone here.
    banks_.reset();
}

std::uint16_t GCharCodeMap::mapCode(std::uint16_t code)
{
    const unsigned high = code >> 8;
    if (high == 0x00 || high == 0x20 || high == 0xFF)
        return code;
    // High byte 0x00 never gets here, so banks start at high byte 1: code 0x4E2D uses bank 0x4D,
    // slot 0x2D.
    std::uint16_t* slot = bankEntry(high - 1, static_cast<std::uint8_t>(code & 0xFF));
    if (!slot)
        return code;
    std::uint16_t& entry = *slot;
    if (entry != 0)
        return entry;
    // Keep the received code apart: nextCode may clear the banks.
    const std::uint16_t received = next_;
    entry = received;
    nextCode();
    return received;
}

void GCharCodeMap::clear()
{
    banks_.reset();
    next_ = firstCode;
}
