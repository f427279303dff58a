#pragma once
// Single bits and bit fields over a narrow stream, most significant bit
// first; the last partial byte of output is padded with 0 bits. The LZW
// codec writes and reads its codes through it.
//
// The streams are not owned and must outlive the bit stream. The first
// failure (a failed put, the end of the input) clears the ok flag, and
// every later operation returns 0 until the next attach.

#include <cstdint>
#include <istream>
#include <ostream>

class GBitStream {
public:
    /// No streams: every read and write returns 0; flush returns 1.
    GBitStream() noexcept = default;
    explicit GBitStream(std::istream& in) noexcept;
    explicit GBitStream(std::ostream& out) noexcept;
    /// Copies every field, including a partly written byte: only one of the
    /// two should go on writing, or both will put that byte.
    GBitStream(const GBitStream&) noexcept = default;
    GBitStream& operator=(const GBitStream&) noexcept = default;
    /// Flushes (see flush).
    virtual ~GBitStream();

    /// Reads from `in` from the next byte on; no output. Returns 1.
    int attachInput(std::istream& in) noexcept;
    /// Writes to `out` from a fresh byte on; no input. Returns 1.
    int attachOutput(std::ostream& out) noexcept;

    /// Each returns the ok flag after the operation: 0 when the stream it
    /// needs is missing, when ok was already 0, or when this operation
    /// failed.
    int writeBit(int flag);
    /// Writes the low `count` bits of `value`, highest first. `count` is
    /// taken modulo 32, 0 meaning 32. Stops at the first failure.
    int writeBits(std::uint32_t value, int count);
    /// Stores the next bit (0 or 1) in `bit`.
    int readBit(int& bit);
    /// Collects `count` bits (modulo 32, 0 meaning 32), highest first, into
    /// `value`. When the input ends part way the result is 0 and `value`
    /// holds only the bits read.
    int readBits(std::uint32_t& value, int count);

    /// Puts a partly filled byte, padded with 0 bits, and flushes the
    /// output. Idempotent: the byte is put once, so an explicit flush
    /// followed by the destructor writes nothing twice. Returns 1 on
    /// success or without an output stream, and 0 when the put or the
    /// flush fails or an earlier operation failed (ok 0).
    int flush();

private:
    static unsigned bitCount(int count) noexcept;

    std::istream* in_ = nullptr;
    std::ostream* out_ = nullptr;
    std::uint8_t mask_ = 0x80;
    std::uint32_t byte_ = 0;
    int ok_ = 1;
};
