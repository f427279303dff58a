#include "GCharCodeMap.h"

GCharCodeMap::GCharCodeMap() noexcept = default;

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
    if (!banks_)
        banks_ = std::make_unique<std::unique_ptr<Bank>[]>(bankCount);
    std::unique_ptr<Bank>& bank = banks_[high - 1];
    if (!bank)
        bank = std::make_unique<Bank>(Bank{});
    std::uint16_t& entry = (*bank)[code & 0xFF];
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
