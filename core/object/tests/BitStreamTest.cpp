// GBitStream packing (most significant bit first) and GSparseBitSet blocks.

#include "GBitStream.h"
#include "GSparseBitSet.h"
#include "RWSpanOStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converting each char to std::uint8_t turns a byte such as 0xA0 into 160 even where char is
// signed, so it compares equal to the expected literals.
Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Each case writes to a fresh stream without calling flush, so the expected bytes also pin down
// what the destructor puts out.
TEST(BitStream, Packing)
{
    struct Case {
        const char* name;
        std::function<void(GBitStream&)> write;
        Bytes expected;
    } cases[] = {
        {"bits 1, 0, 1 padded with zeros",
         [](GBitStream& b) {
             b.writeBit(1);
             b.writeBit(0);
             b.writeBit(5); // any nonzero flag is a 1
         },
         {0xA0}},
        {"nine bits: the ninth on top of the second byte",
         [](GBitStream& b) {
             for (int i = 0; i < 9; ++i)
                 b.writeBit(1);
         },
         {0xFF, 0x80}},
        {"a field, highest bit first", [](GBitStream& b) { b.writeBits(0xABCD, 16); }, {0xAB, 0xCD}},
        {"a field across bytes",
         [](GBitStream& b) {
             b.writeBits(0x1FF, 9);
             // Seven explicit zeros fill the second byte, giving the same 0xFF, 0x80 that padding
             // gives after nine single bits.
             b.writeBits(0, 7);
         },
         {0xFF, 0x80}},
        {"count 0 means 32", [](GBitStream& b) { b.writeBits(0x12345678, 0); }, {0x12, 0x34, 0x56, 0x78}},
        {"count taken modulo 32", [](GBitStream& b) { b.writeBits(1, 33); }, {0x80}},
        {"nothing written, nothing put", [](GBitStream&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream os;
        {
            // The inner scope ends the writer before os is read; a partly filled byte would
            // otherwise still be missing from the string.
            GBitStream b(os);
            c.write(b);
        }
        EXPECT_EQ(bytesOf(os.str()), c.expected);
    }
}

TEST(BitStream, FlushIsIdempotent)
{
    std::ostringstream os;
    {
        GBitStream b(os);
        b.writeBit(1);
        b.writeBit(0);
        b.writeBit(1);
        EXPECT_EQ(b.flush(), 1);
        // No bits are pending now, so this call succeeds without adding a byte.
        EXPECT_EQ(b.flush(), 1);
        // Writing goes on in a fresh byte.
        b.writeBit(1);
    }
    // The bits 1, 0, 1 were padded to 0xA0 by the first flush, and the later single 1 became 0x80
    // when the writer was destroyed.
    EXPECT_EQ(bytesOf(os.str()), (Bytes{0xA0, 0x80}));
}

TEST(BitStream, Reading)
{
    std::istringstream one(std::string("\xA5", 1));
    GBitStream b(one);
    std::uint32_t v = 0;
    EXPECT_EQ(b.readBits(v, 8), 1);
    EXPECT_EQ(v, 0xA5u);
    int bit = 7;
    EXPECT_EQ(b.readBit(bit), 0) << "a ninth bit from one byte";
    std::istringstream more(std::string("\x80", 1));
    EXPECT_EQ(b.readBit(bit), 0) << "stays failed";
    // Attaching an input clears the earlier failure and starts at the new stream's first bit.
    b.attachInput(more);
    EXPECT_EQ(b.readBit(bit), 1);
    EXPECT_EQ(bit, 1);

    std::istringstream two(std::string("\x12\x34", 2));
    GBitStream fields(two);
    EXPECT_EQ(fields.readBits(v, 4), 1);
    EXPECT_EQ(v, 0x1u);
    // This field straddles the bytes: the low half of 0x12 and the high half of 0x34 give 0x23.
    // Four bits remain, too few for the next read of eight.
    EXPECT_EQ(fields.readBits(v, 8), 1);
    EXPECT_EQ(v, 0x23u);
    EXPECT_EQ(fields.readBits(v, 8), 0) << "input ends part way";
}

TEST(BitStream, WriteFailureIsSticky)
{
    // Room for exactly one byte, so the second one forces the failure.
    char block[1];
    RWSpanOStream out(block, sizeof block);
    GBitStream b(out);
    EXPECT_EQ(b.writeBits(0xFF, 8), 1);
    EXPECT_EQ(b.writeBits(0xFF, 8), 0) << "the second byte does not fit";
    EXPECT_EQ(b.writeBit(1), 0);
    EXPECT_EQ(b.flush(), 0) << "a failed writer never reports success";
    EXPECT_EQ(static_cast<std::uint8_t>(block[0]), 0xFF);

    GBitStream none;
    int bit = 0;
    EXPECT_EQ(none.writeBit(1), 0);
    EXPECT_EQ(none.readBit(bit), 0);
    // With no stream attached and nothing pending, flush succeeds even though the write before it
    // was refused.
    EXPECT_EQ(none.flush(), 1);
    std::istringstream in("x");
    GBitStream reader(in);
    EXPECT_EQ(reader.writeBit(1), 0) << "no output stream";
}

// Collects the set numbers in the order forEachSet visits them. The callback's return value is
// kept small by the modulo, since 0xFFFFFFFF would not fit an int; `result` receives what
// forEachSet returns, expected to be the last callback's value, or 0 for an empty set.
std::vector<std::uint32_t> setBits(const GSparseBitSet& s, int* result = nullptr)
{
    std::vector<std::uint32_t> bits;
    int r = s.forEachSet(
        [](std::uint32_t n, void* data) {
            static_cast<std::vector<std::uint32_t>*>(data)->push_back(n);
            return static_cast<int>(n % 1000);
        },
        &bits);
    if (result)
        *result = r;
    return bits;
}

TEST(SparseBitSet, BlocksInAscendingOrder)
{
    GSparseBitSet s;
    int last = -1;
    EXPECT_TRUE(setBits(s, &last).empty());
    EXPECT_EQ(last, 0);

    EXPECT_EQ(s.setBit(300), 5); // byte (300 / 8) mod 16 of the block at 256
    EXPECT_EQ(s.blockCount(), 1u);
    EXPECT_EQ(s.setBit(5), 0); // a block at 0 goes in front
    EXPECT_EQ(s.blockCount(), 2u);
    EXPECT_EQ(setBits(s, &last), (std::vector<std::uint32_t>{5, 300}));
    EXPECT_EQ(last, 300);

    s.clearBit(300);
    EXPECT_EQ(s.testBit(300), 0);
    EXPECT_EQ(s.blockCount(), 2u) << "clearing a bit keeps its block";
    s.clearBit(100000); // no block: nothing happens

    // Block edges, a block between two others, and the largest number.
    for (std::uint32_t n : {127u, 128u, 0xFFFFFFFFu, 200u, 300u})
        s.setBit(n);
    // 5 and 127 share the first block, 128 and 200 the second, and 300 reuses the block that its
    // clearing left behind.
    EXPECT_EQ(s.blockCount(), 4u); // bases 0, 128, 256 and 0xFFFFFF80
    EXPECT_EQ(setBits(s), (std::vector<std::uint32_t>{5, 127, 128, 200, 300, 0xFFFFFFFFu}));
    EXPECT_EQ(s.testBit(0xFFFFFFFFu), 1);
    EXPECT_EQ(s.testBit(0xFFFFFFFEu), 0);
    EXPECT_EQ(s.testBit(129), 0);

    // Unlike clearBit, clear drops the blocks as well.
    s.clear();
    EXPECT_EQ(s.blockCount(), 0u);
    EXPECT_EQ(s.testBit(5), 0);
}

} // namespace
