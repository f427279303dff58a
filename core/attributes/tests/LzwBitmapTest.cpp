// The one rule that makes an LZW-packed bitmap plain, over whole and
// damaged packings: each damaged one gives a null handle, never a read or
// write outside the bits.
#include "GLzwBitmap.h"

#include "GBitStream.h"
#include "GLzwCodec.h"
#include "TestBitmaps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 5 x 3 picture at 8 bits per pixel: rows of 8 bytes when aligned to 4.
constexpr std::int16_t width = 5, height = 3;
// Each row's 5 pixel bytes round up to 8, so the three rows take 24 bytes.
constexpr std::uint32_t plainSize = 8 * height;

// Pixels run 1 to 5, 11 to 15 and 21 to 25. None is zero, so a row left blank can't pass for a
// coded one.
Bytes plainRows()
{
    Bytes rows(plainSize, 0);
    // The row step is 8 but x stops at 5, so bytes 5 to 7 of each row keep the zero fill as
    // padding.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            rows[y * 8 + x] = static_cast<std::uint8_t>(1 + x + 10 * y);
    return rows;
}

// Codes of the given widths, written as the codec reads them.
std::string codes(std::initializer_list<std::pair<std::uint32_t, int>> list)
{
    std::ostringstream out;
    {
        // The inner scope destroys the bit stream before the string is taken, so anything its
        // destructor still writes is included.
        GBitStream bits(out);
        for (auto [code, bitsWide] : list)
            bits.writeBits(code, bitsWide);
    }
    return out.str();
}

// The declared size is passed on apart from the stream, so a case can make the two disagree.
GBitmap packed(std::uint32_t declared, const std::string& stream, std::int16_t w = width,
               std::int16_t h = height)
{
    return drvtest::lzwPackedBitmap(declared, stream, GRect(0, 0, w, h), 8);
}

TEST(LzwBitmap, ExpandsWhatHoldsAndRefusesDamage)
{
    const Bytes rows = plainRows();
    const std::string whole = drvtest::lzwStream(rows);
    // 16 bytes are two full rows of 8, padding included.
    Bytes firstTwo(rows.begin(), rows.begin() + 16);
    Bytes twoRowsBlank = firstTwo;
    twoRowsBlank.resize(plainSize, 0);
    const std::string endOnly = codes({{GLzwCodec::endCode, 9}});
    // The size cases sit around 24: 16 with a matching stream holds, while 25 is refused even with
    // a whole stream. 0xFFFFFFF0 lies so near the 32-bit limit that adding 16 wraps to 0. In the
    // code width case each 257 is followed by a code one bit wider, so seven of them go from 9
    // bits to 16.
    struct Case {
        const char* what;
        GBitmap bitmap;
        Bytes expected; ///< empty: a null handle
    } cases[] = {
        {"whole", packed(plainSize, whole), rows},
        {"a smaller declared size leaves the last row blank", packed(16, drvtest::lzwStream(firstTwo)),
         twoRowsBlank},
        {"declared size 0", packed(0, endOnly), {}},
        {"declared beyond what the picture needs", packed(plainSize + 1, whole), {}},
        {"declared far beyond", packed(0xFFFFFFF0u, whole), {}},
        {"stream longer than declared", packed(plainSize - 1, whole), {}},
        {"stream shorter than declared", packed(plainSize, drvtest::lzwStream(firstTwo)), {}},
        {"stream cut before its end code", packed(plainSize, whole.substr(0, whole.size() / 2)), {}},
        {"no stream", packed(plainSize, ""), {}},
        {"code beyond the dictionary",
         packed(plainSize, codes({{'A', 9}, {400, 9}, {GLzwCodec::endCode, 9}})),
         {}},
        {"first code after a reset no byte",
         packed(plainSize, codes({{GLzwCodec::firstStringCode, 9}, {GLzwCodec::endCode, 9}})),
         {}},
        {"code width past 15 bits",
         packed(plainSize, codes({{'A', 9},
                                  {257, 9},
                                  {257, 10},
                                  {257, 11},
                                  {257, 12},
                                  {257, 13},
                                  {257, 14},
                                  {257, 15},
                                  {GLzwCodec::endCode, 16}})),
         {}},
        {"empty picture", packed(plainSize, whole, 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GBitmap plain = expandedLzwBitmap(c.bitmap);
        // An empty expectation stands for refusal, so a case can't ask for a valid bitmap without
        // bits.
        if (c.expected.empty()) {
            EXPECT_TRUE(plain.isNull());
            continue;
        }
        // This must stop the test, since the checks below read through the handle.
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(plain.isCompressed(), 0);
        EXPECT_EQ(plain.bounds(), c.bitmap.bounds());
        // The size is the full 24 bytes even where only 16 were declared. It is settled before the
        // bytes are compared.
        ASSERT_EQ(plain.bitsSize(), c.expected.size());
        EXPECT_EQ(Bytes(plain.bits(), plain.bits() + plain.bitsSize()), c.expected);
    }
}

} // namespace
