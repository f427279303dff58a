// The averaging scaler: each destination pixel takes the mean grey of the
// source pixels it stands for, rows keep their numbering, repeats and skips;
// error diffusion keeps the mean grey of what it is given; and a fine 1-bit
// pattern shrunk through the pipeline keeps its share of ink.

#include "BitmapTestSupport.h"
#include "GAreaScalingStage.h"
#include "GBitHalvingStage.h"
#include "GBitmapSourceStage.h"
#include "GDitherMatrix.h"
#include "GDitherStage.h"
#include "GPackBitsStage.h"
#include "GRasterPipeline.h"
#include "GUncompressedStage.h"
#include "PackBitsReader.h"
#include "RasterTestUtil.h"
#include "RowSourceStage.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using rastertest::Bytes;
using rastertest::hex;
using rastertest::readOne;

namespace {

// Rows of a `w` x `h` bitmap of `bpp` bits (black, white palette for 1 bit)
// shrunk or enlarged by the averaging scaler to `dw` x `dh`.
std::vector<rastertest::Delivered> averaged(std::uint8_t bpp, std::int16_t w, std::int16_t h, const Bytes& bits,
                                            std::int16_t dw, std::int16_t dh, std::uint16_t skip = 0)
{
    GPaletteTable* palette = bpp == 1 ? bitmaptest::makePalette({0x000000, 0xFFFFFF}) : nullptr;
    const GBitmap bitmap = bitmaptest::makeBitmap({.bitsPerPixel = bpp, .width = w, .height = h}, bits, palette);
    GBitmapSourceStage source(0, GRect(0, 0, w, h), bitmap);
    GAreaScalingStage scaler(GRect(0, 0, dw, dh));
    scaler.setSource(&source);
    std::vector<rastertest::Delivered> rows;
    if (scaler.begin() != 1)
        return rows;
    scaler.skipRows(skip);
    for (int done = skip; done < dh;) {
        rows.push_back(readOne(scaler));
        done += std::max<int>(rows.back().repeat, 1);
    }
    return rows;
}

TEST(AreaScalingStage, EachPixelTakesTheMeanOfItsSourcePixels)
{
    struct Case {
        const char* name;
        std::uint8_t bpp;
        std::int16_t w, h;
        Bytes bits;
        std::int16_t dw, dh;
        std::vector<Bytes> rows;
    };
    const Case cases[] = {
        // Pairs 10 10 00 00: half white, half black rounds to 128.
        {"1 bit halved across", 1, 8, 1, hex("A0"), 4, 1, {hex("80 80 00 00")}},
        // Two rows into one: 2 of 4 white, 4 of 4, 3 of 4, none.
        {"1 bit halved both ways", 1, 8, 2, hex("F4 3C"), 4, 1, {hex("80 FF BF 00")}},
        // 10 -> 4 takes columns 0-1, 2-4, 5-6, 7-9; pixels 3 and 8 white.
        {"1 bit by uneven bins", 1, 10, 1, hex("10 80"), 4, 1, {hex("00 55 00 55")}},
        // A bin wider than one 56-pixel window: 100 of 128 white.
        {"1 bit wide bin", 1, 128, 1, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xF0, 0x00, 0x00, 0x00},
         1, 1, {Bytes{199}}},
        {"8 bits", 8, 4, 1, Bytes{10, 20, 30, 41}, 2, 1, {Bytes{15, 36}}},
        {"4 bits", 4, 4, 1, hex("12 34"), 2, 1, {Bytes{2, 4}}},
        // Enlarged across, shrunk down: columns repeat, rows average.
        {"8 bits enlarged across", 8, 2, 2, Bytes{0, 100, 50, 200}, 3, 1, {Bytes{25, 25, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = averaged(c.bpp, c.w, c.h, c.bits, c.dw, c.dh);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].bytes, c.rows[i]);
    }
}

TEST(AreaScalingStage, RowsAverageWhenShrinkingRepeatWhenEnlargingAndSkip)
{
    // Rows of 8-bit grey equal to their index.
    const auto ramp = [](std::int16_t h) {
        Bytes bits;
        for (int y = 0; y < h; ++y)
            bits.push_back(static_cast<std::uint8_t>(y * 10));
        return bits;
    };
    struct Case {
        std::int16_t sh, dh;
        std::uint16_t skip;
        std::vector<int> values, repeats, numbers;
    };
    const Case cases[] = {
        // 10 -> 4: rows 0-1, 2-4, 5-6, 7-9.
        {10, 4, 0, {5, 30, 55, 80}, {1, 1, 1, 1}, {0, 1, 2, 3}},
        {10, 4, 2, {55, 80}, {1, 1}, {2, 3}},
        // 3 -> 8: each source row stands for 3, 3 and 2 rows.
        {3, 8, 0, {0, 10, 20}, {3, 3, 2}, {0, 3, 6}},
        // Skipping into a repeated row delivers the rest of it.
        {3, 8, 4, {10, 20}, {2, 2}, {4, 6}},
        // One row for 600: never more than 255 at once.
        {1, 600, 0, {0, 0, 0}, {255, 255, 90}, {0, 255, 510}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sh << " -> " << c.dh << " skipping " << c.skip);
        const auto rows = averaged(8, 1, c.sh, ramp(c.sh), 1, c.dh, c.skip);
        ASSERT_EQ(rows.size(), c.values.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].bytes, Bytes{static_cast<std::uint8_t>(c.values[i])});
            EXPECT_EQ(rows[i].repeat, c.repeats[i]);
            EXPECT_EQ(rows[i].rowNumber, c.numbers[i]);
        }
    }

    // A source row given with a repeat count counts as that many rows.
    RowSourceStage source(GRect(0, 0, 1, 4), 8, 1);
    source.add(Bytes{40}, 3);
    source.add(Bytes{80});
    GAreaScalingStage scaler(GRect(0, 0, 1, 2));
    scaler.setSource(&source);
    ASSERT_EQ(scaler.begin(), 1);
    EXPECT_EQ(readOne(scaler).bytes, Bytes{40});
    EXPECT_EQ(readOne(scaler).bytes, Bytes{60});
    // Past the source's end: rows still come, as zero pixels.
    EXPECT_EQ(readOne(scaler).bytes, Bytes{0});
}

TEST(AreaScalingStage, RefusesWhatItCannotRead)
{
    for (const std::uint8_t bpp : {2, 24}) {
        RowSourceStage source(GRect(0, 0, 4, 4), bpp, 12);
        GAreaScalingStage scaler(GRect(0, 0, 2, 2));
        scaler.setSource(&source);
        EXPECT_EQ(scaler.begin(), 0) << int(bpp);
    }
    RowSourceStage source(GRect(0, 0, 4, 4), 8, 4);
    GAreaScalingStage empty(GRect(0, 0, 0, 2));
    empty.setSource(&source);
    EXPECT_EQ(empty.begin(), 0);
    GAreaScalingStage orphan(GRect(0, 0, 2, 2));
    EXPECT_EQ(orphan.begin(), 0);
}

// In a colour order each component averages apart (a palette that holds a
// colour gives colour rows), a palette of greys gives levels that say they
// are grey, and bits give the share of set bits whatever they stand for.
TEST(AreaScalingStage, ColourOrdersAverageComponentsAndBitsTheirShare)
{
    using Delivery = GAreaScalingStage::Delivery;
    const auto redBlue = [] { return bitmaptest::makePalette({0xFF0000, 0x0000FF}); };
    const auto blackWhite = [] { return bitmaptest::makePalette({0x000000, 0xFFFFFF}); };
    struct Case {
        const char* name;
        GRasterConversion mode;
        Delivery delivery;
        std::uint8_t bpp;
        Bytes bits;
        GPaletteTable* palette;
        std::uint8_t deliveredBits;
        bool greyPalette;
        Bytes row;
    };
    const Case cases[] = {
        // Two pixels of 24 bits into one, in stored order.
        {"24 bits", GRasterConversion::blueGreenRed, Delivery::blueGreenRed, 24, Bytes{10, 20, 30, 31, 41, 51}, nullptr,
         24, false, Bytes{21, 31, 41}},
        {"red and blue", GRasterConversion::redGreenBlue, Delivery::redGreenBlue, 1, hex("40"), redBlue(), 24, false,
         Bytes{128, 0, 128}},
        {"red and blue, blue first", GRasterConversion::blueGreenRed, Delivery::blueGreenRed, 8, Bytes{0, 0}, redBlue(),
         24, false, Bytes{0, 0, 255}},
        {"a palette of greys", GRasterConversion::redGreenBlue, Delivery::redGreenBlue, 8, Bytes{0, 1}, blackWhite(), 8,
         true, Bytes{128}},
        {"bits of red and blue", GRasterConversion::redGreenBlue, Delivery::bits, 1, hex("C0"), redBlue(), 8, false,
         Bytes{255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GBitmap bitmap = bitmaptest::makeBitmap({.bitsPerPixel = c.bpp, .width = 2, .height = 1}, c.bits, c.palette);
        GBitmapSourceStage source(static_cast<std::int32_t>(c.mode), GRect(0, 0, 2, 1), bitmap);
        GAreaScalingStage scaler(GRect(0, 0, 1, 1), c.delivery);
        scaler.setSource(&source);
        ASSERT_EQ(scaler.begin(), 1);
        EXPECT_EQ(scaler.bitsPerPixel(), c.deliveredBits);
        const GPaletteTable* palette = scaler.palette();
        EXPECT_EQ(palette != nullptr, c.greyPalette);
        if (palette) {
            ASSERT_EQ(palette->entries(), 256);
            EXPECT_EQ(palette->at(77)->rgb().red(), 77);
            EXPECT_EQ(palette->at(77)->rgb().blue(), 77);
        }
        EXPECT_EQ(readOne(scaler).bytes, c.row);
    }
}

// Undithered 1-bit rows shrunk through the pipeline stay 1-bit in their own
// palette (a transparent image stays a mask) and keep their share of bits.
TEST(AreaScalingStage, ShrunkBitsStayBitsOfTheirPalette)
{
    constexpr std::int16_t w = 64, h = 64;
    Bytes bits(static_cast<std::size_t>(w / 8 * h));
    for (int y = 0; y < h; ++y) // a checkerboard
        std::fill_n(bits.begin() + y * (w / 8), w / 8, y % 2 ? 0xAA : 0x55);
    for (const GRasterConversion mode : {GRasterConversion::grey, GRasterConversion::redGreenBlue,
                                         GRasterConversion::inverted}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const GBitmap bitmap = bitmaptest::makeBitmap({.bitsPerPixel = 1, .width = w, .height = h}, bits,
                                                      bitmaptest::makePalette({0xFF0000, 0xFFFFFF}));
        GRect destination(0, 0, w / 2, h / 2);
        GRasterPipelineDescription d;
        d.sourceRectangle = GRect(0, 0, w, h);
        d.destinationRectangle = &destination;
        d.bitmap = bitmap;
        d.conversionMode = mode;
        d.finalStage.reset(new GUncompressedStage(1, GRasterEncoderStage::Invert::No));
        GRasterPipeline pipeline(std::move(d));
        ASSERT_EQ(pipeline.bitsPerPixel(), 1);
        ASSERT_NE(pipeline.palette(), nullptr);
        EXPECT_EQ(pipeline.palette()->at(0)->rgb().red(), 255);
        EXPECT_EQ(pipeline.palette()->at(0)->rgb().green(), 0);
        std::size_t set = 0;
        for (int y = 0; y < h / 2; ++y)
            for (const std::uint8_t b : readOne(pipeline).bytes)
                set += static_cast<std::size_t>(std::popcount(b));
        EXPECT_NEAR(static_cast<double>(set) / (w / 2 * h / 2), 0.5, 0.03);
    }
}

// Rows of a `w` x `h` 1-bit source halved and diffused back into bits, by
// the one halving stage or by the averaging stage and the diffusion for
// bits it stands in for. `repeats[i]` is the repeat count of source row i
// (1 when absent); the source holds `rows` rows.
std::vector<rastertest::Delivered> halved(bool oneStage, std::int16_t w, std::int16_t h,
                                          const std::vector<Bytes>& rows,
                                          const std::vector<std::uint8_t>& repeats)
{
    const GRect whole(0, 0, w, h),
        half(0, 0, static_cast<std::int16_t>(w / 2), static_cast<std::int16_t>(h / 2));
    RowSourceStage source(whole, 1, static_cast<std::uint32_t>((w + 7) / 8));
    for (std::size_t i = 0; i < rows.size(); ++i)
        source.add(rows[i], i < repeats.size() ? repeats[i] : 1);
    GBitHalvingStage halving(half, nullptr);
    GAreaScalingStage averaging(half, GAreaScalingStage::Delivery::bits);
    std::unique_ptr<GDitherStage> diffusing(GDitherStage::newDiffusingBits(half, nullptr));
    GRasterStage* last = &halving;
    if (oneStage) {
        halving.setSource(&source);
    } else {
        averaging.setSource(&source);
        if (averaging.begin() != 1)
            return {};
        diffusing->setSource(&averaging);
        last = diffusing.get();
    }
    std::vector<rastertest::Delivered> out;
    if (last->begin() != 1)
        return out;
    for (int y = 0; y < half.height() + 2; ++y) // two rows past the end as well
        out.push_back(readOne(*last));
    return out;
}

// The halving stage is the averaging stage and the diffusion for bits in
// one pass: for every kind of content, width and repeat, the same bytes.
TEST(BitHalvingStage, RowsAreTheAveragingAndDiffusingStagesBytes)
{
    struct Case {
        const char* name;
        std::int16_t w, h;
        int greyShare;    ///< out of 100: the share of mixed bytes, the rest solid
        bool repeats;     ///< source rows carry repeat counts
        std::size_t rows; ///< source rows held (fewer than h: it runs dry)
    };
    const Case cases[] = {
        {"two source pixels", 2, 2, 100, false, 2},
        {"one destination word", 64, 8, 50, false, 8},
        {"a word and a part byte", 78, 10, 50, false, 10},
        {"odd destination width", 130, 12, 30, false, 12},
        {"noise", 256, 64, 100, false, 64},
        {"solid black and white", 256, 16, 0, false, 16},
        {"grey islands in solid runs", 1202, 40, 5, false, 40},
        {"repeated source rows", 200, 40, 40, true, 20},
        {"source runs dry", 96, 32, 50, false, 11},
    };
    std::mt19937 random(114);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t rowBytes = static_cast<std::size_t>((c.w + 7) / 8);
        std::vector<Bytes> rows(c.rows, Bytes(rowBytes));
        std::vector<std::uint8_t> repeats;
        for (Bytes& row : rows)
            for (std::uint8_t& b : row) {
                const auto roll = static_cast<int>(random() % 100);
                b = roll < c.greyShare ? static_cast<std::uint8_t>(random()) : roll % 2 ? 0xFF : 0x00;
            }
        if (c.repeats)
            for (std::size_t i = 0; i < c.rows; ++i)
                repeats.push_back(static_cast<std::uint8_t>(1 + random() % 3));
        const auto twin = halved(true, c.w, c.h, rows, repeats);
        const auto reference = halved(false, c.w, c.h, rows, repeats);
        ASSERT_EQ(twin.size(), reference.size());
        ASSERT_FALSE(twin.empty());
        for (std::size_t y = 0; y < twin.size(); ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(twin[y].bytes, reference[y].bytes);
            EXPECT_EQ(twin[y].rowNumber, reference[y].rowNumber);
            EXPECT_EQ(twin[y].repeat, reference[y].repeat);
            EXPECT_EQ(twin[y].status, reference[y].status);
        }
    }
    // A source that is not twice the destination, or not 1-bit, is refused.
    RowSourceStage odd(GRect(0, 0, 10, 10), 1, 2), deep(GRect(0, 0, 8, 8), 8, 8);
    for (GRasterStage* source : {static_cast<GRasterStage*>(&odd), static_cast<GRasterStage*>(&deep)}) {
        GBitHalvingStage halving(GRect(0, 0, 4, 4), nullptr);
        halving.setSource(source);
        EXPECT_EQ(halving.begin(), 0);
    }
}

// A 1-bit image halved through the pipeline prints the bytes of the two
// stages the halving stage stands for.
TEST(BitHalvingStage, PipelineHalvesAsTheTwoStagesDid)
{
    constexpr std::int16_t w = 300, h = 120;
    Bytes bits(static_cast<std::size_t>((w + 7) / 8 * h));
    std::mt19937 random(7);
    for (std::uint8_t& b : bits)
        b = random() % 4 ? static_cast<std::uint8_t>(random()) : 0xFF;
    GPaletteTable* palette = bitmaptest::makePalette({0x000000, 0xFFFFFF});
    const GBitmap bitmap =
        bitmaptest::makeBitmap({.bitsPerPixel = 1, .width = w, .height = h}, bits, palette);
    const GRect half(0, 0, w / 2, h / 2);
    GBitmapSourceStage source(static_cast<std::int32_t>(GRasterConversion::grey), GRect(0, 0, w, h), bitmap);
    GAreaScalingStage averaging(half, GAreaScalingStage::Delivery::bits);
    std::unique_ptr<GDitherStage> diffusing(GDitherStage::newDiffusingBits(half, source.palette()));
    averaging.setSource(&source);
    ASSERT_EQ(averaging.begin(), 1);
    diffusing->setSource(&averaging);
    ASSERT_EQ(diffusing->begin(), 1);
    GRect destination = half;
    GRasterPipelineDescription d;
    d.sourceRectangle = GRect(0, 0, w, h);
    d.destinationRectangle = &destination;
    d.bitmap = bitmap;
    d.conversionMode = GRasterConversion::grey;
    d.finalStage.reset(new GUncompressedStage(1, GRasterEncoderStage::Invert::No));
    GRasterPipeline pipeline(std::move(d));
    for (int y = 0; y < h / 2; ++y) {
        SCOPED_TRACE(y);
        ASSERT_EQ(readOne(pipeline).bytes, readOne(*diffusing).bytes);
    }
}

TEST(DitherStage, DiffusionKeepsEachGreysShareOfWhite)
{
    constexpr std::int16_t w = 64, h = 64;
    for (const int grey : {0, 1, 64, 128, 200, 254, 255}) {
        SCOPED_TRACE(grey);
        RowSourceStage source(GRect(0, 0, w, h), 8, w);
        for (int y = 0; y < h; y += 2)
            source.add(Bytes(w, static_cast<std::uint8_t>(grey)), 2); // each row twice
        std::unique_ptr<GDitherStage> stage(GDitherStage::newDiffusing(GRect(0, 0, w, h)));
        GDitherStage& diffusion = *stage;
        diffusion.setSource(&source);
        ASSERT_EQ(diffusion.begin(), 1);
        int white = 0;
        for (int y = 0; y < h; ++y) {
            const auto r = readOne(diffusion);
            ASSERT_EQ(r.bytes.size(), 8u);
            EXPECT_EQ(r.repeat, 1);
            for (const std::uint8_t b : r.bytes)
                white += std::popcount(b);
        }
        // Within a row's worth of the exact share; the extremes exactly.
        EXPECT_NEAR(white, grey * w * h / 255.0, grey == 0 || grey == 255 ? 0 : w);
    }
    // Rows with a palette are indices, not grey: refused, as are other depths.
    RowSourceStage four(GRect(0, 0, 4, 4), 4, 2);
    std::unique_ptr<GDitherStage> refused(GDitherStage::newDiffusing(GRect(0, 0, 4, 4)));
    refused->setSource(&four);
    EXPECT_EQ(refused->begin(), 0);
}

// A 16 x 16 ordered dither: every threshold from 1 to 255 about equally often.
std::vector<std::uint8_t> ordered16()
{
    std::vector<std::uint8_t> out(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int rank = 0;
            for (int bit = 3; bit >= 0; --bit)
                rank = rank * 4 + ((((x >> bit) & 1) ^ ((y >> bit) & 1)) << 1 | ((y >> bit) & 1));
            out[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(1 + rank * 254 / 255);
        }
    return out;
}

// The 8 x 8 ordered-dither rank of a pixel (0 .. 63).
int bayer8(int x, int y)
{
    int rank = 0;
    for (int bit = 2; bit >= 0; --bit)
        rank = rank * 4 + ((((x >> bit) & 1) ^ ((y >> bit) & 1)) << 1 | ((y >> bit) & 1));
    return rank;
}

// A 1-bit picture of 1 (white) where `white` says, shrunk by the printer's
// pipeline (inverted palette, dither, PackBits) to `dw` x `dh`; the share
// of printed (1) bits.
double printedShare(std::int16_t w, std::int16_t h, std::int16_t dw, std::int16_t dh,
                    const std::function<bool(int, int)>& white)
{
    const std::int16_t rowBytes = static_cast<std::int16_t>((w + 7) / 8);
    Bytes bits(static_cast<std::size_t>(rowBytes * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (white(x, y))
                bits[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    const GBitmap bitmap = bitmaptest::makeBitmap({.bitsPerPixel = 1, .width = w, .height = h}, bits,
                                                  bitmaptest::makePalette({0x000000, 0xFFFFFF}));
    const std::vector<std::uint8_t> thresholds = ordered16();
    GDitherMatrix matrix(16, 16, thresholds.data(), 300, 0);
    GRect destination(0, 0, dw, dh);
    GRasterPipelineDescription d;
    d.sourceRectangle = GRect(0, 0, w, h);
    d.destinationRectangle = &destination;
    d.bitmap = bitmap;
    d.conversionMode = GRasterConversion::invertedGrey;
    d.scalingPolicy = GScalingPolicy::alwaysDithered;
    d.ditherMatrix = &matrix;
    d.finalStage.reset(new GPackBitsStage(1, GRasterEncoderStage::Invert::No));
    d.forceScaling = GForceScaling::yes;
    GRasterPipeline pipeline(std::move(d));
    std::size_t printed = 0;
    for (int y = 0; y < dh; ++y) {
        const auto row = drvtest::unpackBits(readOne(pipeline).bytes);
        if (!row)
            return -1;
        for (const std::uint8_t b : *row)
            printed += static_cast<std::size_t>(std::popcount(b));
    }
    return static_cast<double>(printed) / (static_cast<double>(dw) * dh);
}

TEST(AreaScalingStage, ShrunkPatternsKeepTheirInkThroughThePipeline)
{
    // Black (0) pixels are ink; the printer's bits are 1 for ink.
    struct Case {
        const char* name;
        std::int16_t dw, dh;
        std::function<bool(int, int)> white;
        double ink;
    };
    const Case cases[] = {
        {"checkerboard halved", 128, 128, [](int x, int y) { return (x + y) % 2 != 0; }, 0.5},
        {"25% on the kept pixels", 128, 128, [](int x, int y) { return x % 2 != 0 || y % 2 != 0; }, 0.25},
        {"checkerboard by a third", 85, 85, [](int x, int y) { return (x + y) % 2 != 0; }, 0.5},
        {"stripes squeezed across only", 100, 256, [](int x, int) { return x % 4 != 0; }, 0.25},
        // An ordered 36% dither halved: its means repeat in step with an
        // ordered matrix, which would print a quarter.
        {"ordered 36% halved", 128, 128, [](int x, int y) { return bayer8(x, y) < 41; }, 0.36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(printedShare(256, 256, c.dw, c.dh, c.white), c.ink, 0.03);
    }
}

} // namespace
