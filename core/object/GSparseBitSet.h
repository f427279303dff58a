#pragma once
// A set of unsigned 32-bit numbers kept as 128-bit blocks in a list in
// ascending order of base; the font code uses it to remember which glyph
// codes it has downloaded. A block is created when a bit is first set in
// its range and freed only by clear() and the destructor, so clearing a
// bit never frees memory. No two blocks have the same base.
//
// Bit n lives in the block whose base is n with its low 7 bits cleared, as
// bit (n mod 8) of byte ((n div 8) mod 16) of that block.

#include <cstdint>

class GSparseBitSet {
public:
    /// Called for each set bit with the bit number and the caller's data.
    using VisitFn = int (*)(std::uint32_t bit, void* userData);

    /// Empty.
    GSparseBitSet() noexcept = default;
    /// The set owns its blocks and is not copied.
    GSparseBitSet(const GSparseBitSet&) = delete;
    GSparseBitSet& operator=(const GSparseBitSet&) = delete;
    /// Frees every block.
    ~GSparseBitSet();

    /// Sets bit `n`, creating its block when needed; returns the index
    /// (0-15) of the byte within the block that holds the bit. Throws
    /// std::bad_alloc when a new block cannot be allocated (the set is
    /// unchanged then).
    int setBit(std::uint32_t n);
    /// Clears bit `n` when a block covers it; never frees a block.
    void clearBit(std::uint32_t n) noexcept;
    /// 1 when bit `n` is set, else 0.
    int testBit(std::uint32_t n) const noexcept;
    /// Frees every block; the set is empty.
    void clear() noexcept;
    /// Calls `fn` for every set bit in ascending order and returns the value
    /// of the last call, 0 when no bit is set.
    int forEachSet(VisitFn fn, void* userData) const;

    /// The number of blocks held (for tests and memory accounting).
    std::uint32_t blockCount() const noexcept;

private:
    struct Block {
        Block* next = nullptr;
        std::uint32_t base = 0;  ///< a multiple of 128
        std::uint8_t bits[16]{}; ///< bits base to base + 127
    };

    static constexpr std::uint32_t blockBase(std::uint32_t n) noexcept { return n & ~std::uint32_t{127}; }
    static constexpr int byteIndex(std::uint32_t n) noexcept { return static_cast<int>((n >> 3) & 15); }
    static constexpr std::uint8_t bitMask(std::uint32_t n) noexcept
    {
        return static_cast<std::uint8_t>(1u << (n & 7));
    }
    Block* findBlock(std::uint32_t n) const noexcept;

    Block* head_ = nullptr;
};
