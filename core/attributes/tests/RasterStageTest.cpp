// Golden bytes of the row encoders and the chain protocol of the stages.

#include "GAdaptiveStage.h"
#include "GDeltaRowStage.h"
#include "GPackBitsStage.h"
#include "GPassThroughStage.h"
#include "GUncompressedStage.h"

#include "GoldenBytes.h"
#include "RasterTestUtil.h"
#include "RowSourceStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

using rastertest::Bytes;
using rastertest::concat;
using rastertest::hex;
using rastertest::readOne;
using Invert = GRasterEncoderStage::Invert;

namespace {

enum class Coder { PackBits, DeltaRow, Adaptive, Uncompressed };

// Builds the stage under test without a source; callers have to attach one with setSource before
// begin can succeed.
std::unique_ptr<GRasterEncoderStage> makeCoder(Coder coder, std::uint16_t alignment, Invert invert)
{
    switch (coder) {
    case Coder::PackBits:
        return std::make_unique<GPackBitsStage>(alignment, invert);
    case Coder::DeltaRow:
        return std::make_unique<GDeltaRowStage>(alignment, invert);
    case Coder::Adaptive:
        return std::make_unique<GAdaptiveStage>(alignment, invert);
    // Leaves the switch so that the return below serves this case and also ends the function on
    // every path.
    case Coder::Uncompressed:
        break;
    }
    return std::make_unique<GUncompressedStage>(alignment, invert);
}

Bytes filled(std::size_t n, std::uint8_t value)
{
    return Bytes(n, value);
}

// Bytes rising by one from `from`, wrapping after FF. Up to 256 of them hold no two equal
// neighbours, which gives the coders a row without runs.
Bytes counting(std::size_t n, std::uint8_t from = 0)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), from);
    return b;
}

// A row of `width` zero bytes with `value` at `at`.
Bytes oneAt(std::size_t width, std::size_t at, std::uint8_t value)
{
    Bytes b(width, 0);
    b[at] = value;
    return b;
}

// One row as the source delivers it; the repeat count says how many times it is to be sent.
struct Row {
    Bytes bytes;
    std::uint8_t repeat = 1;
};

// One coder run over a small image. The number of rows gives the image height and the width gives
// the source's largest row.
struct GoldenCase {
    const char* name;
    Coder coder;
    std::uint16_t alignment;
    Invert invert;
    std::int16_t width; // pixels at 8 bits, so R = width
    std::vector<Row> rows;
    // One entry for each readRow call, in order. An empty entry means that the row codes to no
    // bytes, not that the rows have ended.
    std::vector<Bytes> expected;
};

// A control byte of 00 to 7F announces that many plus one literal bytes, and 81 to FF repeats the
// next byte 257 minus its value times, so FE is a run of 3. A pair inside a literal stays there:
// 41 42 42 43 takes 5 bytes as one literal, but 6 if the pair were cut out as a run.
std::vector<GoldenCase> packBitsCases()
{
    // Runs from 00 to 80 hex, one byte more than a literal can hold, so the last byte needs a
    // control byte of its own.
    Bytes ramp129 = counting(129);
    return {
        // PackBits cutting, the worked examples first.
        {"pair becomes repeat", Coder::PackBits, 1, Invert::No, 2, {{hex("41 41")}}, {hex("FF 41")}},
        {"pair stays literal",
         Coder::PackBits,
         1,
         Invert::No,
         4,
         {{hex("41 42 42 43")}},
         {hex("03 41 42 42 43")}},
        {"triple splits literal",
         Coder::PackBits,
         1,
         Invert::No,
         4,
         {{hex("41 42 42 42")}},
         {hex("00 41 FE 42")}},
        {"repeat of 128", Coder::PackBits, 1, Invert::No, 128, {{filled(128, 0x55)}}, {hex("81 55")}},
        {"repeat of 129 leaves one literal",
         Coder::PackBits,
         1,
         Invert::No,
         129,
         {{filled(129, 0)}},
         {hex("81 00 00 00")}},
        {"literal of 129 splits at 128",
         Coder::PackBits,
         1,
         Invert::No,
         129,
         {{ramp129}},
         {concat({hex("7F"), counting(128), hex("00 80")})}},
        {"pad to alignment 4",
         Coder::PackBits,
         4,
         Invert::No,
         5,
         {{hex("01 02 03 04 05")}},
         {hex("04 01 02 03 04 05 FE 00")}},
        {"inverted data, pad stays zero",
         Coder::PackBits,
         4,
         Invert::Yes,
         5,
         {{hex("01 02 03 04 05")}},
         {hex("04 FE FD FC FB FA FE 00")}},
        {"full literal ending in a pair, then the pair's byte",
         Coder::PackBits,
         1,
         Invert::No,
         129,
         {{concat({counting(126, 1), hex("AA AA AA")})}},
         {concat({hex("7D"), counting(126, 1), hex("FE AA")})}},
        {"literal of 127 takes the first byte of a triple",
         Coder::PackBits,
         1,
         Invert::No,
         130,
         {{concat({counting(127, 1), hex("AA AA AA")})}},
         {concat({hex("7F"), counting(127, 1), hex("AA FF AA")})}},
    };
}

// Cases where a row's coding depends on the row before it, so the order of rows within a case
// matters. A delta command holds the byte count less one in its top 3 bits and the offset in the
// low 5: 22 hex is two bytes at offset 2. Offset 31 calls for extension bytes, which are added
// until one is below FF: 286 = 31 + 255 + 0 gives 1F FF 00.
std::vector<GoldenCase> seededCases()
{
    Bytes zeros300 = filled(300, 0);
    // An adaptive block opens with its method and a two-byte length, high byte first. Here method
    // 2 carries 6 bytes: runs of 128, 128 and 257 - 213 = 44 zeros, together 300.
    Bytes packedZeros300 = hex("02 00 06 81 00 81 00 D5 00");
    return {
        // Delta row: groups of at most 8, offsets and their extension bytes.
        {"nine changed bytes",
         Coder::DeltaRow,
         1,
         Invert::No,
         9,
         {{counting(9, 1)}},
         {concat({hex("E0"), counting(8, 1), hex("00 09")})}},
        {"offset 30", Coder::DeltaRow, 1, Invert::No, 40, {{oneAt(40, 30, 7)}}, {hex("1E 07")}},
        {"offset 31", Coder::DeltaRow, 1, Invert::No, 40, {{oneAt(40, 31, 7)}}, {hex("1F 00 07")}},
        {"offset 285", Coder::DeltaRow, 1, Invert::No, 300, {{oneAt(300, 285, 7)}}, {hex("1F FE 07")}},
        {"offset 286", Coder::DeltaRow, 1, Invert::No, 300, {{oneAt(300, 286, 7)}}, {hex("1F FF 00 07")}},
        {"offset counts from the previous group",
         Coder::DeltaRow,
         1,
         Invert::No,
         8,
         {{hex("01 00 00 02 03 00 00 00")}},
         {hex("00 01 22 02 03")}},
        {"row equal to seed codes to nothing",
         Coder::DeltaRow,
         1,
         Invert::No,
         3,
         {{hex("05 06 07")}, {hex("05 06 07")}},
         {hex("40 05 06 07"), Bytes{}}},
        {"seed keeps the uninverted row",
         Coder::DeltaRow,
         1,
         Invert::Yes,
         2,
         {{hex("01 02")}, {hex("01 03")}},
         {hex("20 FE FD"), hex("01 FC")}},
        {"inverted zero row differs from the printer's zero seed",
         Coder::DeltaRow,
         1,
         Invert::Yes,
         2,
         {{hex("00 00")}, {hex("00 00")}},
         {hex("20 FF FF"), Bytes{}}},

        // Adaptive: method choice, the shared seed row and duplicate rows.
        {"first row ignores seed, then ties go to delta",
         Coder::Adaptive,
         1,
         Invert::No,
         300,
         {{zeros300}, {zeros300}},
         {packedZeros300, hex("03 00 00")}},
        {"threshold 0 below three bytes",
         Coder::Adaptive,
         1,
         Invert::No,
         2,
         {{hex("01 02")}},
         {hex("03 00 03 20 01 02")}},
        {"both counts low: unencoded",
         Coder::Adaptive,
         1,
         Invert::No,
         6,
         {{hex("01 02 03 04 05 06")}},
         {hex("00 00 06 01 02 03 04 05 06")}},
        {"unencoded inverted",
         Coder::Adaptive,
         1,
         Invert::Yes,
         6,
         {{hex("01 02 03 04 05 06")}},
         {hex("00 00 06 FE FD FC FB FA F9")}},
        {"repeats above seed matches: PackBits",
         Coder::Adaptive,
         1,
         Invert::No,
         6,
         {{hex("01 02 03 04 05 06")}, {hex("09 09 09 09 09 01")}},
         {hex("00 00 06 01 02 03 04 05 06"), hex("02 00 04 FC 09 00 01")}},
        {"seed matches win: delta row",
         Coder::Adaptive,
         1,
         Invert::No,
         6,
         {{hex("01 02 03 04 05 06")}, {hex("01 02 03 04 05 07")}},
         {hex("00 00 06 01 02 03 04 05 06"), hex("03 00 02 05 07")}},
        {"repeat count folds into duplicate rows",
         Coder::Adaptive,
         1,
         Invert::No,
         2,
         {{hex("01 02"), 4}},
         {hex("03 00 03 20 01 02 05 00 03")}},

        // Uncompressed: padding follows the delivered count.
        {"pad 5 bytes to 8",
         Coder::Uncompressed,
         4,
         Invert::No,
         5,
         {{hex("01 02 03 04 05")}},
         {hex("01 02 03 04 05 00 00 00")}},
        {"8 bytes need no pad", Coder::Uncompressed, 4, Invert::No, 8, {{counting(8, 1)}}, {counting(8, 1)}},
        {"inverted, pad stays zero",
         Coder::Uncompressed,
         4,
         Invert::Yes,
         5,
         {{hex("01 02 03 04 05")}},
         {hex("FE FD FC FB FA 00 00 00")}},
        {"short row padded by its own count",
         Coder::Uncompressed,
         4,
         Invert::No,
         8,
         {{hex("01 02 03")}},
         {hex("01 02 03 00")}},
    };
}

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases = packBitsCases();
    // The loop keeps the returned vector alive until it ends, so its cases can be moved out
    // instead of copied.
    for (GoldenCase& c : seededCases())
        cases.push_back(std::move(c));
    return cases;
}

} // namespace

TEST(RasterStage, GoldenBytesOfEveryCoder)
{
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        // The height comes from the rows added, not from their repeats: the case that repeats one
        // row four times has a height of 1.
        RowSourceStage source(GRect(0, 0, c.width, static_cast<std::int16_t>(c.rows.size())), 8,
                              static_cast<std::uint32_t>(c.width));
        for (const Row& r : c.rows)
            source.add(r.bytes, r.repeat);
        auto coder = makeCoder(c.coder, c.alignment, c.invert);
        // The source has to be attached before begin, which refuses to start without one.
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        // Reads on the same stage for the whole case, so that each row is coded against the seed
        // the previous one left.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            rastertest::Delivered d = readOne(*coder);
            EXPECT_TRUE(drvtest::sameBytes(c.expected[i], d.bytes));
            // Row numbers start at 0 and go up by one for each row read.
            EXPECT_EQ(static_cast<std::int16_t>(i), d.rowNumber);
        }
    }
}

// The duplicates are already inside the bytes, as a 05 command with count 3 behind the first row.
// The caller has to send them once and move on by four rows; a repeat of 4 here would print the
// row 16 times.
TEST(RasterStage, AdaptiveDuplicateRowsHandOnOneSendCoveringAll)
{
    RowSourceStage source(GRect(0, 0, 2, 4), 8, 2);
    source.add(hex("01 02"), 4);
    GAdaptiveStage coder(1, Invert::No);
    coder.setSource(&source);
    ASSERT_EQ(1, coder.begin());
    rastertest::Delivered d = readOne(coder);
    EXPECT_EQ(1, d.repeat);
    EXPECT_EQ(4, d.covered);
}

// Unlike the adaptive coder, these leave repeating to the caller: the bytes hold one row, to be
// sent three times, and each send covers one image row.
TEST(RasterStage, PackBitsAndDeltaRowPassRepeatCountsOn)
{
    for (Coder kind : {Coder::PackBits, Coder::DeltaRow, Coder::Uncompressed}) {
        RowSourceStage source(GRect(0, 0, 2, 3), 8, 2);
        source.add(hex("01 02"), 3);
        auto coder = makeCoder(kind, 1, Invert::No);
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        rastertest::Delivered d = readOne(*coder);
        EXPECT_EQ(3, d.repeat);
        EXPECT_EQ(1, d.covered);
    }
}

TEST(RasterStage, ResetSeedRowStartsANewBlock)
{
    RowSourceStage source(GRect(0, 0, 300, 3), 8, 300);
    for (int i = 0; i < 3; ++i)
        source.add(filled(300, 0));
    GAdaptiveStage coder(1, Invert::No);
    coder.setSource(&source);
    ASSERT_EQ(1, coder.begin());
    // A threshold above zero matters here: the row must be wide enough for the method to be chosen
    // by counting, or delta row would be taken before and after the reset alike.
    EXPECT_EQ(100u, coder.threshold());
    EXPECT_EQ(hex("02 00 06 81 00 81 00 D5 00"), readOne(coder).bytes);
    // Without the reset the second row would match its seed completely and come out as 03 00 00,
    // as the third one does.
    coder.resetSeedRow();
    // Judged as a first row again, against a zeroed seed.
    EXPECT_EQ(hex("02 00 06 81 00 81 00 D5 00"), readOne(coder).bytes);
    EXPECT_EQ(hex("03 00 00"), readOne(coder).bytes);
}

TEST(RasterStage, ResetSeedRowZeroesTheSharedSeed)
{
    // With R below 3 every row goes to delta row; after a reset the row is
    // coded against zeros instead of coding to nothing.
    RowSourceStage source(GRect(0, 0, 2, 2), 8, 2);
    source.add(hex("01 02"));
    source.add(hex("01 02"));
    GAdaptiveStage coder(1, Invert::No);
    coder.setSource(&source);
    ASSERT_EQ(1, coder.begin());
    EXPECT_EQ(hex("03 00 03 20 01 02"), readOne(coder).bytes);
    // Leaving this out would give 03 00 00 for the second row. With a zeroed seed both bytes
    // differ again, and command 20 hex sends two bytes from offset 0.
    coder.resetSeedRow();
    EXPECT_EQ(hex("03 00 03 20 01 02"), readOne(coder).bytes);
}

TEST(RasterStage, ShortSourceRowsAreCompletedWithZeros)
{
    // Without completing, the second row would carry 02 03 04 of the first.
    for (Coder kind : {Coder::PackBits, Coder::DeltaRow, Coder::Adaptive}) {
        RowSourceStage source(GRect(0, 0, 4, 2), 8, 4);
        source.add(hex("01 02 03 04"));
        // One byte of the four that the source promised; the coder has to supply the other three.
        source.add(hex("05"));
        auto coder = makeCoder(kind, 1, Invert::No);
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        readOne(*coder);
        Bytes second = readOne(*coder).bytes;
        // The completed row is 05 00 00 00. PackBits makes it one literal and a run of three
        // zeros. Delta row finds all four bytes changed from 01 02 03 04, so 60 hex sends four
        // from offset 0. Adaptive wraps the PackBits form, 4 bytes long, in its block header.
        Bytes expected = kind == Coder::PackBits   ? hex("00 05 FE 00")
                         : kind == Coder::DeltaRow ? hex("60 05 00 00 00")
                                                   : hex("02 00 04 00 05 FE 00");
        EXPECT_EQ(expected, second) << static_cast<int>(kind);
    }
}

// Callers size their buffers by maxRowBytes, so a bound that is too small would let a row be
// written past the end.
TEST(RasterStage, MaxRowBytesFollowTheRowSize)
{
    struct Case {
        const char* name;
        Coder coder;
        std::uint16_t alignment;
        std::uint8_t bpp;
        std::int16_t width;
        // What the source says its longest row is. It is set apart from R in the uncompressed
        // case, where 700 against an R of 638 shows which of the two is used.
        std::uint32_t sourceMax;
        std::uint32_t expected;
    };
    // The additions are worst cases. PackBits needs a control byte for every 127 bytes begun, 6
    // for 638 and 61 for 7650, and 2 more for a padding run. Delta row needs a command for every 8
    // bytes begun, 80 for 638. Adaptive adds 6 for its block header and a duplicate-rows command.
    const Case cases[] = {
        // A 600-dpi mono row: R = 638.
        {"PackBits", Coder::PackBits, 1, 1, 5100, 638, 638 + 6},
        {"PackBits padded adds 2", Coder::PackBits, 4, 1, 5100, 638, 638 + 6 + 2},
        {"delta row", Coder::DeltaRow, 1, 1, 5100, 638, 638 + 80},
        {"adaptive", Coder::Adaptive, 1, 1, 5100, 638, 638 + 6 + 80},
        {"uncompressed adds the alignment to the source's", Coder::Uncompressed, 4, 1, 5100, 700, 704},
        {"R rounds bits up", Coder::DeltaRow, 1, 1, 9, 2, 2 + 1},
        {"24 bits per pixel", Coder::PackBits, 4, 24, 2550, 7650, 7650 + 61 + 2},
        {"R of 1", Coder::PackBits, 1, 8, 1, 1, 2},
        {"reversed rectangle has no row bytes", Coder::DeltaRow, 1, 8, -5, 0, 0},
        // An unencoded row with 7 pad bytes does not fit R + 6 + max(2, 3).
        {"adaptive counts its own pad", Coder::Adaptive, 8, 8, 9, 9, 16 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowSourceStage source(GRect(0, 0, c.width, 1), c.bpp, c.sourceMax);
        auto coder = makeCoder(c.coder, c.alignment, Invert::No);
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        EXPECT_EQ(c.expected, coder->maxRowBytes());
    }
}

TEST(RasterStage, AdaptiveWithWideAlignmentStaysWithinItsBound)
{
    // Nine different bytes, padded to 16, sent unencoded, plus a duplicate-rows command.
    RowSourceStage source(GRect(0, 0, 9, 2), 8, 9);
    // The repeat of 2 means one row and one duplicate, hence the count of 1 at the end of the
    // expected bytes.
    source.add(counting(9, 1), 2);
    GAdaptiveStage coder(8, Invert::No);
    coder.setSource(&source);
    ASSERT_EQ(1, coder.begin());
    rastertest::Delivered d = readOne(coder);
    EXPECT_EQ(concat({hex("00 00 10"), counting(9, 1), filled(7, 0), hex("05 00 01")}), d.bytes);
    // The bound is met exactly: 3 header bytes, 16 for the padded row and 3 for the duplicate
    // command make 22.
    EXPECT_LE(d.bytes.size(), coder.maxRowBytes());
}

TEST(RasterStage, EncodersNeedASourceToBegin)
{
    for (Coder kind : {Coder::PackBits, Coder::DeltaRow, Coder::Adaptive, Coder::Uncompressed}) {
        auto coder = makeCoder(kind, 1, Invert::No);
        // With no source attached, begin has to report failure, and the stage must stay unready
        // afterwards.
        EXPECT_EQ(0, coder->begin()) << static_cast<int>(kind);
        EXPECT_EQ(0, coder->isReady());
        // Reading an unbegun stage delivers no row rather than touching null buffers.
        EXPECT_TRUE(readOne(*coder).bytes.empty());
    }
}

TEST(RasterStage, StatusPassesThroughEveryStage)
{
    for (Coder kind : {Coder::PackBits, Coder::DeltaRow, Coder::Adaptive, Coder::Uncompressed}) {
        RowSourceStage source(GRect(0, 0, 4, 1), 8, 4);
        source.add(hex("01 02 03 04"));
        // Set before begin, which still succeeds: a source's status does not stop the chain from
        // starting but arrives with the row.
        source.setStatus(7);
        auto coder = makeCoder(kind, 1, Invert::No);
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        EXPECT_EQ(7, readOne(*coder).status) << static_cast<int>(kind);
    }
}

TEST(RasterStage, EndOfRowsLeavesTheBufferUntouched)
{
    for (Coder kind : {Coder::PackBits, Coder::DeltaRow, Coder::Adaptive, Coder::Uncompressed}) {
        // The rectangle promises one row but none is added, so the first read already meets the
        // end.
        RowSourceStage source(GRect(0, 0, 4, 1), 8, 4);
        // Inversion and alignment are both switched on so that a stage which inverted or padded a
        // missing row would leave a trace in the buffer.
        auto coder = makeCoder(kind, 4, Invert::Yes);
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        Bytes buffer(coder->maxRowBytes(), 0xA5);
        std::int16_t rowNumber = 0;
        // Starts at a wrong value, so that the zero checked below has to come from the stage.
        std::uint32_t count = 99;
        std::uint8_t repeat = 1, covered = 1;
        coder->readRow(buffer.data(), rowNumber, count, repeat, covered);
        EXPECT_EQ(0u, count);
        EXPECT_EQ(Bytes(buffer.size(), 0xA5), buffer);
    }
}

TEST(RasterStage, EncodersAndTheBaseDoNotPassSkipRowsOn)
{
    RowSourceStage source(GRect(0, 0, 4, 10), 8, 4);
    // All four coders share this one source, so a skip forwarded by just one of them would show in
    // the total.
    for (Coder kind : {Coder::PackBits, Coder::DeltaRow, Coder::Adaptive, Coder::Uncompressed}) {
        auto coder = makeCoder(kind, 1, Invert::No);
        coder->setSource(&source);
        ASSERT_EQ(1, coder->begin());
        coder->skipRows(3);
    }
    EXPECT_EQ(0u, source.skipped());
}

TEST(RasterStage, PassThroughForwardsRowsAndSkipsButReportsItsOwnRectangle)
{
    RowSourceStage source(GRect(0, 0, 2, 5), 8, 2);
    // Bytes and repeat count both depend on the index, so the row read later shows which one it
    // was: {2, 2} with repeat 3 is the third.
    for (std::uint8_t i = 0; i < 5; ++i)
        source.add(Bytes{i, i}, static_cast<std::uint8_t>(i + 1));
    source.setStatus(3);
    // As large as the source's rectangle but placed elsewhere, so the bounds can be told apart
    // while the row size, depth and palette still come from the source.
    GPassThroughStage pass(GRect(10, 20, 12, 25));
    pass.setSource(&source);
    ASSERT_EQ(1, pass.begin());
    EXPECT_EQ(GRect(10, 20, 12, 25), pass.bounds());
    EXPECT_EQ(2u, pass.maxRowBytes());
    EXPECT_EQ(8, pass.bitsPerPixel());
    EXPECT_EQ(nullptr, pass.palette());

    // A clip stage behind the pass-through skips the rows above its top; they
    // must not be delivered.
    pass.skipRows(2);
    EXPECT_EQ(2u, source.skipped());
    rastertest::Delivered d = readOne(pass);
    EXPECT_EQ(Bytes({2, 2}), d.bytes);
    // The row number is the source's own, counted from 0 and including the skipped rows; it is not
    // shifted to the rectangle's top of 20.
    EXPECT_EQ(2, d.rowNumber);
    EXPECT_EQ(3, d.repeat);
    EXPECT_EQ(3, d.status);
}

TEST(RasterStage, StageWithoutSourceAnswersNeutralValues)
{
    GPassThroughStage pass(GRect(0, 0, 4, 4));
    EXPECT_EQ(0u, pass.maxRowBytes());
    EXPECT_EQ(0, pass.bitsPerPixel());
    EXPECT_EQ(nullptr, pass.palette());
    // Has nowhere to forward to and must simply return.
    pass.skipRows(1);
    EXPECT_TRUE(readOne(pass).bytes.empty());
    GPackBitsStage coder(1, Invert::No);
    // An encoder has no rectangle of its own and answers with an empty one, while a pass-through
    // is given its own when it is built.
    EXPECT_EQ(GRect(), coder.bounds());
}

TEST(RasterStage, AdaptiveRowsTooWideForTheBlockLength)
{
    // 30,000 pixels of 24 bits: R = 90,000, beyond the 16-bit block length.
    const std::size_t r = 90000;
    RowSourceStage source(GRect(0, 0, 30000, 3), 24, static_cast<std::uint32_t>(r));
    Bytes noise(r);
    // A fixed start value makes the noise the same on every run. The unsigned product wraps by
    // definition, and the byte is taken from bit 16 up because the low bits of such a generator
    // repeat after short periods.
    std::uint32_t x = 1;
    for (auto& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    Bytes marked(r, 0);
    // A single changed byte, so that coding against a zero seed gives a very short result that is
    // easy to tell from one coded against the noise.
    marked[40] = 9;
    source.add(Bytes(r, 0));
    source.add(noise);
    source.add(marked);
    GAdaptiveStage coder(1, Invert::No);
    coder.setSource(&source);
    ASSERT_EQ(1, coder.begin());

    // Zeros compress well under the limit.
    rastertest::Delivered first = readOne(coder);
    EXPECT_EQ(0, first.status);
    EXPECT_EQ(2, first.bytes[0]);
    // The length field has to match what follows the three header bytes: 90,000 zeros take 704
    // runs of two bytes each, 1408 in all, far below the limit of 65,535.
    EXPECT_EQ(first.bytes.size() - 3, std::size_t(first.bytes[1] << 8 | first.bytes[2]));

    // Noise fits no method: the block repeats the seed row and the status says so.
    rastertest::Delivered second = readOne(coder);
    // The source itself reports no error here; the stage raises this status because the row could
    // not be sent as it is.
    EXPECT_EQ(1, second.status);
    EXPECT_EQ(hex("03 00 00"), second.bytes);

    // Our seed row stayed the printer's (zeros), so the next row codes against it.
    rastertest::Delivered third = readOne(coder);
    EXPECT_EQ(0, third.status);
    // Offset 40 is 31 plus an extension byte of 9, followed by the value 9. Had the noise been
    // kept as the seed, nearly every byte would differ and this row would not come out as three
    // bytes.
    EXPECT_EQ(hex("03 00 03 1F 09 09"), third.bytes);
}
