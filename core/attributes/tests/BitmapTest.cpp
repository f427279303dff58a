// Bitmaps: row extraction over depth x mode x channel order, run-length
// decoding, colour reduction, hatch patterns and handle sharing.

#include "BitmapTestSupport.h"
#include "GBitmap.h"
#include "GBitmapSnapshot.h"
#include "GHatchPattern.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"

#include "GoldenBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace bitmaptest;

namespace {

// Builds small bitmaps from literal bytes and checks what the bitmap classes make of them against
// bytes worked out by hand. Most tests loop over a table: makeBitmap turns a Format and its bytes
// into a bitmap, extract reads a span of one row in one of the modes below, and the result must
// equal the expected bytes in content and length. Other tests look at the implementation behind
// the handle, since its address and reference count show when handles share and when a copy was
// made. The tests share only constants, so they can run in any order.
enum : std::int32_t { grey = 0, invertedGrey = 1, bgr = 2, rgb = 3, inverted = 4 };

// The span runs from column a up to but not including b, so a = 1, b = 3 reads columns 1 and 2.
// The fields are filled by position in the table, so a new field belongs at the end or every row
// shifts.
struct ExtractCase {
    const char* name;
    Format format;
    Bytes bits;
    std::int16_t a, b, row;
    std::int32_t mode;
    Bytes expected;
};

// 16-bit pixels 0x7FFF and 0x7C00; 5-6-5 pixels 0x0000, 0xFFFF, 0x07E0.
const Bytes px555 = {0xFF, 0x7F, 0x00, 0x7C};
// Pixels are stored low byte first, so the pair 0xE0, 0x07 is the pixel 0x07E0.
const Bytes px565 = {0x00, 0x00, 0xFF, 0xFF, 0xE0, 0x07};
const Format f16{.bitsPerPixel = 16, .width = 2};
// At 16 bits the channel order changes what mode 2 delivers: pixel 0x7C00 comes out as {0, 0, 248}
// with order 0 and as {248, 0, 0} with order 1.
const Format f16rgb{.bitsPerPixel = 16, .width = 2, .channelOrder = 1};
// The masks stand in the order red, green, blue. Green has six bits here, so its full value 63
// scales by 4 to 252, while the five-bit full value 31 scales by 8 to 248.
const Format f565{.bitsPerPixel = 16, .width = 3, .masksGiven = 1, .masks = {0xF800, 0x07E0, 0x001F}};
const Format f32{.bitsPerPixel = 32, .width = 1};
const Format f32rgb{.bitsPerPixel = 32, .width = 1, .channelOrder = 1};
// Edge masks: red covers the whole pixel, green has no bits and blue overlaps red. The stored
// pixel 0x800000FF is about half of the full 32-bit range, which gives red 127; the zero mask must
// give 0, and the low byte gives blue 255.
const Format f32wide{.bitsPerPixel = 32, .width = 1, .masksGiven = 1, .masks = {0xFFFFFFFF, 0, 0xFF}};
const Format f24{.bitsPerPixel = 24, .width = 1};
const Format f24rgb{.bitsPerPixel = 24, .width = 1, .channelOrder = 1};
const Format f1{.bitsPerPixel = 1, .width = 16};
// Three pixels need one byte in each plane, so a row is three bytes, one plane after the other.
// For 0xA0, 0x60, 0xC0 the first pixel has the bits 1, 0, 1, which is 4 + 1 = 5.
const Format f1planar{.bitsPerPixel = 1, .planes = 3, .width = 3};
const Format f4{.bitsPerPixel = 4, .width = 4};
const Format f8{.bitsPerPixel = 8, .width = 4};
const Format f8planar{.bitsPerPixel = 8, .planes = 3, .width = 2};

// Grey is 30 parts red, 59 green and 11 blue out of 100, rounded down: blue 10, green 20, red 30
// give (110 + 1180 + 900) / 100 = 21. With red first the same bytes give (300 + 1180 + 330) / 100
// = 18. At 16 bits the order decides the weight of the 0x7C00 component, 248 * 11 / 100 = 27 or
// 248 * 30 / 100 = 74, while 32-bit grey is 45 in both orders. For shifted spans, 0xB6, 0x5C moved
// left by three bits become 0xB2, 0xE0, with zeros filling the end.
const ExtractCase extractCases[] = {
    // 16 bits: 5-bit components scale to 0..248 in steps of 8.
    {"16-bit default masks, mode 2 gives blue green red",
     f16,
     px555,
     0,
     2,
     0,
     bgr,
     {248, 248, 248, 0, 0, 248}},
    {"16-bit default masks, mode 3 gives red green blue",
     f16,
     px555,
     0,
     2,
     0,
     rgb,
     {248, 248, 248, 248, 0, 0}},
    {"16-bit blue-first grey weighs red by 11", f16, px555, 0, 2, 0, grey, {248, 27}},
    {"16-bit red-first grey weighs red by 30", f16rgb, px555, 0, 2, 0, grey, {248, 74}},
    {"16-bit red-first mode 2 gives red green blue", f16rgb, px555, 0, 2, 0, bgr, {248, 248, 248, 248, 0, 0}},
    {"16-bit 5-6-5 masks given", f565, px565, 0, 3, 0, rgb, {0, 0, 0, 248, 252, 248, 0, 252, 0}},
    {"16-bit span from column 1", f565, px565, 1, 3, 0, bgr, {248, 252, 248, 0, 252, 0}},
    // 32 bits.
    {"32-bit default masks, mode 3", f32, {0x56, 0x34, 0x12, 0x00}, 0, 1, 0, rgb, {0x12, 0x34, 0x56}},
    {"32-bit default masks, mode 2", f32, {0x56, 0x34, 0x12, 0x00}, 0, 1, 0, bgr, {0x56, 0x34, 0x12}},
    {"32-bit grey in mode 4", f32, {0x56, 0x34, 0x12, 0x00}, 0, 1, 0, inverted, {45}},
    {"32-bit grey is red-weighted in either order",
     f32rgb,
     {0x56, 0x34, 0x12, 0x00},
     0,
     1,
     0,
     invertedGrey,
     {45}},
    {"32-bit mask of 32 bits and a zero mask",
     f32wide,
     {0xFF, 0x00, 0x00, 0x80},
     0,
     1,
     0,
     rgb,
     {127, 0, 255}},
    // 24 bits.
    {"24-bit blue-first grey", f24, {10, 20, 30}, 0, 1, 0, grey, {21}},
    {"24-bit blue-first mode 2 as stored", f24, {10, 20, 30}, 0, 1, 0, bgr, {10, 20, 30}},
    {"24-bit blue-first mode 3 reversed", f24, {10, 20, 30}, 0, 1, 0, rgb, {30, 20, 10}},
    {"24-bit red-first grey", f24rgb, {10, 20, 30}, 0, 1, 0, grey, {18}},
    {"24-bit red-first mode 2 reversed", f24rgb, {10, 20, 30}, 0, 1, 0, bgr, {30, 20, 10}},
    {"24-bit red-first mode 3 as stored", f24rgb, {10, 20, 30}, 0, 1, 0, rgb, {10, 20, 30}},
    // 1 and 4 bits: the span is shifted to start at the top of the first byte.
    {"1-bit from column 3, the last byte ends the row", f1, {0xB6, 0x5C}, 3, 16, 0, bgr, {0xB2, 0xE0}},
    {"1-bit from column 0", f1, {0xB6, 0x5C}, 0, 16, 0, grey, {0xB6, 0x5C}},
    {"1-bit three planes weigh 4, 2, 1; odd pixel padded with 7",
     f1planar,
     {0xA0, 0x60, 0xC0},
     0,
     3,
     0,
     bgr,
     {0x53, 0x67}},
    {"1-bit three planes swapped in mode 3", f1planar, {0xA0, 0x60, 0xC0}, 0, 3, 0, rgb, {0x56, 0x37}},
    {"4-bit from an odd column", f4, {0x12, 0x34}, 1, 4, 0, grey, {0x23, 0x40}},
    // 8 bits.
    {"8-bit span", f8, {1, 2, 3, 4}, 1, 3, 0, grey, {2, 3}},
    {"8-bit three planes interleave", f8planar, {1, 2, 3, 4, 5, 6}, 0, 2, 0, bgr, {1, 3, 5, 2, 4, 6}},
    {"8-bit three planes swapped in mode 3", f8planar, {1, 2, 3, 4, 5, 6}, 0, 2, 0, rgb, {5, 3, 1, 6, 4, 2}},
    // Planes 0, 1, 2 = {10, 200}, {20, 100}, {30, 0}: plane 0 is blue
    // unless the channel order is 1, as byte 0 of a 24-bit pixel.
    {"8-bit three planes blue-first grey", f8planar, {10, 200, 20, 100, 30, 0}, 0, 2, 0, grey, {21, 81}},
    {"8-bit three planes red-first grey in mode 4",
     {.bitsPerPixel = 8, .planes = 3, .width = 2, .channelOrder = 1},
     {10, 200, 20, 100, 30, 0},
     0,
     2,
     0,
     inverted,
     {18, 119}},
    {"8-bit three planes grey from column 1",
     f8planar,
     {10, 200, 20, 100, 30, 0},
     1,
     2,
     0,
     invertedGrey,
     {81}},
    // Row addressing.
    {"bottom-up row 0 reads the stored bottom row",
     {.width = 2, .height = 2, .bottomUp = 1},
     {1, 2, 3, 4},
     0,
     2,
     0,
     grey,
     {3, 4}},
    {"row alignment 0 counts as 1",
     {.width = 3, .height = 2, .rowAlignment = 0},
     {1, 2, 3, 4, 5, 6},
     0,
     3,
     1,
     grey,
     {4, 5, 6}},
    {"row alignment 4 pads each row",
     {.width = 3, .height = 2, .rowAlignment = 4},
     {1, 2, 3, 0, 4, 5, 6, 0},
     0,
     3,
     1,
     grey,
     {4, 5, 6}},
};

} // namespace

TEST(BitmapExtraction, GoldenTableOverDepthModeAndChannelOrder)
{
    for (const ExtractCase& c : extractCases) {
        SCOPED_TRACE(c.name);
        GBitmap bitmap = makeBitmap(c.format, c.bits);
        // A fatal check, because extracting from an empty handle would only add a misleading
        // second failure. It ends the whole test, so the cases after it don't run.
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_TRUE(drvtest::sameBytes(c.expected, extract(bitmap, c.a, c.b, c.row, c.mode)));
    }
}

// Delivery is all or nothing: a span of three columns in a row of two gives three zeros, not the
// two stored pixels and one zero, and a row whose last byte is missing comes out wholly zero.
TEST(BitmapExtraction, WhatTheBitsCannotDeliverComesOutAsZeros)
{
    struct Case {
        const char* name;
        Format format;
        Bytes bits;
        std::int16_t a, b, row;
        // Bytes the span would fill if it could be delivered. The count returned by extractRow
        // must still be this full length, so a caller can't tell a missing row by it.
        std::uint32_t length;
    };
    const Case cases[] = {
        {"row below the bitmap", {.width = 2, .height = 2}, {1, 2, 3, 4}, 0, 2, 2, 2},
        {"negative row", {.width = 2, .height = 2}, {1, 2, 3, 4}, 0, 2, -1, 2},
        {"span past the width", {.width = 2, .height = 2}, {1, 2, 3, 4}, 0, 3, 0, 3},
        {"span before column 0", {.width = 2, .height = 2}, {1, 2, 3, 4}, -1, 1, 0, 2},
        {"bits shorter than the rows", {.width = 2, .height = 2}, {1, 2, 3}, 0, 2, 1, 2},
        {"no bits", {.width = 2, .height = 2}, {}, 0, 2, 0, 2},
        {"a depth without a conversion", {.bitsPerPixel = 2, .width = 4}, {0xFF}, 0, 4, 0, 1},
        {"8 bits in two planes", {.planes = 2, .width = 1}, {1, 2}, 0, 1, 0, 2},
        {"bottom-up row above the top", {.width = 2, .height = 2, .bottomUp = 1}, {1, 2, 3, 4}, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBitmap bitmap = makeBitmap(c.format, c.bits);
        Bytes got = extract(bitmap, c.a, c.b, c.row, grey);
        // The parentheses select the constructor taking a count and a value; braces would mean a
        // list of two bytes.
        EXPECT_EQ(Bytes(c.length, 0), got);
    }
    // An empty span delivers nothing; an empty handle delivers nothing.
    GBitmap bitmap = makeBitmap({.width = 2}, {1, 2});
    // A value other than zero, so that even a single zero written for an empty span or an empty
    // handle would show in the last check.
    std::uint8_t byte = 0xAA;
    EXPECT_EQ(0u, bitmap.extractRow(&byte, 1, 1, 0, grey));
    EXPECT_EQ(0u, GBitmap().extractRow(&byte, 0, 1, 0, grey));
    EXPECT_EQ(0xAA, byte);
}

// Row bytes are the bits of one plane's row rounded up to whole bytes, and the stride rounds that
// up to the alignment: 13 one-bit pixels take 2 bytes and, aligned to 4, a stride of 4. Both count
// a single plane, so three planes of 5 bytes aligned to 2 have a stride of 6, not 18.
TEST(BitmapConstruction, DerivesRowBytesStrideMasksAndDeliveredDepth)
{
    struct Case {
        const char* name;
        Format format;
        std::uint32_t rowBytes, stride;
        // Bits per pixel as extraction delivers them, not as stored: three 1-bit planes are packed
        // into 4 bits, while 16-bit and 32-bit pixels come out as 24.
        std::uint8_t delivered;
        std::uint32_t masks[3];
    };
    const Case cases[] = {
        {"1 bit, 13 pixels, alignment 4", {.bitsPerPixel = 1, .width = 13, .rowAlignment = 4}, 2, 4, 1, {}},
        {"1 bit in three planes", {.bitsPerPixel = 1, .planes = 3, .width = 8}, 1, 1, 4, {}},
        {"8 bits in three planes", {.planes = 3, .width = 5, .rowAlignment = 2}, 5, 6, 24, {}},
        {"16 bits without masks", {.bitsPerPixel = 16, .width = 3}, 6, 6, 24, {0x7C00, 0x03E0, 0x001F}},
        {"32 bits without masks", {.bitsPerPixel = 32, .width = 1}, 4, 4, 24, {0xFF0000, 0x00FF00, 0x0000FF}},
        {"24 bits, alignment 0", {.bitsPerPixel = 24, .width = 3, .rowAlignment = 0}, 9, 9, 24, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No bits are passed, so the sizes, masks and depth must come from the description alone.
        GBitmap bitmap = makeBitmap(c.format, {});
        const GBitmapImp* imp = bitmap.imp();
        EXPECT_EQ(c.rowBytes, imp->rowBytes());
        EXPECT_EQ(c.stride, imp->stride());
        EXPECT_EQ(c.delivered, bitmap.bitsPerPixel());
        EXPECT_EQ(c.masks[0], bitmap.redMask());
        EXPECT_EQ(c.masks[1], bitmap.greenMask());
        EXPECT_EQ(c.masks[2], bitmap.blueMask());
    }
    GBitmap twelve = makeBitmap({.bitsPerPixel = 24, .width = 100}, {});
    // The size follows the delivered depth: ten pixels of three bytes. A reversed span must give
    // 0, as a negative width turned into an unsigned size would be huge.
    EXPECT_EQ(30u, twelve.rowBytesFor(10, 20));
    EXPECT_EQ(0u, twelve.rowBytesFor(20, 10));
}

// The data is read as pairs of count and value, with a count of 0 as an escape: 0 ends the row, 1
// ends the bitmap, 2 is a delta of columns then rows, and 3 or more is a literal of that many
// pixels, padded to an even number of bytes. So 0x00, 0x03, 1, 2, 3, 0x00 copies three pixels and
// skips the pad, and the next pair 0x01, 5 adds a fourth.
TEST(BitmapRunLength, DecodesIntoZeroFilledRowsAndStopsSafely)
{
    struct Case {
        const char* name;
        Format format;
        Bytes data;
        // The decoded buffer has one row more than the height, and that row must stay zero even
        // when a run or literal goes on past the bottom.
        Bytes rows; // stride * (height + 1) bytes
    };
    // Compression 2 holds 8-bit pixels and compression 1 holds 4-bit ones, where a run alternates
    // the two nibbles of its value and a literal counts nibbles, not bytes.
    const Format rle8{.width = 4, .height = 1, .compression = 2};
    const Format rle8x2{.width = 4, .height = 2, .compression = 2};
    const Case cases[] = {
        {"a run, end of row, end of bitmap",
         rle8x2,
         {0x03, 0x07, 0x00, 0x00, 0x00, 0x01},
         {7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"4-bit run alternates nibbles; 4-bit literal",
         {.bitsPerPixel = 4, .width = 4, .height = 2, .compression = 1},
         {0x04, 0x12, 0x00, 0x00, 0x00, 0x03, 0xAB, 0xC0, 0x00, 0x01},
         {0x12, 0x12, 0xAB, 0xC0, 0, 0}},
        {"4-bit odd literal skips its pad byte",
         {.bitsPerPixel = 4, .width = 8, .height = 1, .compression = 1},
         {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x01, 0x77},
         {0x12, 0x34, 0x57, 0, 0, 0, 0, 0}},
        {"odd 8-bit literal skips its pad byte",
         rle8,
         {0x00, 0x03, 1, 2, 3, 0x00, 0x01, 5},
         {1, 2, 3, 5, 0, 0, 0, 0}},
        {"delta moves down, then right",
         {.width = 4, .height = 3, .compression = 2},
         {0x00, 0x02, 0x01, 0x01, 0x02, 0x09},
         {0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"delta to the right wraps",
         rle8x2,
         {0x00, 0x02, 0x05, 0x00, 0x01, 0x09},
         {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}},
        {"a run wraps into the next row",
         {.width = 2, .height = 2, .compression = 2},
         {0x03, 0x05},
         {5, 5, 5, 0, 0, 0}},
        // Damaged data.
        {"truncated literal", rle8, {0x00, 0x05, 1, 2}, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"truncated 4-bit literal",
         {.bitsPerPixel = 4, .width = 8, .height = 1, .compression = 1},
         {0x00, 0x08, 0x12},
         {0x12, 0, 0, 0, 0, 0, 0, 0}},
        {"truncated delta", rle8, {0x01, 0x04, 0x00, 0x02, 0x01}, {4, 0, 0, 0, 0, 0, 0, 0}},
        {"delta below the bottom ends", rle8, {0x00, 0x02, 0xFF, 0xFF, 0x01, 0x07}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a run past the height ends", rle8, {0xFF, 0x07, 0xFF, 0x08}, {7, 7, 7, 7, 0, 0, 0, 0}},
        {"literal past the height ends", rle8, {0x00, 0x06, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 0, 0, 0, 0}},
        {"an odd last byte is ignored",
         {.width = 2, .height = 1, .compression = 2},
         {0x01, 0x03, 0x07},
         {3, 0, 0, 0}},
        {"no width, no rows", {.width = 0, .height = 2, .compression = 2}, {0x01, 0x03}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBitmap bitmap = makeBitmap(c.format, c.data);
        ASSERT_FALSE(bitmap.isNull());
        // Decoding happens during construction, so the bitmap then reports itself as uncompressed
        // and owns the decoded buffer in place of the data it was given.
        EXPECT_EQ(0, bitmap.compression());
        EXPECT_EQ(1, bitmap.imp()->ownsBits());
        ASSERT_EQ(c.rows.size(), bitmap.bitsSize());
        // With no width the stride is 0 and the buffer has no bytes, so bits() is not used to form
        // a range.
        if (!c.rows.empty()) {
            EXPECT_TRUE(drvtest::sameBytes(c.rows, Bytes(bitmap.bits(), bitmap.bits() + bitmap.bitsSize())));
        }
    }
}

// Colours enter the palette in the order they are met. Once 256 are taken, later ones become index
// 0 rather than the nearest entry, so pixels 256 to 299 all read 0.
TEST(BitmapColourReduction, ThreeHundredColoursKeepTheFirst256)
{
    Bytes bits;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Stored blue, green, red; every colour distinct.
        bits.push_back(7);
        // From 256 on the red byte repeats, and only this byte keeps the colours apart: pixel 0 is
        // (0, 0, 7) and pixel 256 is (0, 1, 7).
        bits.push_back(static_cast<std::uint8_t>(i >> 8));
        bits.push_back(static_cast<std::uint8_t>(i));
    }
    GBitmap source = makeBitmap({.bitsPerPixel = 24, .width = 300}, bits);
    GBitmap reduced = source.reduceColors();
    ASSERT_FALSE(reduced.isNull());
    EXPECT_EQ(8, reduced.bitsPerPixel());
    EXPECT_EQ(GRect(0, 0, 300, 1), reduced.bounds());
    // The source had channel order 0, yet the reduced bitmap reports 1, so the order is not
    // carried over.
    EXPECT_EQ(1, reduced.imp()->channelOrder());
    ASSERT_NE(nullptr, reduced.palette());
    ASSERT_EQ(256, reduced.palette()->entries());
    EXPECT_EQ(1, reduced.palette()->at(255)->equalTo(std::make_unique<GRGBColor>(255, 0, 7, 255).get()));
    ASSERT_EQ(300u, reduced.bitsSize());
    for (std::uint32_t i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i < 256 ? i : 0u, reduced.bits()[i]);
    }
}

TEST(BitmapColourReduction, TwoColoursBecomeOneBitWithTheFirstMetAsIndexZero)
{
    const Bytes a = {10, 20, 30}, b = {200, 100, 50};
    Bytes bits;
    // Ten letters make one row of the bitmap. B is met first and becomes index 0, so the first row
    // reads 0110 0011 10, which is 0x63, 0x80 with its six unused bits zero; the second row is ten
    // ones, 0xFF, 0xC0.
    for (char c : std::string("BAABBBAAAB") + "AAAAAAAAAA")
        bits.insert(bits.end(), (c == 'A' ? a : b).begin(), (c == 'A' ? a : b).end());
    GBitmap source = makeBitmap({.bitsPerPixel = 24, .width = 10, .height = 2, .channelOrder = 1}, bits);
    GBitmap mono = source.reduceColors();
    ASSERT_FALSE(mono.isNull());
    EXPECT_EQ(1, mono.bitsPerPixel());
    EXPECT_EQ(GRect(0, 0, 10, 2), mono.bounds());
    ASSERT_EQ(2, mono.palette()->entries());
    // The palette keeps the colours exactly. The source is stored red first, so the bytes 200,
    // 100, 50 are red, green, blue.
    EXPECT_EQ(1, mono.palette()->at(0)->equalTo(std::make_unique<GRGBColor>(200, 100, 50, 255).get()));
    EXPECT_EQ(1, mono.palette()->at(1)->equalTo(std::make_unique<GRGBColor>(10, 20, 30, 255).get()));
    EXPECT_TRUE(
        drvtest::sameBytes(Bytes{0x63, 0x80, 0xFF, 0xC0}, Bytes(mono.bits(), mono.bits() + mono.bitsSize())));
}

// A bitmap that needs no reduction comes back as another handle on the same implementation, so
// changing the bits of the result in place would change the source too.
TEST(BitmapColourReduction, SmallDepthsShareAndIndexedBitmapsKeepOrShrink)
{
    GBitmap four = makeBitmap({.bitsPerPixel = 4, .width = 2}, {0x12}, makePalette({0, 0xFFFFFF, 0xFF0000}));
    GBitmap same = four.reduceColors();
    EXPECT_EQ(four.imp(), same.imp());
    EXPECT_EQ(1, same.equalTo(&four));

    // 8-bit indices with a two-entry palette go to 1 bit; a larger palette stays.
    GBitmap two = makeBitmap({.width = 4}, {0, 1, 1, 0}, makePalette({0, 0xFFFFFF}));
    // The indices 0, 1, 1, 0 become the top four bits of one byte, 0110 0000 or 0x60.
    GBitmap mono = two.reduceColors();
    EXPECT_EQ(1, mono.bitsPerPixel());
    EXPECT_EQ(Bytes{0x60}, Bytes(mono.bits(), mono.bits() + mono.bitsSize()));
    // A third palette entry no longer fits in one bit, so the 8-bit bitmap is handed back as it
    // is.
    GBitmap three = makeBitmap({.width = 4}, {0, 1, 2, 0}, makePalette({0, 0xFFFFFF, 0xFF}));
    EXPECT_EQ(three.imp(), three.reduceColors().imp());
    EXPECT_TRUE(GBitmap().reduceColors().isNull());
}

// A pattern is an 8 by 8 bitmap of one bit per pixel whose palette holds the first colour at index
// 0 and the second at index 1, so a zero bit shows the first colour. In style 7 that colour fills
// rows 0 and 1 and, through 0x3F, columns 0 and 1 of the other rows.
TEST(HatchPattern, StylesGiveTheirPatternAndColours)
{
    GHatchPattern cross(7, GRGBColor(255, 0, 0, 255), GRGBColor(0, 0, 255, 255));
    ASSERT_FALSE(cross.isNull());
    // The class id is that of a plain bitmap, so code that switches on isA() can't tell a pattern
    // from one.
    EXPECT_EQ(GClassId::GBitmap, cross.isA());
    EXPECT_TRUE(drvtest::sameBytes(Bytes{0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},
                                   Bytes(cross.bits(), cross.bits() + cross.bitsSize())));
    EXPECT_EQ(GRect(0, 0, 8, 8), cross.bounds());
    EXPECT_EQ(1, cross.bitsPerPixel());
    ASSERT_EQ(2, cross.palette()->entries());
    EXPECT_EQ(1, cross.palette()->at(0)->equalTo(std::make_unique<GRGBColor>(255, 0, 0, 255).get()));

    // Style 0, black on white: rows 0 and 1 are black (index 0), the rest white.
    GHatchPattern band(0, GRGBColor(0, 0, 0, 255), GRGBColor(255, 255, 255, 255));
    EXPECT_EQ(Bytes{0x00}, extract(band, 0, 8, 1, rgb));
    EXPECT_EQ(Bytes{0xFF}, extract(band, 0, 8, 2, rgb));
    EXPECT_EQ(0, band.palette()->at(0)->rgb().red());

    // Style -1 has the same bits as style 7 above; only the colours set them apart.
    GHatchPattern negative(-1, GRGBColor(), GRGBColor());
    EXPECT_EQ(0, negative.imp()->equalTo(cross.imp())); // the palettes differ
    EXPECT_EQ(Bytes(cross.bits(), cross.bits() + 8), Bytes(negative.bits(), negative.bits() + 8));
    GHatchPattern diagonalCross(4, GRGBColor(), GRGBColor());
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Bytes{0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72}),
              Bytes(diagonalCross.bits(), diagonalCross.bits() + 8));
}

TEST(BitmapHandle, CopiesShareOneImplementationUntilTheLastLetsGo)
{
    GBitmap a = makeBitmap({.width = 2}, {1, 2});
    EXPECT_EQ(1u, a.imp()->references());
    {
        GBitmap b = a;
        GBitmap c;
        c = b;
        // Assigning a handle to itself must leave the count alone; dropping the old reference
        // before taking the new one could free an implementation still in use.
        const auto& alias = c;
        c = alias;
        EXPECT_EQ(a.imp(), c.imp());
        EXPECT_EQ(3u, a.imp()->references());
        // Releasing empties this handle only. The count falls from 3 to 2, and the end of the
        // block takes b's share as well.
        c.release();
        EXPECT_TRUE(c.isNull());
        EXPECT_EQ(2u, a.imp()->references());
    }
    EXPECT_EQ(1u, a.imp()->references());

    // Assigning a handle whose implementation this handle held last.
    GBitmap other = makeBitmap({.width = 1}, {9});
    // The handle was the last holder of its first implementation, so the assignment has to let
    // that one go and take a share in the other, whose count becomes 2.
    a = other;
    EXPECT_EQ(2u, other.imp()->references());
    EXPECT_EQ(Bytes{9}, extract(a, 0, 1, 0, grey));
}

TEST(BitmapHandle, EqualityComparesContentAndTheExpandedSizeCache)
{
    GBitmap a = makeBitmap({.width = 2, .height = 2}, {1, 2, 3, 4}, makePalette({1, 2}));
    GBitmap b = makeBitmap({.width = 2, .height = 2}, {1, 2, 3, 4}, makePalette({1, 2}));
    EXPECT_NE(a.imp(), b.imp());
    EXPECT_EQ(1, a.equalTo(&b));
    // Asking for the size fills a cache that equalTo compares too. The two bitmaps therefore
    // differ until the second has been asked as well, although their content never changed.
    EXPECT_EQ(4u, a.expandedSize());
    EXPECT_EQ(0, a.equalTo(&b));
    EXPECT_EQ(4u, b.expandedSize());
    EXPECT_EQ(1, a.equalTo(&b));

    GBitmap c = makeBitmap({.width = 2, .height = 2}, {1, 2, 3, 5}, makePalette({1, 2}));
    // Fills the cache here as well, so that the one differing byte is the only reason left for the
    // inequality. The palette case below does the same.
    EXPECT_EQ(4u, c.expandedSize());
    EXPECT_EQ(0, a.equalTo(&c));
    GBitmap d = makeBitmap({.width = 2, .height = 2}, {1, 2, 3, 4}, makePalette({1, 3}));
    EXPECT_EQ(4u, d.expandedSize());
    EXPECT_EQ(0, a.equalTo(&d));
    EXPECT_EQ(1, GBitmap().equalTo(std::make_unique<GBitmap>().get()));
    EXPECT_EQ(0, GBitmap().equalTo(&a));

    // Compression 7 is not decoded on construction, unlike 1 and 2, so the bitmap stays
    // compressed. Its expanded size of 6 is neither the three bytes given nor the two bytes of its
    // one row of 8-bit pixels.
    GBitmap packed = makeBitmap({.width = 2, .compression = 7}, {1, 2, 3});
    EXPECT_EQ(1, packed.isCompressed());
    EXPECT_EQ(6u, packed.expandedSize());
}

// A snapshot knows an image by its content, never by the handle or the
// address it was taken from, and not by the caches a reader fills.
TEST(BitmapSnapshot, RecognisesTheSameImageOnlyByItsContent)
{
    const Format two{.width = 2, .height = 2};
    GBitmap taken = makeBitmap(two, {1, 2, 3, 4}, makePalette({1, 2}));
    GBitmapSnapshot snapshot;
    EXPECT_FALSE(snapshot.matches(taken)); // nothing kept yet
    ASSERT_TRUE(snapshot.take(taken));
    struct Case {
        const char* name;
        GBitmap bitmap;
        bool same;
    };
    // Several cases keep the same four bytes and change only what surrounds them. Aligning a row
    // of two bytes to 2 adds no padding, yet the alignment alone makes it another image.
    const Case cases[] = {
        {"the handle it was taken from", taken, true},
        {"another bitmap of the same content", makeBitmap(two, {1, 2, 3, 4}, makePalette({1, 2})), true},
        {"other bits", makeBitmap(two, {1, 2, 3, 5}, makePalette({1, 2})), false},
        {"another palette", makeBitmap(two, {1, 2, 3, 4}, makePalette({1, 3})), false},
        {"no palette", makeBitmap(two, {1, 2, 3, 4}), false},
        {"other rows", makeBitmap({.width = 4, .height = 1}, {1, 2, 3, 4}, makePalette({1, 2})), false},
        {"rows aligned to 2", makeBitmap({.width = 2, .height = 2, .rowAlignment = 2}, {1, 2, 3, 4},
                                         makePalette({1, 2})),
         false},
        {"an empty handle", GBitmap(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapshot.matches(c.bitmap), c.same);
    }
    EXPECT_EQ(4u, taken.expandedSize()); // a cache filled since
    EXPECT_TRUE(snapshot.matches(taken));
    // Writes through the shared implementation, so the address stays the same and only the content
    // changes. The snapshot can notice this only if it holds its own copy of the bits.
    taken.imp()->bits()[0] ^= 0xFF; // changed in place, at the same address
    EXPECT_FALSE(snapshot.matches(taken));
    // Taken without a palette, an image with one is another image.
    ASSERT_TRUE(snapshot.take(makeBitmap(two, {1, 2, 3, 4})));
    // The bitmap the snapshot was taken from was a temporary and is already gone, so this match
    // rests on what the snapshot kept.
    EXPECT_TRUE(snapshot.matches(makeBitmap(two, {1, 2, 3, 4})));
    EXPECT_FALSE(snapshot.matches(makeBitmap(two, {1, 2, 3, 4}, makePalette({1, 2}))));

    // A failed take also drops the image held before, so a snapshot never goes on matching an
    // older image after its caller tried to replace it.
    EXPECT_FALSE(snapshot.take(GBitmap()));
    EXPECT_TRUE(snapshot.isEmpty());
    // One byte over the limit. The description says 1 by 1 pixel, so it is the size of the data
    // that counts, not the dimensions.
    const Bytes large(GBitmapSnapshot::largestKeptBitmap + 1, 0);
    EXPECT_FALSE(snapshot.take(makeBitmap({.width = 1, .height = 1}, large)));
    EXPECT_TRUE(snapshot.isEmpty());
}

TEST(BitmapHandle, EnsureOwnBitsCopiesTheCallersBitsOnce)
{
    Bytes callers = {1, 2, 3, 4};
    GBitmapDescription d = describe({.width = 4}, {});
    // The buffer belongs to the vector, so the bitmap must not free it. The flag has to be cleared
    // before the bitmap is built from the description.
    d.ownsBits = 0;
    d.bits = callers.data();
    d.byteSize = 4;
    GBitmap bitmap(d);
    std::uint8_t* own = bitmap.ensureOwnBits();
    ASSERT_NE(nullptr, own);
    EXPECT_NE(callers.data(), own);
    EXPECT_EQ(own, bitmap.bits());
    // Changing the caller's buffer afterwards must not reach the bitmap, which now reads its own
    // copy.
    callers[0] = 99;
    EXPECT_EQ(Bytes({1, 2, 3, 4}), extract(bitmap, 0, 4, 0, grey));
    // A null result here means that nothing had to be copied, not that there are no bits; a caller
    // who needs the address must ask bits().
    EXPECT_EQ(nullptr, bitmap.ensureOwnBits());

    // Bits absent with a size count as no bits at all.
    GBitmapDescription none = describe({.width = 4}, {});
    none.byteSize = 100;
    EXPECT_EQ(0u, GBitmap(none).bitsSize());
}

// Compares long shifted spans with a slow model that picks one bit at a time. The row is 37 bytes,
// or 296 bits, which makes 296 pixels at 1 bit and 74 at 4 bits.
TEST(BitmapExtraction, LongShiftedSpansMatchTheSourceBitForBit)
{
    // Output bit j is source bit (first bit + j), and 0 past the row's end.
    Bytes row(37);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(i * 73 + 19);
    // Bit 0 is the top bit of byte 0, the order in which pixels are packed.
    auto sourceBit = [&](std::uint32_t bit) {
        return bit < row.size() * 8 ? (row[bit / 8] >> (7 - bit % 8)) & 1 : 0;
    };
    struct Case {
        std::uint8_t bpp;
        std::int16_t a, b;
    };
    // The spans start off a byte boundary, so each output byte joins two source bytes. Some end at
    // the row's end, where zeros must be shifted in, and others stop before it.
    const Case cases[] = {{1, 3, 296}, {1, 7, 290}, {1, 1, 9}, {1, 13, 296}, {4, 1, 74}, {4, 5, 60}};
    for (const Case& c : cases) {
        // The depth is cast to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int(c.bpp) << " bits from " << c.a << " to " << c.b);
        GBitmap bitmap =
            makeBitmap({.bitsPerPixel = c.bpp, .width = static_cast<std::int16_t>(296 / c.bpp)}, row);
        Bytes got = extract(bitmap, c.a, c.b, 0, bgr);
        Bytes expected(got.size());
        // Covers the unused bits of the last byte too. Columns 7 to 290 are 283 bits in 36 bytes,
        // and the five bits left over must hold the next source pixels, not zeros, because the row
        // goes on.
        for (std::uint32_t j = 0; j < expected.size() * 8; ++j)
            expected[j / 8] =
                static_cast<std::uint8_t>(expected[j / 8] | sourceBit(c.a * c.bpp + j) << (7 - j % 8));
        EXPECT_TRUE(drvtest::sameBytes(expected, got));
    }
}
