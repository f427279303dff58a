#pragma once
// A set of numbered capability bits of a printer model. Code that knows
// what bit n means tests it; this class gives the bits no meaning.
//
// The bits live in a vector of a given length; a bit at or beyond the
// length reads as clear, and setting such a bit grows the vector. Bit
// numbers are unsigned 32-bit; a list of bits is an array of them with a
// 16-bit count. Bit numbers at or above maxLength are refused everywhere:
// they neither grow the vector nor wrap around.
//
// Stored form: the GObject part, u32 version (1), u32 length n in bits,
// then (n + 7) / 8 bytes, bit i in byte i / 8 under the mask 1 << (i % 8)
// (least significant bit first).

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWBitVec.h"

#include <cstdint>

class GCapabilities : public GObject {
    GOBJECT_DECLARE(GCapabilities)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The longest vector (in bits) this class builds or restores; any bit
    /// number at or above it is refused.
    static constexpr std::uint32_t maxLength = 1u << 16;

    /// Key 0, a fresh serial, length 0.
    GCapabilities();
    /// The given key, length 0.
    explicit GCapabilities(const std::uint32_t& key);
    /// The given key and `length` clear bits; a length above maxLength gives
    /// an empty vector.
    GCapabilities(const std::uint32_t& key, std::uint32_t length);
    /// As above, then setBit(bit).
    GCapabilities(const std::uint32_t& key, std::uint32_t length, std::uint32_t bit);
    /// As above, then setBits(bits, count).
    GCapabilities(const std::uint32_t& key, std::uint32_t length, const std::uint32_t* bits, std::uint16_t count);
    /// Copies key, serial and the bits.
    GCapabilities(const GCapabilities& other);
    /// The same; assignment to itself does nothing.
    GCapabilities& operator=(const GCapabilities& other);
    ~GCapabilities() override;

    /// Sets the bit, first growing the vector to bit + 1 bits when the bit
    /// lies at or beyond the length. Returns 1, or 0 for a bit at or above
    /// maxLength, which changes nothing.
    int setBit(std::uint32_t bit);
    /// Sets every listed bit, first growing the vector to cover the largest.
    /// Returns 1, or 0 when any listed bit is at or above maxLength: then no
    /// bit is set. A null list sets nothing and returns 1.
    int setBits(const std::uint32_t* bits, std::uint16_t count);
    /// Clears the bit when it lies inside the vector; otherwise nothing.
    void clearBit(std::uint32_t bit);
    /// Clears each listed bit that lies inside the vector.
    void clearBits(const std::uint32_t* bits, std::uint16_t count);

    /// 1 when the bit lies inside the vector and is set, else 0.
    int test(std::uint32_t bit) const noexcept;
    /// 0 when any listed bit lies outside the vector; otherwise 1 when every
    /// listed bit is set, else 0. An empty or null list gives 1.
    int testAll(const std::uint32_t* bits, std::uint16_t count) const noexcept;
    /// 1 when some listed bit lies inside the vector and is set; 0 otherwise
    /// and for an empty or null list.
    int testAny(const std::uint32_t* bits, std::uint16_t count) const noexcept;
    /// 1 when every listed bit lies inside the vector (also for an empty list).
    int allInRange(const std::uint32_t* bits, std::uint16_t count) const noexcept;
    /// The length in bits.
    std::uint32_t length() const noexcept;
    /// The number of set bits.
    std::uint32_t count() const noexcept;
    /// The bit vector itself.
    const RWBitVec& bits() const noexcept { return bits_; }

    /// The GObject part + 8 + (length + 7) / 8.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word. A stored length of 0 keeps the
    /// bits the object already has. A length above maxLength refuses the
    /// record (the bits stay; the reader skips the rest of the record); a
    /// length the input cannot hold fails the source. Otherwise the bits
    /// are replaced by the stored ones, and only once all of them were read.
    GSTORED_FORM

    /// 1 for the same object; otherwise 1 for the same class id, equal keys
    /// and equal bit vectors (same length, same bits).
    int equalTo(const GObject* other) const override;

private:
    void growTo(std::uint32_t length);

    RWBitVec bits_;
};
