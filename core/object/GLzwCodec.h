#pragma once
// Variable-width LZW over narrow streams, as the back-ends use it for
// bitmaps stored LZW-compressed. Codes are 9 to 15 bits wide, written and
// read most significant bit first through GBitStream:
//   0-255  the byte itself
//   256    end of stream
//   257    the code width grows by one bit from the next code on
//   258    the dictionary is reset; the next code is a byte again
//   259-   dictionary strings, in the order they were defined
// The encoder resets the dictionary before a code would pass 0x7FFF.
//
// expand treats its input as untrusted: a code beyond the dictionary, a
// first code after a reset that is no byte, a width past 15 bits, a
// dictionary that would pass 0x7FFF, and a string longer than the decode
// stack all fail the run with 0. It never reads or writes outside its
// tables. What a run put to `out` before it failed stays there; to bound
// the output of expand, give it a stream whose puts fail past the limit.
//
// One codec serves one run at a time and can be reused; it is neither
// copied nor assigned.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class GLzwCodec {
public:
    static constexpr std::uint32_t endCode = 256;
    static constexpr std::uint32_t widenCode = 257;
    static constexpr std::uint32_t resetCode = 258;
    static constexpr std::uint32_t firstStringCode = 259;
    /// The largest code a dictionary string can have.
    static constexpr std::uint32_t maxCode = 0x7FFF;
    static constexpr int minWidth = 9;
    static constexpr int maxWidth = 15;
    /// Slots of the encoder's hash table (a prime) and bytes of the decode stack.
    static constexpr std::uint32_t tableSize = 35023;

    /// Allocates the bank table and the decode stack (a codec whose
    /// allocation failed fails every run with 0).
    GLzwCodec();
    ~GLzwCodec();
    GLzwCodec(const GLzwCodec&) = delete;
    GLzwCodec& operator=(const GLzwCodec&) = delete;

    /// Codes every byte of `in` and the end code into `out`. Returns 1 when
    /// all of it was written and flushed, 0 when memory, the input stream or
    /// the output failed.
    [[nodiscard]] int compress(std::istream& in, std::ostream& out);
    /// Decodes `in` into `out`. Returns 1 when the end code was read, 0 when
    /// the input ended early, was invalid, or a put failed.
    [[nodiscard]] int expand(std::istream& in, std::ostream& out);

private:
    struct Entry {
        std::int32_t code;   ///< the string's code in the encoder's hash table; -1 empty
        std::uint32_t prefix; ///< code of the string without its last byte
        std::uint8_t suffix; ///< the string's last byte
    };
    static constexpr std::uint32_t bankSize = 256;
    static constexpr std::uint32_t bankCount = 137;

    bool allocateBanks();
    void freeBanks() noexcept;
    bool reset() noexcept;
    Entry& entry(std::uint32_t i) noexcept { return banks_[i / bankSize][i % bankSize]; }
    std::uint32_t lookup(std::uint32_t prefix, std::uint8_t c) noexcept;

    std::unique_ptr<Entry*[]> banks_;
    std::unique_ptr<char[]> stack_;
    std::uint32_t nextCode_ = firstStringCode;
    int width_ = minWidth;
    std::uint32_t largestCode_ = 511;
};
