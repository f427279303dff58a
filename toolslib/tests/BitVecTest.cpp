// RWBitVec: the byte layout that stored forms copy, resizing, and bounds.

#include "GoldenBytes.h"
#include "RWBitVec.h"
#include "RWBoundsErr.h"

#include <gtest/gtest.h>

#include <span>

using drvtest::Bytes;
using drvtest::sameBytes;

namespace {

// Copies the exposed storage, so tests compare whole bytes, including unused bits in the last one.
Bytes bytesOf(const RWBitVec& v)
{
    return Bytes(v.data(), v.data() + v.byteCount());
}

TEST(RWBitVecTest, BitIsAtMaskOneShiftedByIndexModEightInByteIndexDivEight)
{
    RWBitVec v(20);
    for (std::size_t i : {0u, 3u, 8u, 15u, 19u})
        v.setBit(i);
    EXPECT_EQ(v.length(), 20u);
    // Bits 0 and 3 give 0x01 + 0x08 = 0x09, bits 8 and 15 give 0x01 + 0x80 = 0x81, and bit 19 is
    // bit 3 of the third byte, 0x08.
    EXPECT_TRUE(sameBytes(Bytes{0x09, 0x81, 0x08}, bytesOf(v)));
    v.clearBit(15);
    EXPECT_TRUE(sameBytes(Bytes{0x09, 0x01, 0x08}, bytesOf(v)));
    EXPECT_TRUE(v.testBit(19));
    EXPECT_TRUE(v[3]);
    EXPECT_FALSE(v[4]);
}

TEST(RWBitVecTest, ConstructionAndResizeKeepTheTailClear)
{
    struct Case {
        const char* name;
        std::size_t length;
        int initial;
        Bytes expected;
    };
    // Eleven set bits fill one byte and the low three bits of the next, hence 0x07.
    const Case cases[] = {
        {"empty", 0, 1, {}},
        {"all set, partial byte", 11, 1, {0xFF, 0x07}},
        {"all set, whole bytes", 16, 1, {0xFF, 0xFF}},
        {"all clear", 9, 0, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWBitVec v(c.length, c.initial);
        EXPECT_EQ(v.byteCount(), c.expected.size());
        EXPECT_TRUE(sameBytes(c.expected, bytesOf(v)));
    }

    // Shrinking then growing must not bring back bits that were cut off.
    RWBitVec v(16, 1);
    v.resize(3);
    EXPECT_TRUE(sameBytes(Bytes{0x07}, bytesOf(v)));
    // Growing to 12 adds a second byte; bits 3 to 11 must read as clear although they were set
    // before the shrink.
    v.resize(12);
    EXPECT_TRUE(sameBytes(Bytes{0x07, 0x00}, bytesOf(v)));
    EXPECT_FALSE(v.testBit(11));
    v.resize(0);
    EXPECT_EQ(v.byteCount(), 0u);
}

TEST(RWBitVecTest, BadIndexThrowsBoundsError)
{
    RWBitVec v(10);
    // The index equal to the length is the first invalid one.
    EXPECT_THROW(v.setBit(10), RWBoundsErr);
    EXPECT_THROW(v.clearBit(10), RWBoundsErr);
    EXPECT_THROW((void)v.testBit(10), RWBoundsErr);
    EXPECT_THROW((void)v[1000], RWBoundsErr);
    EXPECT_THROW((void)RWBitVec()[0], RWBoundsErr);
}

TEST(RWBitVecTest, EqualityComparesLengthAndBitsBelowIt)
{
    RWBitVec a(10), b(10);
    a.setBit(9);
    EXPECT_NE(a, b);
    b.setBit(9);
    EXPECT_EQ(a, b);
    // Both vectors are all clear, so only the length tells them apart.
    EXPECT_NE(RWBitVec(8), RWBitVec(9));
    // Bits written through data() past the length do not count.
    b.data()[1] |= 0x80;
    // Mask 0x80 in byte 1 is bit 15, beyond the length of 10.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(b.testBit(8));
}

} // namespace
