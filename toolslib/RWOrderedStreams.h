/*
 * Turns values into bytes through emit and back through take, both supplied by the base streams.
 * Integers and floats share the putUnsigned and getUnsigned path, doubles go through a 64-bit one,
 * and byte runs pass unchanged. A reader must ask for the same widths in the same sequence and
 * byte order as the writer used.
 */
#pragma once
// Shared body of the binary and endian-neutral streams: every value is its
// fixed-width image in one byte order.

#include "RWByteOrder.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <bit>

class RWOrderedOStream : public RWvostream {
protected:
    RWOrderedOStream(std::ostream& os, RWStreamFormat format, rwdetail::ByteOrder order)
        : RWvostream(os, format), order_(order)
    {
    }
    void putUnsigned(std::uint32_t v, unsigned width) override
    {
        // The buffer limits width to 4 bytes.
        unsigned char b[4];
        rwdetail::encode(v, width, order_, b);
        emit(reinterpret_cast<const char*>(b), width);
    }
    // The cast keeps the two's complement bits: -2 becomes 0xFFFFFFFE, whose low 16 bits are
    // 0xFFFE.
    void putSigned(std::int32_t v, unsigned width) override { putUnsigned(static_cast<std::uint32_t>(v), width); }
    void putFloat(float v) override { putUnsigned(std::bit_cast<std::uint32_t>(v), 4); }
    void putDouble(double v) override
    {
        unsigned char b[8];
        rwdetail::encode64(std::bit_cast<std::uint64_t>(v), order_, b);
        emit(reinterpret_cast<const char*>(b), 8);
    }
    void putBytes(const std::uint8_t* p, std::size_t n) override
    {
        emit(reinterpret_cast<const char*>(p), n);
    }

private:
    rwdetail::ByteOrder order_;
};

class RWOrderedIStream : public RWvistream {
protected:
    RWOrderedIStream(std::istream& is, RWStreamFormat format, rwdetail::ByteOrder order)
        : RWvistream(is, format), order_(order)
    {
    }
    // Affects later numeric reads; getBytes ignores the order.
    void setOrder(rwdetail::ByteOrder order) noexcept { order_ = order; }
    std::uint32_t getUnsigned(unsigned width) override
    {
        unsigned char b[4];
        take(reinterpret_cast<char*>(b), width);
        return rwdetail::decode(b, width, order_);
    }
    // A two-byte 0xFFFE arrives as 65534, so the sign must be extended from width to give -2.
    std::int32_t getSigned(unsigned width) override { return rwdetail::signExtend(getUnsigned(width), width); }
    float getFloat() override { return std::bit_cast<float>(getUnsigned(4)); }
    double getDouble() override
    {
        unsigned char b[8];
        take(reinterpret_cast<char*>(b), 8);
        return std::bit_cast<double>(rwdetail::decode64(b, order_));
    }
    void getBytes(std::uint8_t* p, std::size_t n) override { take(reinterpret_cast<char*>(p), n); }

private:
    rwdetail::ByteOrder order_;
};
