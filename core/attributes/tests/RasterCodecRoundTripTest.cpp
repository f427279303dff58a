// Round trips of the row coders through decoders written from the published
// definitions of PCL raster compression methods 2, 3 and 5, and a check of
// every coded row against a byte-at-a-time coder that follows the cutting
// rules literally. Rows are random, sparse, constant, equal to the seed row
// or near it, and made of runs around the 128-byte limits.

#include "GAdaptiveStage.h"
#include "GDeltaRowStage.h"
#include "GPackBitsStage.h"

#include "GoldenBytes.h"
#include "PackBitsReader.h"
#include "PackBitsRules.h"
#include "RasterTestUtil.h"
#include "RowCodingRules.h"
#include "RowSourceStage.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>

using rastertest::adaptiveBlockByRules;
using rastertest::Bytes;
using rastertest::decodeMethod3;
using rastertest::decodeMethod5;
using rastertest::flipped;
using rastertest::rulesMethod3;
using rastertest::underEachForm;
using Invert = GRasterEncoderStage::Invert;

namespace {

// ---- Rows ----

class RowMaker {
public:
    explicit RowMaker(std::uint32_t seed) : rng_(seed) {}

    Bytes next(std::size_t width, const Bytes& previous)
    {
        Bytes row(width, 0);
        switch (pick(9)) {
        case 0: // random
            for (auto& b : row)
                b = byte();
            break;
        case 1: // sparse, like text: zeros and a few short marks
            for (unsigned marks = pick(4); marks--;) {
                std::size_t at = pick(static_cast<unsigned>(width));
                for (std::size_t k = at, e = std::min(width, at + 1 + pick(6)); k < e; ++k)
                    row[k] = byte();
            }
            break;
        case 2: // constant
            std::fill(row.begin(), row.end(), pick(3) ? std::uint8_t{0} : byte());
            break;
        case 3: // equal to the seed row
            if (previous.size() == width)
                row = previous;
            break;
        case 4: // near the seed row, changes spread far apart
            if (previous.size() == width)
                row = previous;
            for (unsigned changes = 1 + pick(12); changes--;)
                row[pick(static_cast<unsigned>(width))] = byte();
            break;
        case 5: // literal stretches ending just before, at and after 128 bytes, then a short run
            for (std::size_t k = 0; k < width;) {
                static constexpr unsigned literals[] = {1, 2, 124, 125, 126, 127, 128, 129, 130, 255, 256};
                static constexpr unsigned runs[] = {2, 3, 4, 128, 129};
                for (unsigned n = literals[pick(std::size(literals))]; n-- && k < width; ++k) {
                    // No byte equal to the one before: the stretch stays literal.
                    row[k] = byte();
                    if (k > 0 && row[k] == row[k - 1])
                        row[k] = static_cast<std::uint8_t>(row[k] + 1);
                }
                std::uint8_t v = byte();
                for (unsigned n = runs[pick(std::size(runs))]; n-- && k < width; ++k)
                    row[k] = v;
            }
            break;
        default: // runs around the 128-byte limits, from a small alphabet
            for (std::size_t k = 0; k < width;) {
                static constexpr unsigned lengths[] = {1,   1,   2,   2,   3,   4,   126,
                                                       127, 128, 129, 130, 255, 256, 257};
                unsigned n = pick(3) ? 1 + pick(5) : lengths[pick(std::size(lengths))];
                std::uint8_t v = static_cast<std::uint8_t>(pick(4));
                for (; n-- && k < width; ++k)
                    row[k] = v;
            }
            break;
        }
        return row;
    }

    std::uint8_t repeat() { return pick(10) ? 1 : static_cast<std::uint8_t>(2 + pick(254)); }
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

private:
    std::uint8_t byte() { return static_cast<std::uint8_t>(pick(256)); }
    std::mt19937 rng_;
};

struct Config {
    std::int16_t width;
    std::uint8_t bpp;
    std::uint16_t alignment;
    Invert invert;
};

// 100 chains of 100 rows each: 10,000 rows per coder.
std::vector<Config> configs()
{
    const std::int16_t widths[] = {1,  2,   3,   4,   7,   8,   9,   15,  16,  17,  31,  32,
                                   33, 126, 127, 128, 129, 130, 255, 256, 257, 300, 638, 1000};
    std::vector<Config> out;
    for (std::int16_t w : widths)
        for (std::uint16_t a : {1, 4})
            for (Invert inv : {Invert::No, Invert::Yes})
                out.push_back({w, 8, a, inv});
    // A 600-dpi mono row (R = 638) and a 24-bit row (R = 3003).
    for (Invert inv : {Invert::No, Invert::Yes}) {
        out.push_back({5100, 1, 1, inv});
        out.push_back({1001, 24, 4, inv});
    }
    return out;
}

constexpr int rowsPerChain = 100;

std::size_t rowBytesOf(const Config& c)
{
    return (static_cast<std::size_t>(c.bpp) * static_cast<std::size_t>(c.width) + 7) / 8;
}

} // namespace

TEST(RasterCodecs, PackBitsRoundTripsAndFollowsTheCuttingRules)
{
    RowMaker maker(2);
    int rows = 0;
    for (const Config& c : configs()) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " bpp " << int(c.bpp) << " alignment "
                                        << c.alignment << " invert " << int(c.invert));
        const std::size_t r = rowBytesOf(c);
        const std::size_t pad = (c.alignment - r % c.alignment) % c.alignment;
        const std::uint8_t mask = c.invert == Invert::Yes ? 0xFF : 0x00;
        RowSourceStage source(GRect(0, 0, c.width, rowsPerChain), c.bpp, static_cast<std::uint32_t>(r));
        std::vector<Bytes> input;
        for (int i = 0; i < rowsPerChain; ++i) {
            input.push_back(maker.next(r, input.empty() ? Bytes{} : input.back()));
            source.add(input.back());
        }
        GPackBitsStage coder(c.alignment, c.invert);
        coder.setSource(&source);
        ASSERT_EQ(1, coder.begin());
        for (const Bytes& row : input) {
            Bytes coded = rastertest::readOne(coder).bytes;
            ASSERT_LE(coded.size(), coder.maxRowBytes());
            Bytes expected = flipped(row, mask);
            expected.insert(expected.end(), pad, 0);
            auto decoded = drvtest::unpackBits(coded);
            ASSERT_TRUE(decoded.has_value());
            ASSERT_TRUE(drvtest::sameBytes(expected, *decoded));
            ASSERT_TRUE(drvtest::sameBytes(rastertest::packBitsByRules(expected), coded));
            ++rows;
        }
    }
    EXPECT_EQ(10'000, rows);
}

namespace {

// Rows from pieces whose edges fall everywhere around 64-byte blocks, their
// halves and groups of eight blocks: long runs on both sides of the 128-byte
// limit (128k + 1 included), chains of pairs after a run (each pair a repeat
// of its own, across block edges too), and literal stretches up to and past
// the limit, some padded so that the next piece starts on a block edge.
Bytes edgeRow(std::mt19937& rng, std::size_t width)
{
    static constexpr unsigned runs[] = {3,  4,   31,  32,  33,  62,  63,  64,  65,  95,  96,
                                        97, 126, 127, 128, 129, 130, 255, 256, 257, 258, 385};
    static constexpr unsigned chains[] = {1, 2, 3, 31, 32, 33, 40, 64, 65};
    static constexpr unsigned literals[] = {1, 2, 3, 62, 63, 64, 65, 125, 126, 127, 128, 129, 200};
    Bytes row;
    std::uint8_t last = 0;
    // A byte unlike the one before, so that pieces stay apart.
    auto fresh = [&] {
        std::uint8_t b = static_cast<std::uint8_t>(rng());
        last = b == last ? static_cast<std::uint8_t>(b + 1) : b;
        return last;
    };
    auto literal = [&](std::size_t n) {
        for (; n; --n)
            row.push_back(fresh());
    };
    while (row.size() < width) {
        switch (rng() % 5) {
        case 0:
            row.insert(row.end(), runs[rng() % std::size(runs)], fresh());
            break;
        case 1:
            row.insert(row.end(), 3 + rng() % 5, fresh());
            for (unsigned k = chains[rng() % std::size(chains)]; k; --k)
                row.insert(row.end(), 2, fresh());
            break;
        case 2:
            literal(literals[rng() % std::size(literals)]);
            break;
        case 3:
            literal((64 - row.size() % 64) % 64 + rng() % 3);
            break;
        default:
            literal(1 + rng() % 6);
            break;
        }
    }
    row.resize(width);
    return row;
}

// Codes `rows` through one stage and through the static coder, each against
// the byte-at-a-time coder.
void checkEdgeRows(const std::vector<Bytes>& rows, std::uint16_t alignment, Invert invert)
{
    const std::size_t r = rows.front().size();
    const std::size_t pad = (alignment - r % alignment) % alignment;
    const std::uint8_t mask = invert == Invert::Yes ? 0xFF : 0x00;
    RowSourceStage source(GRect(0, 0, static_cast<std::int16_t>(r), 1), 8, static_cast<std::uint32_t>(r));
    for (const Bytes& row : rows)
        source.add(row);
    GPackBitsStage coder(alignment, invert);
    coder.setSource(&source);
    ASSERT_EQ(1, coder.begin());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        Bytes expected = flipped(rows[i], mask);
        expected.insert(expected.end(), pad, 0);
        ASSERT_TRUE(
            drvtest::sameBytes(rastertest::packBitsByRules(expected), rastertest::readOne(coder).bytes));
        Bytes coded(GPackBitsStage::maxEncodedBytes(static_cast<std::uint32_t>(r)));
        coded.resize(
            GPackBitsStage::encode(rows[i].data(), static_cast<std::uint32_t>(r), coded.data(), mask));
        ASSERT_TRUE(drvtest::sameBytes(rastertest::packBitsByRules(flipped(rows[i], mask)), coded));
    }
}

void checkBlockEdges()
{
    std::mt19937 rng(23);
    for (std::size_t width :
         {64u, 65u, 127u, 128u, 129u, 200u, 511u, 512u, 513u, 638u, 1024u, 1025u, 4097u}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<Bytes> rows;
        for (int i = 0; i < 60; ++i) {
            // Rows come again now and then, short codings and long ones
            // alike: a repeat is sent as the coding before.
            if (i % 7 == 3 || i % 7 == 4)
                rows.push_back(rows.back());
            else if (i % 7 == 6)
                rows.push_back(flipped(rows.back(), 0x5A)); // as many runs, other bytes
            else
                rows.push_back(edgeRow(rng, width));
        }
        for (std::uint16_t alignment : {1, 4})
            for (Invert invert : {Invert::No, Invert::Yes})
                checkEdgeRows(rows, alignment, invert);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Rows equal to the one before but in one byte, at block and group edges
// and at the row's end, each coded again: a row is compared with the one
// before a block or four at a time.
void checkOneByteChanges()
{
    std::mt19937 rng(29);
    for (std::size_t width : {1u, 63u, 64u, 65u, 255u, 256u, 257u, 638u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<Bytes> rows{edgeRow(rng, width)};
        for (std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{191},
                               std::size_t{255}, std::size_t{256}, width - 2, width - 1}) {
            if (at >= width)
                continue;
            rows.push_back(rows.back());
            rows.push_back(rows.back());
            rows.back()[at] ^= 0x01;
        }
        for (std::uint16_t alignment : {1, 4})
            for (Invert invert : {Invert::No, Invert::Yes})
                checkEdgeRows(rows, alignment, invert);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

// Runs are found a word of 64 bytes at a time, eight words at once with
// AVX-512, and written a block at a time: every edge of a run, a chain of
// pairs or a literal around a block or a group of blocks follows the rules,
// with AVX-512 and without.
TEST(RasterCodecs, PackBitsFollowsTheRulesAcrossBlockEdges)
{
    underEachForm(checkBlockEdges);
}

TEST(RasterCodecs, PackBitsCodesAgainARowChangedInOneByte)
{
    underEachForm(checkOneByteChanges);
}

TEST(RasterCodecs, DeltaRowRoundTripsAndFollowsTheGroupingRules)
{
    RowMaker maker(3);
    int rows = 0;
    for (const Config& c : configs()) {
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << " bpp " << int(c.bpp) << " invert " << int(c.invert));
        const std::size_t r = rowBytesOf(c);
        const std::uint8_t mask = c.invert == Invert::Yes ? 0xFF : 0x00;
        RowSourceStage source(GRect(0, 0, c.width, rowsPerChain), c.bpp, static_cast<std::uint32_t>(r));
        std::vector<Bytes> input;
        for (int i = 0; i < rowsPerChain; ++i) {
            input.push_back(maker.next(r, input.empty() ? Bytes{} : input.back()));
            source.add(input.back());
        }
        GDeltaRowStage coder(c.alignment, c.invert);
        coder.setSource(&source);
        ASSERT_EQ(1, coder.begin());
        // The printer's seed holds what it printed and starts at zeros; the
        // rules coder's holds source rows, so it starts at the mask.
        Bytes printed(r, 0);
        Bytes rulesSeed(r, mask);
        for (const Bytes& row : input) {
            Bytes coded = rastertest::readOne(coder).bytes;
            ASSERT_LE(coded.size(), coder.maxRowBytes());
            ASSERT_TRUE(decodeMethod3(coded, printed));
            ASSERT_TRUE(drvtest::sameBytes(row, flipped(printed, mask)));
            ASSERT_TRUE(drvtest::sameBytes(rulesMethod3(row, rulesSeed, mask), coded));
            ++rows;
        }
        EXPECT_TRUE(drvtest::sameBytes(input.back(), Bytes(coder.seedRow(), coder.seedRow() + r)));
    }
    EXPECT_EQ(10'000, rows);
}

namespace {

// Text-like changes: marks of 1 to 20 bytes after gaps from 1 byte to past
// two offset bytes, many to a row.
Bytes markedRow(std::mt19937& rng, Bytes row)
{
    static constexpr std::size_t gaps[] = {1, 2, 5, 30, 31, 32, 285, 286, 287, 540, 541, 600};
    for (std::size_t k = rng() % 40; k < row.size();) {
        for (std::size_t e = std::min(row.size(), k + 1 + (rng() % 8 ? rng() % 8 : rng() % 20)); k < e; ++k)
            row[k] = static_cast<std::uint8_t>(row[k] + 1);
        k += rng() % 4 ? 1 + rng() % 12 : gaps[rng() % std::size(gaps)];
    }
    return row;
}

// Codes rows through readRow and through encodeRow, the latter from buffers
// of exactly R bytes; the outputs are exactly maxRowBytes long, so that the
// address sanitizer sees any access past them. Each coding is checked
// against the rules coder. Rows change sparsely, like text, densely (many
// runs in every 64-byte block) or not at all, with runs ending at every
// place near the row's end.
void checkExactBuffers()
{
    RowMaker maker(23);
    std::mt19937 rng(29);
    std::vector<std::int16_t> widths;
    for (std::int16_t width = 1; width <= 200; ++width)
        widths.push_back(width);
    for (std::int16_t width : {255, 256, 257, 638, 1000, 2000, 4001})
        widths.push_back(width);
    for (std::int16_t width : widths) {
        const std::size_t r = static_cast<std::size_t>(width);
        std::vector<Bytes> rows;
        for (int i = 0; i < 12; ++i) {
            const Bytes previous = rows.empty() ? Bytes(r, 0) : rows.back();
            if (i % 3 == 1) {
                // Every other byte changed, or all but a few.
                Bytes row = previous;
                for (std::size_t k = 0; k < r; ++k) {
                    if (i % 2 ? k % 2 == 0 : rng() % 8 != 0)
                        row[k] = static_cast<std::uint8_t>(row[k] + 1);
                }
                rows.push_back(std::move(row));
            } else {
                rows.push_back(i % 3 ? markedRow(rng, previous) : maker.next(r, previous));
            }
        }
        for (Invert invert : {Invert::No, Invert::Yes}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " invert " << int(invert));
            const std::uint8_t mask = invert == Invert::Yes ? 0xFF : 0x00;
            RowSourceStage source(GRect(0, 0, width, 1), 8, static_cast<std::uint32_t>(r));
            for (const Bytes& row : rows)
                source.add(row);
            GDeltaRowStage chained(1, invert);
            GDeltaRowStage direct(1, invert);
            chained.setSource(&source);
            direct.setSource(&source);
            ASSERT_EQ(1, chained.begin());
            ASSERT_EQ(1, direct.begin());
            Bytes seed(r, mask);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "row " << i);
                const Bytes& row = rows[i];
                const Bytes expected = rulesMethod3(row, seed, mask);
                ASSERT_TRUE(drvtest::sameBytes(expected, rastertest::readOne(chained).bytes));
                auto in = std::make_unique<std::uint8_t[]>(r);
                std::copy(row.begin(), row.end(), in.get());
                auto out = std::make_unique<std::uint8_t[]>(direct.maxRowBytes());
                const std::uint32_t length = direct.encodeRow(in.get(), out.get());
                ASSERT_LE(length, direct.maxRowBytes());
                ASSERT_TRUE(drvtest::sameBytes(expected, Bytes(out.get(), out.get() + length)));
                ASSERT_TRUE(drvtest::sameBytes(row, Bytes(direct.seedRow(), direct.seedRow() + r)));
            }
        }
    }
}

} // namespace

TEST(RasterCodecs, DeltaRowReadsAndWritesOnlyTheRowsBuffers)
{
    underEachForm(checkExactBuffers);
}

// A source may deliver more than R bytes; those past R are no part of the
// row, however they change. Rows equal to the seed in their R bytes code
// to nothing.
TEST(RasterCodecs, DeltaRowCodesOnlyTheRowsBytes)
{
    std::mt19937 rng(31);
    for (std::int16_t width : {1, 5, 63, 64, 65, 127, 128, 200, 638}) {
        const std::size_t r = static_cast<std::size_t>(width);
        for (std::size_t extra : {1u, 7u, 63u, 64u, 70u}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " extra " << extra);
            RowSourceStage source(GRect(0, 0, width, 1), 8, static_cast<std::uint32_t>(r + extra));
            std::vector<Bytes> rows;
            Bytes row(r, 0);
            for (int i = 0; i < 8; ++i) {
                // Rows 2 and 6 change the row's last byte; the others repeat
                // the row before in their R bytes.
                if (i % 2 == 0 && i % 4 != 0)
                    row[r - 1] = static_cast<std::uint8_t>(row[r - 1] + 1);
                Bytes delivered = row;
                for (std::size_t k = 0; k < extra; ++k)
                    delivered.push_back(static_cast<std::uint8_t>(rng()));
                source.add(delivered);
                rows.push_back(row);
            }
            GDeltaRowStage coder(1, Invert::No);
            coder.setSource(&source);
            ASSERT_EQ(1, coder.begin());
            Bytes seed(r, 0);
            for (const Bytes& expected : rows) {
                const Bytes coded = rastertest::readOne(coder).bytes;
                ASSERT_TRUE(drvtest::sameBytes(rulesMethod3(expected, seed, 0), coded));
            }
        }
    }
}

TEST(RasterCodecs, AdaptiveRoundTripsWithSeedAndDuplicateRows)
{
    RowMaker maker(5);
    int rows = 0;
    for (Config c : configs()) {
        c.alignment = 1; // the only alignment the stage is built for
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << " bpp " << int(c.bpp) << " invert " << int(c.invert));
        const std::size_t r = rowBytesOf(c);
        const std::uint8_t mask = c.invert == Invert::Yes ? 0xFF : 0x00;
        RowSourceStage source(GRect(0, 0, c.width, rowsPerChain), c.bpp, static_cast<std::uint32_t>(r));
        std::vector<Bytes> input;
        std::vector<std::uint8_t> repeats;
        for (int i = 0; i < rowsPerChain; ++i) {
            input.push_back(maker.next(r, input.empty() ? Bytes{} : input.back()));
            repeats.push_back(maker.repeat());
            source.add(input.back(), repeats.back());
        }
        GAdaptiveStage coder(c.alignment, c.invert);
        coder.setSource(&source);
        ASSERT_EQ(1, coder.begin());
        const std::uint32_t threshold = static_cast<std::uint32_t>(r / 3);
        Bytes printerSeed(r, 0);
        Bytes rulesSeed(r, mask);
        bool firstOfBlock = true;
        for (std::size_t i = 0; i < input.size(); ++i) {
            const Bytes& row = input[i];
            if (maker.pick(16) == 0) {
                // A new transfer: both sides start again from a zero seed.
                coder.resetSeedRow();
                printerSeed.assign(r, 0);
                rulesSeed.assign(r, mask);
                firstOfBlock = true;
            }
            rastertest::Delivered d = rastertest::readOne(coder);
            ASSERT_LE(d.bytes.size(), coder.maxRowBytes());

            // Decoded: the row, standing for all its repeats in one send.
            std::vector<Bytes> decoded;
            ASSERT_TRUE(decodeMethod5(d.bytes, printerSeed, decoded));
            ASSERT_EQ(repeats[i], decoded.size());
            for (const Bytes& out : decoded)
                ASSERT_TRUE(drvtest::sameBytes(flipped(row, mask), out));
            EXPECT_EQ(1, d.repeat);
            EXPECT_EQ(repeats[i], d.covered);

            // The block, from the rules.
            std::uint32_t seedMatches = 0, sameAsBefore = 0;
            for (std::size_t k = 0; k < r; ++k) {
                seedMatches += !firstOfBlock && row[k] == rulesSeed[k];
                sameAsBefore += k > 0 && row[k] == row[k - 1];
            }
            firstOfBlock = false;
            Bytes data;
            std::uint8_t method;
            if (seedMatches < threshold && sameAsBefore < threshold) {
                method = 0;
                data = flipped(row, mask);
                rulesSeed = row;
            } else if (sameAsBefore > seedMatches) {
                method = 2;
                data = rastertest::packBitsByRules(flipped(row, mask));
                rulesSeed = row;
            } else {
                method = 3;
                data = rulesMethod3(row, rulesSeed, mask);
            }
            Bytes block = {method, static_cast<std::uint8_t>(data.size() >> 8),
                           static_cast<std::uint8_t>(data.size())};
            block.insert(block.end(), data.begin(), data.end());
            if (repeats[i] > 1)
                block.insert(block.end(), {5, 0, static_cast<std::uint8_t>(repeats[i] - 1)});
            ASSERT_TRUE(drvtest::sameBytes(block, d.bytes));
            ++rows;
        }
    }
    EXPECT_EQ(10'000, rows);
}

namespace {

// A row of `r` bytes with exactly `seedMatches` bytes equal to `base` and
// `pairs` bytes equal to the byte before, the rest different from both.
// `base` must hold no two equal bytes closer than 127 and only bytes below
// 0x80: other bytes of the row are base bytes with the top bit set. Matches
// and pairs take every other position each, which of them picked at random.
Bytes rowWithCounts(const Bytes& base, std::uint32_t seedMatches, std::uint32_t pairs, std::mt19937& rng)
{
    Bytes row = flipped(base, 0x80);
    const std::size_t matchParity = rng() % 2;
    std::vector<std::size_t> matchAt, pairAt;
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k % 2 == matchParity)
            matchAt.push_back(k);
        else if (k > 0)
            pairAt.push_back(k);
    }
    std::shuffle(matchAt.begin(), matchAt.end(), rng);
    std::shuffle(pairAt.begin(), pairAt.end(), rng);
    for (std::size_t k = 0; k < std::min<std::size_t>(seedMatches, matchAt.size()); ++k)
        row[matchAt[k]] = base[matchAt[k]];
    for (std::size_t k = 0; k < std::min<std::size_t>(pairs, pairAt.size()); ++k)
        row[pairAt[k]] = row[pairAt[k] - 1];
    return row;
}

void checkAdaptiveChoices()
{
    std::mt19937 rng(23);
    std::vector<std::int16_t> widths;
    for (std::int16_t w = 1; w <= 200; ++w)
        widths.push_back(w);
    for (std::int16_t w : {255, 256, 257, 638, 1000, 3003})
        widths.push_back(w);
    for (std::int16_t width : widths) {
        const std::size_t r = static_cast<std::size_t>(width);
        const std::uint32_t t = static_cast<std::uint32_t>(r / 3);
        Bytes base(r);
        for (std::size_t k = 0; k < r; ++k)
            base[k] = static_cast<std::uint8_t>((k + r) % 127);
        // Seed matches and repeats on each side of the threshold and of each other.
        const std::uint32_t lo = t ? t - 1 : 0;
        const std::pair<std::uint32_t, std::uint32_t> counts[] = {
            {lo, lo}, {lo, t}, {t, lo}, {t, t}, {t, t + 1}, {t + 1, t}, {0, t}, {t, 0}, {0, 0}};
        for (Invert invert : {Invert::No, Invert::Yes}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " invert " << int(invert));
            const std::uint8_t mask = invert == Invert::Yes ? 0xFF : 0x00;
            // The base row before each counted row, so that the counts are
            // taken against it.
            std::vector<Bytes> rows;
            for (auto [matches, pairs] : counts) {
                rows.push_back(base);
                rows.push_back(rowWithCounts(base, matches, pairs, rng));
            }
            // Equal to the seed twice, then changed in the last byte only.
            rows.push_back(rows.back());
            rows.push_back(rows.back());
            rows.push_back(rows.back());
            rows.back().back() ^= 1;
            rows.push_back(rows.back());
            RowSourceStage source(GRect(0, 0, width, 1), 8, static_cast<std::uint32_t>(r));
            for (const Bytes& row : rows)
                source.add(row);
            GAdaptiveStage coder(1, invert);
            coder.setSource(&source);
            ASSERT_EQ(1, coder.begin());
            Bytes seed(r, mask);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Bytes expected = adaptiveBlockByRules(rows[i], seed, i == 0, mask);
                ASSERT_TRUE(drvtest::sameBytes(expected, rastertest::readOne(coder).bytes)) << "row " << i;
            }
        }
    }
}

} // namespace

// The method turns on counts of the whole row: rows whose counts sit on
// the threshold and on each other, at every width up to beyond a few
// blocks, with every form of the counting.
TEST(RasterCodecs, AdaptiveChoosesByExactCountsAtEveryWidth)
{
    underEachForm(checkAdaptiveChoices, true);
}

TEST(RasterCodecs, WorstCaseRowsStayWithinMaxRowBytes)
{
    // Rows built to defeat run-length coding: no three equal bytes, pairs
    // placed across the 128-byte literal limit, and endings that pull pad
    // bytes into a literal. Every alignment, not only the ones the
    // back-ends use.
    for (std::uint16_t alignment = 1; alignment <= 8; ++alignment) {
        for (std::int16_t width = 1; width <= 400; ++width) {
            for (int variant = 0; variant < 4; ++variant) {
                Bytes row(static_cast<std::size_t>(width));
                for (std::size_t k = 0; k < row.size(); ++k) {
                    // 1 2 1 2 ... never three in a row; variants add pairs or end in zeros.
                    row[k] = static_cast<std::uint8_t>(1 + k % 2);
                    if (variant == 1 && k % 128 == 127)
                        row[k] = row[k - 1];
                    if (variant == 2 && k + 1 == row.size())
                        row[k] = 0;
                    if (variant == 3 && k % 3 == 2)
                        row[k] = row[k - 1];
                }
                for (Invert invert : {Invert::No, Invert::Yes}) {
                    RowSourceStage source(GRect(0, 0, width, 1), 8, static_cast<std::uint32_t>(width));
                    source.add(row);
                    GPackBitsStage coder(alignment, invert);
                    coder.setSource(&source);
                    ASSERT_EQ(1, coder.begin());
                    ASSERT_LE(rastertest::readOne(coder).bytes.size(), coder.maxRowBytes())
                        << "alignment " << alignment << " width " << width << " variant " << variant;
                }
            }
        }
    }
}

TEST(RasterCodecs, EncodeAppliesAnyMaskToDataBytesOnly)
{
    Bytes in = rastertest::hex("41 42 42 42 43 44");
    Bytes plain(GPackBitsStage::maxEncodedBytes(6));
    Bytes masked(plain.size());
    plain.resize(GPackBitsStage::encode(in.data(), 6, plain.data()));
    masked.resize(GPackBitsStage::encode(in.data(), 6, masked.data(), 0x0F));
    EXPECT_EQ(rastertest::hex("00 41 FE 42 01 43 44"), plain);
    EXPECT_EQ(rastertest::hex("00 4E FE 4D 01 4C 4B"), masked);
}

namespace {

// A row changed from `previous` at all but about one byte in `keepOneIn`,
// as the rows of a photograph change: many runs of a few changed bytes.
Bytes denseChanges(std::mt19937& rng, const Bytes& previous, unsigned keepOneIn)
{
    Bytes row = previous;
    for (auto& b : row) {
        if (rng() % keepOneIn != 0)
            b = static_cast<std::uint8_t>(b + 1 + rng() % 255);
    }
    return row;
}

// Codes `rows` through one chain of each coder and checks every coded row
// against the byte-at-a-time coders.
void checkAgainstRules(const std::vector<Bytes>& rows, std::int16_t width, std::uint16_t alignment,
                       Invert invert)
{
    const std::size_t r = static_cast<std::size_t>(width);
    const std::size_t pad = (alignment - r % alignment) % alignment;
    const std::uint8_t mask = invert == Invert::Yes ? 0xFF : 0x00;
    RowSourceStage packSource(GRect(0, 0, width, 1), 8, static_cast<std::uint32_t>(r));
    RowSourceStage deltaSource(GRect(0, 0, width, 1), 8, static_cast<std::uint32_t>(r));
    for (const Bytes& row : rows) {
        packSource.add(row);
        deltaSource.add(row);
    }
    GPackBitsStage packBits(alignment, invert);
    GDeltaRowStage deltaRow(alignment, invert);
    packBits.setSource(&packSource);
    deltaRow.setSource(&deltaSource);
    ASSERT_EQ(1, packBits.begin());
    ASSERT_EQ(1, deltaRow.begin());
    Bytes seed(r, mask);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        Bytes expected = flipped(rows[i], mask);
        expected.insert(expected.end(), pad, 0);
        ASSERT_TRUE(
            drvtest::sameBytes(rastertest::packBitsByRules(expected), rastertest::readOne(packBits).bytes));
        ASSERT_TRUE(
            drvtest::sameBytes(rulesMethod3(rows[i], seed, mask), rastertest::readOne(deltaRow).bytes));
    }

    // The static coder, from an odd address in a buffer that ends with the row.
    for (std::size_t offset : {1u, 3u}) {
        const Bytes& row = rows.back();
        Bytes buffer(offset + r);
        std::copy(row.begin(), row.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        Bytes coded(GPackBitsStage::maxEncodedBytes(static_cast<std::uint32_t>(r)));
        coded.resize(GPackBitsStage::encode(buffer.data() + offset, static_cast<std::uint32_t>(r),
                                            coded.data(), mask));
        ASSERT_TRUE(drvtest::sameBytes(rastertest::packBitsByRules(flipped(row, mask)), coded))
            << "offset " << offset;
    }
}

void checkWidths()
{
    RowMaker maker(17);
    std::mt19937 rng(5);
    for (std::int16_t width = 1; width <= 300; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<Bytes> rows;
        for (int i = 0; i < 12; ++i) {
            const Bytes previous = rows.empty() ? Bytes(static_cast<std::size_t>(width), 0) : rows.back();
            // Dense rows come two in a row: the delta coder picks its form
            // for a row from the one before.
            rows.push_back(i % 3 != 0 ? denseChanges(rng, previous, i % 2 ? 3 : 9)
                                      : maker.next(static_cast<std::size_t>(width), previous));
        }
        for (std::uint16_t alignment : {1, 4})
            for (Invert invert : {Invert::No, Invert::Yes})
                checkAgainstRules(rows, width, alignment, invert);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Changed stretches longer than one wide store (56 bytes out of 64),
    // several of them, ending at every place near the row's end, after
    // gaps that need offset bytes.
    std::mt19937 longRng(11);
    for (std::int16_t width : {57, 63, 64, 65, 112, 113, 120, 127, 128, 129, 200, 447, 638, 1000, 3003}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<Bytes> rows;
        for (int i = 0; i < 16; ++i) {
            const Bytes previous = rows.empty() ? Bytes(static_cast<std::size_t>(width), 0) : rows.back();
            // Short runs (rows 1 and 2 of every four) take the block form.
            Bytes row = denseChanges(longRng, previous, i % 4 == 3 ? 2 : i % 4 == 0 ? 60 + 50 * (i % 3) : 3);
            if (i % 4 == 2) {
                // Short runs around one long stretch of changes.
                const std::size_t from = longRng() % row.size();
                const std::size_t to = std::min(row.size(), from + 56 + longRng() % 160);
                for (std::size_t k = from; k < to; ++k)
                    row[k] = static_cast<std::uint8_t>(previous[k] + 1);
            }
            if (i % 8 == 6 && width > 400) {
                // Blocks of nothing changed, then a change near a block's end.
                const std::size_t to = (row.size() / 64 - 1) * 64 + 60;
                std::copy(previous.begin() + static_cast<std::ptrdiff_t>(to - 300),
                          previous.begin() + static_cast<std::ptrdiff_t>(to),
                          row.begin() + static_cast<std::ptrdiff_t>(to - 300));
                row[to] = static_cast<std::uint8_t>(previous[to] + 1);
            }
            if (i % 5 == 4) {
                // A long unchanged stretch in the middle.
                std::size_t from = row.size() / 4;
                std::copy(previous.begin() + static_cast<std::ptrdiff_t>(from),
                          previous.begin() + static_cast<std::ptrdiff_t>(from + row.size() / 2),
                          row.begin() + static_cast<std::ptrdiff_t>(from));
            }
            rows.push_back(std::move(row));
        }
        for (Invert invert : {Invert::No, Invert::Yes})
            checkAgainstRules(rows, width, 1, invert);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Dense rows, each with one unchanged gap around the longest offset a
    // command byte holds alone (30), ending around block edges or reaching
    // back to the row's start: the block form codes up to 30 in place and
    // hands longer ones to the run list, also in the middle of a row.
    std::mt19937 gapRng(13);
    constexpr std::int16_t gapWidth = 300;
    std::vector<Bytes> rows{denseChanges(gapRng, Bytes(gapWidth, 0), 3)};
    for (std::size_t gap : {29u, 30u, 31u, 32u, 64u, 94u, 95u}) {
        for (std::size_t edge : {64u, 128u, 192u}) {
            for (std::size_t end = edge - 3; end <= edge + 3; ++end) {
                const Bytes& previous = rows.back();
                Bytes row = denseChanges(gapRng, previous, 3);
                const std::size_t from = end > gap ? end - gap : 0;
                std::copy(previous.begin() + static_cast<std::ptrdiff_t>(from),
                          previous.begin() + static_cast<std::ptrdiff_t>(end),
                          row.begin() + static_cast<std::ptrdiff_t>(from));
                row[end] = static_cast<std::uint8_t>(previous[end] + 1);
                if (from > 0)
                    row[from - 1] = static_cast<std::uint8_t>(previous[from - 1] + 1);
                rows.push_back(std::move(row));
            }
        }
    }
    for (Invert invert : {Invert::No, Invert::Yes})
        checkAgainstRules(rows, gapWidth, 1, invert);
}

} // namespace

// The coders write short runs with fixed-size stores and, on processors
// with AVX-512, with wider ones; both forms follow the rules for every row
// length, around the 128-byte limits and near the row's end.
TEST(RasterCodecs, EveryFormFollowsTheRulesForEveryWidth)
{
    underEachForm(checkWidths);
}
