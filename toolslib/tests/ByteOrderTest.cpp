// Byte order, the offset test and the narrowing: values at the edges of
// their ranges and reads and writes that reach past their bytes.

#include "RWByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

// Pins the byte-level helpers at their limits by comparing exact bytes and numbers on small
// buffers. A range that does not fit must be refused without the arithmetic wrapping: 8 + (max -
// 4) wraps to 3, which a plain comparison with 10 would accept. A refused read gives 0, a refused
// write changes nothing, and narrowing stops at the nearest limit of the target type.
TEST(ByteOrder, FitsNeverWraps)
{
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::uint64_t offset, length, size;
        bool fits;
    } cases[] = {
        {"ends exactly at the end", 6, 4, 10, true},
        {"one past the end", 7, 4, 10, false},
        {"empty range at the end", 10, 0, 10, true},
        {"offset past the end", 11, 0, 10, false},
        {"sum wraps around", 8, max - 4, 10, false},
        {"offset wraps around", max, 2, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rwbytes::fits(c.offset, c.length, c.size), c.fits) << c.name;
}

TEST(ByteOrder, ReadsAndWritesStayInsideTheirBytes)
{
    std::array<std::uint8_t, 6> b{};
    rwbytes::putBe32(b, 0, 0x01020304);
    rwbytes::putLe16(b, 4, 0xA0B0);
    EXPECT_EQ(b, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 0xB0, 0xA0}));
    EXPECT_EQ(rwbytes::be16(b, 1), 0x0203);
    // Bytes 2 to 5 are 03 04 B0 A0, so this read spans both values written above, lowest byte
    // first.
    EXPECT_EQ(rwbytes::le32(b, 2), 0xA0B00403u);
    EXPECT_EQ(rwbytes::be32(b, 3), 0u) << "a read past the end answers 0";
    // Adding the two bytes to this offset wraps to 1, so a check on the sum would let the read
    // through.
    EXPECT_EQ(rwbytes::le16(b, std::numeric_limits<std::size_t>::max()), 0u);
    rwbytes::putBe16(b, 5, 0xFFFF);
    EXPECT_EQ(b[5], 0xA0) << "a write past the end writes nothing";

    std::vector<std::uint8_t> out;
    // Only the low 16 bits are kept: 0x12345 goes out as 23 45.
    rwbytes::appendBe16(out, 0x12345);
    rwbytes::appendLe32(out, 0x0A0B0C0D);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x23, 0x45, 0x0D, 0x0C, 0x0B, 0x0A}));

    Be16 big{};
    Le32 little{};
    big.set(0x1234);
    little.set(0x01020304);
    EXPECT_EQ(big.bytes[0], 0x12);
    EXPECT_EQ(little.bytes[0], 0x04);
    EXPECT_EQ(big.get(), 0x1234);
    EXPECT_EQ(little.get(), 0x01020304u);
}

TEST(ByteOrder, NarrowingClampsInsteadOfWrapping)
{
    EXPECT_EQ(rwbytes::clampTo<std::uint16_t>(70000), 0xFFFF);
    EXPECT_EQ(rwbytes::clampTo<std::uint16_t>(-1), 0);
    EXPECT_EQ(rwbytes::clampTo<std::int32_t>(std::uint64_t{1} << 40), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rwbytes::clampTo<std::int16_t>(-40000), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(rwbytes::clampTo<std::uint32_t>(std::size_t{1234}), 1234u);
    EXPECT_TRUE(rwbytes::inRange<std::uint8_t>(255));
    EXPECT_FALSE(rwbytes::inRange<std::uint8_t>(256));
    // Converted first, -1 would become 4294967295 and seem to fit, so the sign must count before
    // the type changes.
    EXPECT_FALSE(rwbytes::inRange<std::uint32_t>(-1));
}

} // namespace
