// The byte marks the row encoders walk, against their definitions byte by
// byte: whatever the vector path, every row length, alignment and run
// pattern gives the same bits.

#include "RasterScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Bits = std::vector<std::uint64_t>;

bool bit(const Bits& bits, std::uint32_t i)
{
    return (bits[i / 64] >> (i % 64) & 1) != 0;
}

// Rows from a small alphabet with runs of the lengths that matter to the
// coders, so that pairs, triples and long runs abound.
std::vector<std::uint8_t> makeRow(std::mt19937& rng, std::uint32_t n)
{
    static constexpr std::uint32_t lengths[] = {1, 1, 1, 2, 2, 3, 4, 63, 64, 65, 127, 128, 129};
    std::vector<std::uint8_t> row;
    while (row.size() < n) {
        std::uint32_t length = lengths[rng() % std::size(lengths)];
        row.insert(row.end(), length, static_cast<std::uint8_t>(rng() % 3));
    }
    row.resize(n);
    return row;
}

} // namespace

namespace {

void checkMarks()
{
    std::mt19937 rng(11);
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    for (std::uint32_t n : {255u, 256u, 257u, 638u, 7650u})
        lengths.push_back(n);
    for (std::uint32_t n : lengths) {
        for (std::uint32_t offset : {0u, 1u, 7u}) {
            SCOPED_TRACE(testing::Message() << "length " << n << " offset " << offset);
            // Rows sit at an odd offset inside a larger buffer whose other bytes
            // must not be read into the marks.
            std::vector<std::uint8_t> a = makeRow(rng, n + offset + 70);
            std::vector<std::uint8_t> b = a;
            for (std::uint32_t k = 0; k < n; k += 1 + rng() % 5)
                b[offset + k] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            const std::uint8_t* row = a.data() + offset;
            const std::uint8_t* seed = b.data() + offset;
            const std::uint32_t words = rasterScan::maskWords(n);
            // Stale bits from an earlier row must not survive.
            Bits pairs(words, ~0ull), edges(words, ~0ull), diffs(words, ~0ull);
            rasterScan::markPairs(row, n, pairs.data());
            rasterScan::markLongRuns(pairs.data(), n, edges.data());
            std::uint64_t any = rasterScan::markDiffs(row, seed, n, diffs.data());
            // The byte-at-a-time forms, which other processors use, agree.
            Bits scalarPairs(words, 0), scalarDiffs(words, 0);
            rasterScan::scalar::markPairs(row, 0, n, scalarPairs.data());
            rasterScan::scalar::markDiffs(row, seed, 0, n, scalarDiffs.data());
            EXPECT_EQ(scalarPairs, pairs);
            EXPECT_EQ(scalarDiffs, diffs);

            bool anyExpected = false;
            std::uint32_t pairCount = 0;
            for (std::uint32_t i = 0; i < words * 64; ++i) {
                auto at = [&](std::uint32_t k) { return row[k]; };
                bool pair = i + 1 < n && at(i) == at(i + 1);
                bool triple = i + 2 < n && pair && at(i + 1) == at(i + 2);
                bool start = triple && (i == 0 || at(i - 1) != at(i));
                bool end = i < n && i >= 2 && at(i) == at(i - 1) && at(i) == at(i - 2) &&
                           (i + 1 == n || at(i + 1) != at(i));
                bool diff = i < n && row[i] != seed[i];
                anyExpected |= diff;
                pairCount += pair;
                ASSERT_EQ(pair, bit(pairs, i)) << "pair at " << i;
                ASSERT_EQ(start || end, bit(edges, i)) << "run edge at " << i;
                ASSERT_EQ(diff, bit(diffs, i)) << "difference at " << i;
            }
            EXPECT_EQ(anyExpected, any != 0);
            if (n > 0) {
                bool uniform = std::all_of(row, row + n, [row](std::uint8_t x) { return x == row[0]; });
                EXPECT_EQ(uniform, rasterScan::allEqual(row, n));
                std::vector<std::uint8_t> flat(n, row[0]);
                flat[rng() % n] ^= 1;
                EXPECT_EQ(n == 1, rasterScan::allEqual(flat.data(), n));
                EXPECT_TRUE(rasterScan::allEqual(b.data(), 1));
            }
            EXPECT_EQ(pairCount, rasterScan::countBits(pairs.data(), n));

            // The scans find the edges in order.
            std::uint32_t from = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (bit(edges, i)) {
                    ASSERT_EQ(i, rasterScan::nextSet(edges.data(), from, n));
                    from = i + 1;
                }
            }
            EXPECT_EQ(n, rasterScan::nextSet(edges.data(), from, n));
            for (std::uint32_t i = 0; i < n; i += 1 + rng() % 9) {
                std::uint32_t clear = i;
                while (clear < n && bit(pairs, clear))
                    ++clear;
                ASSERT_EQ(clear, rasterScan::nextClear(pairs.data(), i, n)) << "from " << i;
            }

            std::vector<std::uint8_t> flipped(n + 1, 0x5A);
            rasterScan::copyXor(flipped.data(), row, n, 0xFF);
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(static_cast<std::uint8_t>(~row[i]), flipped[i]);
            EXPECT_EQ(0x5A, flipped[n]);
        }
    }
}

} // namespace

TEST(RasterScan, MarksMatchTheirDefinitionsForEveryLengthAndAlignment)
{
    checkMarks();
#if DRV_RASTER_AVX2
    // Again with the baseline forms where the wider ones ran.
    if (rasterScan::avx2::enabled()) {
        rasterScan::avx2::enabled() = false;
        checkMarks();
        rasterScan::avx2::enabled() = true;
    }
#endif
}

// The position lists the coders walk: empty, sparse, dense and full words,
// more than 8 and more than 16 bits in one word, from either form.
TEST(RasterScan, PositionsListEverySetBitInOrder)
{
    std::mt19937_64 rng(3);
    for (std::uint32_t words : {1u, 2u, 3u, 12u, 121u}) {
        Bits bits(words);
        for (int trial = 0; trial < 40; ++trial) {
            for (auto& w : bits) {
                switch (rng() % 5) {
                case 0:
                    w = 0;
                    break;
                case 1:
                    w = std::uint64_t{1} << (rng() % 64);
                    break;
                case 2:
                    w = rng() & rng() & rng();
                    break; // about 8 bits
                case 3:
                    w = rng();
                    break; // about 32 bits
                default:
                    w = ~std::uint64_t{0};
                    break;
                }
            }
            std::vector<std::uint32_t> expected;
            for (std::uint32_t i = 0; i < words * 64; ++i)
                if (bit(bits, i))
                    expected.push_back(i);
            std::vector<std::uint32_t> pos(rasterScan::positionSlots(words * 64), 0xDEAD);
            std::uint32_t count = rasterScan::scalar::positionsOf(bits.data(), words, pos.data());
            ASSERT_EQ(expected, std::vector<std::uint32_t>(pos.begin(), pos.begin() + count));
#if DRV_RASTER_AVX2
            if (rasterScan::avx512::enabled()) {
                std::vector<std::uint32_t> wide(pos.size(), 0xDEAD);
                count = rasterScan::avx512::positionsOf(bits.data(), words, wide.data());
                ASSERT_EQ(expected, std::vector<std::uint32_t>(wide.begin(), wide.begin() + count));
            }
#endif
        }
    }
}
