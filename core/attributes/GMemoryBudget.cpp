/*
 * Tracks used bytes against a total, stopping at full or empty.
 */
#include "GMemoryBudget.h"

std::uint32_t GMemoryBudget::reserve(std::uint32_t bytes) noexcept
{
    // Testing the free amount first keeps the addition from wrapping past 32 bits.
    if (available() < bytes)
        used_ = total_;
    else
        used_ += bytes;
    return available();
}

std::uint32_t GMemoryBudget::release(std::uint32_t bytes) noexcept
{
    used_ = bytes > used_ ? 0 : used_ - bytes;
    return available();
}

std::uint32_t GMemoryBudget::reset(std::uint32_t total) noexcept
{
    used_ = 0;
    total_ = total;
    return total_;
}

std::uint32_t GMemoryBudget::clear() noexcept
{
    used_ = 0;
    return total_;
}
