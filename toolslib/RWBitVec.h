#pragma once
// A vector of bits of a given length. Bit i lives in byte i / 8 under the
// mask 1 << (i % 8), which is also the layout of data(), so a stored form
// can copy the bytes as they are.

#include "RWDefs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RWBitVec {
public:
    RWBitVec() = default;
    /// `n` bits, all set when `initialValue` is non-zero, else all clear.
    explicit RWBitVec(std::size_t n, RWBoolean initialValue = 0);

    /// Number of bits.
    std::size_t length() const noexcept { return n_; }
    /// Number of bytes behind data(): (length() + 7) / 8.
    std::size_t byteCount() const noexcept { return bytes_.size(); }
    /// Changes the length; bits added are clear, bits kept keep their value.
    void resize(std::size_t n);

    /// These throw RWBoundsErr when `i` >= length().
    void setBit(std::size_t i);
    void clearBit(std::size_t i);
    bool testBit(std::size_t i) const;
    bool operator[](std::size_t i) const { return testBit(i); }

    /// The bytes of the vector. Writing through the non-const form is allowed;
    /// bits of the last byte at or past length() are ignored by every
    /// operation and cleared by resize().
    const std::uint8_t* data() const noexcept { return bytes_.data(); }
    std::uint8_t* data() noexcept { return bytes_.data(); }

    /// Equal when the lengths and every bit below the length are equal.
    friend bool operator==(const RWBitVec& a, const RWBitVec& b) noexcept;

private:
    void checkIndex(std::size_t i) const;
    /// Mask of the bits of the last byte that lie below the length.
    std::uint8_t lastByteMask() const noexcept;

    std::vector<std::uint8_t> bytes_;
    std::size_t n_ = 0;
};
