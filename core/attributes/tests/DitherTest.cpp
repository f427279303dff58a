// Dither matrices (lookups, search) and the dither stage against bits
// worked out by hand.

#include "BitmapTestSupport.h"
#include "GDitherMatrix.h"
#include "GDitherStage.h"
#include "GPaletteTable.h"
#include "RasterTestUtil.h"
#include "RowSourceStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using rastertest::Bytes;
using rastertest::readOne;

namespace {

// A row source that also reports a palette (owned by the test).
class PaletteRowSource : public RowSourceStage {
public:
    // The palette goes into a unique_ptr, so it must come from new and have no other owner.
    PaletteRowSource(GRect bounds, std::uint8_t bpp, std::uint32_t maxRowBytes, GPaletteTable* palette)
        : RowSourceStage(bounds, bpp, maxRowBytes), palette_(palette)
    {
    }
    // Lends the palette out; the pointer is good only while this source lives.
    GPaletteTable* palette() const override { return palette_.get(); }

private:
    std::unique_ptr<GPaletteTable> palette_;
};

// Thresholds are given row by row, w * h of them. Callers pass temporary lists and use the matrix
// afterwards, so it has to keep its own copy of the bytes.
GDitherMatrix matrixOf(std::uint8_t w, std::uint8_t h, const Bytes& thresholds)
{
    return GDitherMatrix(w, h, thresholds.data(), 300, 0);
}

} // namespace

TEST(DitherMatrix, LookupsStayInsideTheMatrix)
{
    const Bytes t = {10, 20, 30, 40, 50, 60, 70, 80};
    GDitherMatrix m = matrixOf(4, 2, t);
    // The row comes first, then the column. Row 2 and column 4 lie just outside this matrix of two
    // rows and four columns, and both give 0 rather than a neighbouring value.
    EXPECT_EQ(0, m.valueAt(2, 0));
    EXPECT_EQ(0, m.valueAt(0, 4));
    EXPECT_EQ(80, m.valueAt(1, 3));
    EXPECT_EQ(20, m.valueAt(0, 1));

    std::uint8_t row[4];
    // The last two arguments shift the column and the row: a column shift of 1 starts at 20 and
    // brings 10 round to the end, while a row shift of 1 gives the second row.
    m.rotatedRow(row, 0, 1, 0);
    EXPECT_EQ((Bytes{20, 30, 40, 10}), Bytes(row, row + 4));
    m.rotatedRow(row, 0, 0, 1);
    EXPECT_EQ((Bytes{50, 60, 70, 80}), Bytes(row, row + 4));

    // Starts at column 2 of row 1. nextValue then wraps within that row, so 80 is followed by 50
    // and not by the first row.
    m.startRow(2, 1);
    Bytes cycle;
    for (int i = 0; i < 6; ++i)
        cycle.push_back(m.nextValue());
    EXPECT_EQ((Bytes{70, 80, 50, 60, 70, 80}), cycle);

    std::uint8_t all[8] = {};
    EXPECT_EQ(8u, m.copyTo(all, 4, 2));
    EXPECT_EQ(t, Bytes(all, all + 8));
    // A request for 200 by 200 must be cut to the matrix size, or the copy would run past the
    // eight bytes of the buffer.
    EXPECT_EQ(8u, m.copyTo(all, 200, 200)); // never more than the matrix holds

    GDitherMatrix empty;
    EXPECT_EQ(0, empty.valueAt(0, 0));
    // With no columns there is nothing to wrap around, and the walk still has to answer 0.
    empty.startRow(0, 0);
    EXPECT_EQ(0, empty.nextValue());
}

TEST(DitherMatrix, FindTakesTheFirstMatchAfterThePositionWithZeroAsAny)
{
    const Bytes t = {1};
    // The list shares ownership through counted pointers, so the raw pointers kept for comparison
    // stay valid while it lives.
    RWTValOrderedVector<GCountedPtr> list;
    auto* exact = new GDitherMatrix(1, 1, t.data(), 300, 300, 1, 2, 3, 1);
    auto* any = new GDitherMatrix(1, 1, t.data(), 300, 300, 0, 0, 0, 2);
    auto* fine = new GDitherMatrix(1, 1, t.data(), 600, 1200, 0, 0, 0, 3);
    list.append(GCountedPtr(exact));
    list.append(GCountedPtr(any));
    list.append(GCountedPtr(fine));

    struct Case {
        const char* name;
        std::uint16_t x, y;
        std::uint8_t s1, s2;
        std::int16_t s3;
        // Index of the entry to continue after, which lets a caller step through several matches.
        // Position 0 passes over the exact match and finds the next one, and position 2, the last
        // index, leaves nothing to search.
        std::size_t position;
        GDitherMatrix* expected;
    };
    // A selection fits when the two values are equal or either is 0. Request 0, 2, 0 therefore
    // takes the matrix with 1, 2, 3, while 9, 9, 9 passes it by and takes the one with zeros. List
    // order decides between several fits, not how exact they are.
    const Case cases[] = {
        {"all selections equal", 300, 300, 1, 2, 3, beforeFirstMatrix, exact},
        {"a requested 0 accepts the matrix", 300, 300, 0, 2, 0, beforeFirstMatrix, exact},
        {"a matrix with 0 matches every request", 300, 300, 9, 9, 9, beforeFirstMatrix, any},
        {"search starts after the position", 300, 300, 1, 2, 3, 0, any},
        {"both resolutions must be equal", 600, 1200, 7, 7, 7, beforeFirstMatrix, fine},
        {"x and y are not interchangeable", 1200, 600, 0, 0, 0, beforeFirstMatrix, nullptr},
        {"nothing after the last", 300, 300, 0, 0, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, findDitherMatrix(c.x, c.y, c.s1, c.s2, c.s3, list, c.position));
    }
}

TEST(DitherMatrix, EqualityComparesEveryFieldThenTheKey)
{
    const Bytes t = {1, 2, 3, 4};
    GDitherMatrix a(2, 2, t.data(), 300, 600, 1, 2, 3, 7);
    GDitherMatrix b = a;
    EXPECT_EQ(1, a.equalTo(&b));
    // The download flag alone is enough to break equality.
    b.setDownloadFlag(1);
    EXPECT_EQ(0, a.equalTo(&b));
    const Bytes other = {1, 2, 3, 5};
    // The temporary matrix lives to the end of the full expression, so the raw pointer is valid
    // for the whole comparison.
    EXPECT_EQ(0, a.equalTo(std::make_unique<GDitherMatrix>(2, 2, other.data(), 300, 600, 1, 2, 3, 7).get()));
    EXPECT_EQ(0, a.equalTo(std::make_unique<GDitherMatrix>(2, 2, t.data(), 300, 600, 1, 2, 4, 7).get()));
    EXPECT_EQ(0, a.equalTo(std::make_unique<GDitherMatrix>(2, 2, t.data(), 300, 600, 1, 2, 3, 8).get()));
}

TEST(DitherStage, ThresholdsAgainstTheRowOfTheMatrixForEachImageRow)
{
    // Matrix row r holds 16r, 16r + 8, 16r + 4. Left 4 gives x phase 1;
    // top -3 with 8 rows starts at matrix row 5.
    Bytes t;
    for (int r = 0; r < 8; ++r)
        t.insert(t.end(), {static_cast<std::uint8_t>(16 * r), static_cast<std::uint8_t>(16 * r + 8),
                           static_cast<std::uint8_t>(16 * r + 4)});
    GDitherMatrix m = matrixOf(3, 8, t);
    RowSourceStage source(GRect(4, -3, 12, 5), 8, 8);
    const Bytes pixels = {70, 90, 85, 84, 100, 0, 255, 88};
    source.add(pixels);
    source.add(pixels, 2); // stands twice: matrix rows 6 and 7
    // The image starts above zero, and in C++ -3 % 8 is -3, so the remainder has to be brought up
    // to 5 before it can select a matrix row.
    GDitherStage stage(GRect(4, -3, 12, 5), &m);
    stage.setSource(&source);
    ASSERT_EQ(1, stage.begin());
    EXPECT_EQ(1u, stage.maxRowBytes());
    EXPECT_EQ(1, stage.bitsPerPixel());
    EXPECT_EQ(GRect(4, -3, 12, 5), stage.bounds());
    ASSERT_EQ(2, stage.palette()->entries());
    // Entry 0 is black and entry 1 white, so a set bit in the output means white.
    EXPECT_EQ(0, stage.palette()->at(0)->rgb().red());
    EXPECT_EQ(255, stage.palette()->at(1)->rgb().red());

    // Row 0 against 88 84 80 | 88 84 80 | 88 84: 0110 1011.
    // Row 1 against 104 100 96 ...: 0000 1010. Row 2 against 120 116 112 ...: 0000 0010.
    const struct {
        // A bit is set when the pixel is at least the threshold, and the first pixel takes the
        // high bit. In row 1 the fifth pixel is 100 against 100 and sets its bit.
        std::int16_t row;
        std::uint8_t bits;
    } expected[] = {{0, 0x6B}, {1, 0x0A}, {2, 0x02}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        rastertest::Delivered d = readOne(stage);
        EXPECT_EQ(e.row, d.rowNumber);
        EXPECT_EQ(Bytes{e.bits}, d.bytes);
        // The source row that stands twice comes out as two rows of one, because the two meet
        // different thresholds and give 0x0A and 0x02.
        EXPECT_EQ(1, d.repeat);
    }
    EXPECT_TRUE(readOne(stage).bytes.empty());
}

TEST(DitherStage, WhiteGivesOnesAndBlackGivesOnesOnlyWhereTheThresholdIsZero)
{
    GDitherMatrix m = matrixOf(4, 1, {0, 1, 128, 255});
    RowSourceStage source(GRect(0, 0, 8, 2), 8, 8);
    source.add(Bytes(8, 255));
    source.add(Bytes(8, 0));
    GDitherStage stage(GRect(0, 0, 8, 2), &m);
    stage.setSource(&source);
    ASSERT_EQ(1, stage.begin());
    EXPECT_EQ(Bytes{0xFF}, readOne(stage).bytes);
    // Black reaches only the threshold 0, which stands in column 0 and returns at pixel 4: 1000
    // 1000.
    EXPECT_EQ(Bytes{0x88}, readOne(stage).bytes);
}

TEST(DitherStage, PalettePixelsAreLookedUpInPlace)
{
    GDitherMatrix m = matrixOf(1, 1, {128});
    struct Case {
        const char* name;
        std::uint8_t bpp;
        std::int16_t width;
        // Handed over to the source built in the loop, which deletes it, so a case can be run only
        // once.
        GPaletteTable* palette;
        Bytes row;
        Bytes expected;
    };
    // Pixels become greys before the single threshold of 128 applies. In 0x0F, 0x87 the high
    // nibble comes first, giving indices 0, 15, 8 and 7 and the bits 0110. Red, green and blue
    // weigh 76, 150 and 28, so only green sets its bit: 010, or 0x40. Unused low bits of a last
    // byte are 0.
    const Case cases[] = {
        {"1 bit, black then white", 1, 8, bitmaptest::makePalette({0x000000, 0xFFFFFF}), {0xA5}, {0xA5}},
        {"1 bit, white then black", 1, 8, bitmaptest::makePalette({0xFFFFFF, 0x000000}), {0xA5}, {0x5A}},
        {"1 bit, partial last byte", 1, 3, bitmaptest::makePalette({0x000000, 0xFFFFFF}), {0xA0}, {0xA0}},
        {"4 bits, sixteen greys: 0 255 136 119",
         4,
         4,
         bitmaptest::makePalette({0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666,
                                  0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD,
                                  0xEEEEEE, 0xFFFFFF}),
         {0x0F, 0x87},
         {0x60}},
        {"8 bits, palette greys by weight",
         8,
         3,
         bitmaptest::makePalette({0xFF0000, 0x00FF00, 0x0000FF}),
         {0, 1, 2},
         {0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteRowSource source(GRect(0, 0, c.width, 1), c.bpp, static_cast<std::uint32_t>(c.row.size()),
                                c.palette);
        source.add(c.row);
        GDitherStage stage(GRect(0, 0, c.width, 1), &m);
        stage.setSource(&source);
        ASSERT_EQ(1, stage.begin());
        EXPECT_EQ(c.expected, readOne(stage).bytes);
    }
}

TEST(DitherStage, MatricesWiderThan64Work)
{
    Bytes t(200, 0);
    // The other thresholds are 0 and let the value 200 through, so only column 150 can clear a
    // bit. Pixels from 200 on start again at column 0.
    t[150] = 255;
    GDitherMatrix m = matrixOf(200, 1, t);
    RowSourceStage source(GRect(0, 0, 256, 1), 8, 256);
    source.add(Bytes(256, 200));
    GDitherStage stage(GRect(0, 0, 256, 1), &m);
    stage.setSource(&source);
    ASSERT_EQ(1, stage.begin());
    Bytes expected(32, 0xFF);
    // 150 = 18 * 8 + 6, so the pixel is in byte 18 under mask 0x02, and 0xFF without it is 0xFD.
    expected[18] = 0xFD; // pixel 150
    EXPECT_EQ(expected, readOne(stage).bytes);
}

TEST(DitherStage, BeginFailsWhereItCannotDither)
{
    GDitherMatrix good = matrixOf(1, 1, {128});
    GDitherMatrix empty;
    struct Case {
        const char* name;
        std::uint8_t bpp;
        std::int16_t width;
        const GDitherMatrix* matrix;
        bool withSource;
    };
    // Depths 24 and 2 are refused, where 1, 4 and 8 bits are accepted in the tests above.
    const Case cases[] = {
        {"no matrix", 8, 4, nullptr, true},    {"a matrix without rows or columns", 8, 4, &empty, true},
        {"24-bit source", 24, 4, &good, true}, {"2-bit source", 2, 4, &good, true},
        {"no source", 8, 4, &good, false},     {"no width", 8, 0, &good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowSourceStage source(GRect(0, 0, c.width, 1), c.bpp, 16);
        source.add(Bytes(16, 0));
        // The constructor accepts a null or empty matrix; the refusal comes only from begin().
        GDitherStage stage(GRect(0, 0, c.width, 1), c.matrix);
        if (c.withSource)
            stage.setSource(&source);
        EXPECT_EQ(0, stage.begin());
        EXPECT_EQ(0, stage.isReady());
        // Reading after a failed begin() is allowed and yields no bytes.
        EXPECT_TRUE(readOne(stage).bytes.empty());
    }
}

TEST(DitherStage, PassesTheSourceStatusOn)
{
    GDitherMatrix m = matrixOf(1, 1, {128});
    RowSourceStage source(GRect(0, 0, 8, 1), 8, 8);
    source.add(Bytes(8, 0));
    source.setStatus(7);
    GDitherStage stage(GRect(0, 0, 8, 1), &m);
    stage.setSource(&source);
    // A nonzero source status does not stop begin(); it reaches the caller with the row that is
    // read.
    ASSERT_EQ(1, stage.begin());
    EXPECT_EQ(7, readOne(stage).status);
}
