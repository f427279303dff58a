/*
 * Packs bits into bytes, lowest bit first, with the length in bits kept beside them. The
 * single-bit methods call checkIndex before they touch a byte, while construction, resizing and
 * comparison share lastByteMask to keep bits past the length from counting.
 */
#include "RWBitVec.h"

#include "RWBoundsErr.h"

#include <algorithm>
#include <string>

RWBitVec::RWBitVec(std::size_t n, RWBoolean initialValue)
    : bytes_((n + 7) / 8, initialValue ? 0xFF : 0x00), n_(n)
{
    if (!bytes_.empty())
        bytes_.back() &= lastByteMask();
}

std::uint8_t RWBitVec::lastByteMask() const noexcept
{
    // With 10 bits, used is 2 and the mask is 0x03; a multiple of 8 fills the last byte, hence
    // 0xFF.
    unsigned used = static_cast<unsigned>(n_ % 8);
    return used == 0 ? 0xFF : static_cast<std::uint8_t>((1u << used) - 1u);
}

void RWBitVec::resize(std::size_t n)
{
    // Clear the unused tail first so that growing never exposes stale bits.
    if (!bytes_.empty())
        bytes_.back() &= lastByteMask();
    n_ = n;
    bytes_.resize((n + 7) / 8, 0);
    // The mask now follows the new length: shrinking from 16 to 10 bits keeps byte 1, whose upper
    // six bits must go.
    if (!bytes_.empty())
        bytes_.back() &= lastByteMask();
}

void RWBitVec::checkIndex(std::size_t i) const
{
    if (i >= n_)
        throw RWBoundsErr("RWBitVec: bit " + std::to_string(i) + " out of range " + std::to_string(n_));
}

void RWBitVec::setBit(std::size_t i)
{
    checkIndex(i);
    bytes_[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
}

void RWBitVec::clearBit(std::size_t i)
{
    checkIndex(i);
    bytes_[i / 8] &= static_cast<std::uint8_t>(~(1u << (i % 8)));
}

bool RWBitVec::testBit(std::size_t i) const
{
    checkIndex(i);
    return (bytes_[i / 8] >> (i % 8)) & 1u;
}

bool operator==(const RWBitVec& a, const RWBitVec& b) noexcept
{
    if (a.n_ != b.n_)
        return false;
    if (a.bytes_.empty())
        return true;
    std::size_t full = a.bytes_.size() - 1;
    if (!std::equal(a.bytes_.begin(), a.bytes_.begin() + static_cast<std::ptrdiff_t>(full), b.bytes_.begin()))
        return false;
    std::uint8_t m = a.lastByteMask();
    return (a.bytes_.back() & m) == (b.bytes_.back() & m);
}
