/*
 * Packs bits into bytes for an output stream or unpacks them from an input stream; attaching one
 * side drops the other. Both directions share byte_ and mask_, the place of the next bit, which
 * walks from 0x80 down to 0x01 and starts over. A writer must end with flush or destruction to get
 * the last partial byte out, and must flush before a new attach, which resets that byte without
 * putting it.
 */
#include "GBitStream.h"

GBitStream::GBitStream(std::istream& in) noexcept
{
    attachInput(in);
}

GBitStream::GBitStream(std::ostream& out) noexcept
{
    attachOutput(out);
}

GBitStream::~GBitStream()
{
    (void)flush();
}

int GBitStream::attachInput(std::istream& in) noexcept
{
    in_ = &in;
    out_ = nullptr;
    mask_ = 0x80;
    byte_ = 0;
    ok_ = 1;
    return 1;
}

int GBitStream::attachOutput(std::ostream& out) noexcept
{
    in_ = nullptr;
    out_ = &out;
    mask_ = 0x80;
    byte_ = 0;
    ok_ = 1;
    return 1;
}

unsigned GBitStream::bitCount(int count) noexcept
{
    // The cast comes before the remainder so that a negative count also lands in 0 to 31: 40 gives
    // 8, -1 gives 31, and 64 gives 0, which becomes 32.
    unsigned n = static_cast<unsigned>(count) % 32;
    return n == 0 ? 32 : n;
}

int GBitStream::writeBit(int flag)
{
    if (!out_ || !ok_)
        return 0;
    if (flag)
        byte_ |= mask_;
    std::uint8_t old = mask_;
    mask_ = static_cast<std::uint8_t>(mask_ >> 1);
    // Only the mask 0x01 falls through: its bit completed the byte, which must now go out.
    if (old >= 2)
        return ok_;
    out_->put(static_cast<char>(byte_ & 0xFF));
    if (out_->fail())
        ok_ = 0;
    byte_ = 0;
    mask_ = 0x80;
    return ok_;
}

int GBitStream::writeBits(std::uint32_t value, int count)
{
    if (!out_ || !ok_)
        return 0;
    for (unsigned i = bitCount(count); i-- > 0 && ok_;)
        writeBit((value >> i) & 1);
    return ok_;
}

int GBitStream::readBit(int& bit)
{
    if (!in_ || !ok_)
        return 0;
    // A mask of 0x80 means the last byte is used up. Fetching only now lets the final bit of the
    // input still succeed; the end shows on the read after it.
    if (mask_ == 0x80) {
        std::istream::int_type c = in_->get();
        if (c == std::istream::traits_type::eof()) {
            ok_ = 0;
            return 0;
        }
        byte_ = static_cast<std::uint8_t>(c);
    }
    bit = (byte_ & mask_) ? 1 : 0;
    mask_ = static_cast<std::uint8_t>(mask_ >> 1);
    if (mask_ == 0)
        mask_ = 0x80;
    return ok_;
}

int GBitStream::readBits(std::uint32_t& value, int count)
{
    if (!in_ || !ok_)
        return 0;
    value = 0;
    for (unsigned i = bitCount(count); i > 0; --i) {
        int bit = 0;
        if (!readBit(bit))
            return 0;
        value = (value << 1) | static_cast<std::uint32_t>(bit);
    }
    return ok_;
}

int GBitStream::flush()
{
    if (!out_)
        return 1;
    if (!ok_)
        return 0;
    if (mask_ != 0x80) {
        out_->put(static_cast<char>(byte_ & 0xFF));
        // The byte is out (or lost): never put it again.
        byte_ = 0;
        mask_ = 0x80;
        if (out_->fail()) {
            ok_ = 0;
            return 0;
        }
    }
    out_->flush();
    if (out_->fail())
        ok_ = 0;
    return ok_;
}
