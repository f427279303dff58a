// The LZW codec: golden code streams, width growth and dictionary reset,
// round trips, and expand's refusal of damaged streams.

#include "GLzwCodec.h"

#include "GBitStream.h"
#include "GoldenBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Checks the return with EXPECT_EQ, which records a failure and carries on; gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::string compressed(const std::string& input)
{
    GLzwCodec codec;
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(codec.compress(in, out), 1);
    return out.str();
}

// Pairs the return value of expand with whatever bytes it had put by then, so a failed run can
// still be checked for its partial output.
struct Expanded {
    int result;
    std::string output;
};

Expanded expanded(const std::string& stream)
{
    GLzwCodec codec;
    std::istringstream in(stream);
    std::ostringstream out;
    int result = codec.expand(in, out);
    return {result, out.str()};
}

// The codes of a stream as the format defines them: 257 widens the next
// code, 258 starts again at 9 bits. Stops after the end code or the input.
std::vector<std::uint32_t> codesOf(const std::string& stream)
{
    std::istringstream in(stream);
    GBitStream bits(in);
    std::vector<std::uint32_t> codes;
    int width = 9;
    std::uint32_t code = 0;
    // The widening code itself is read at the old width; only the code after it is one bit longer.
    // Stopping at 256 keeps the padding bits of the last byte from being read as a code.
    while (bits.readBits(code, width)) {
        codes.push_back(code);
        if (code == 256)
            break;
        if (code == 257)
            ++width;
        if (code == 258)
            width = 9;
    }
    return codes;
}

// A hand-made stream of (code, width) pairs.
std::string streamOf(const std::vector<std::pair<std::uint32_t, int>>& codes)
{
    std::ostringstream out;
    {
        // The inner block ends the GBitStream's life before out.str() is taken, so the string is
        // read only after its destructor has run.
        GBitStream bits(out);
        for (auto [code, width] : codes)
            EXPECT_EQ(bits.writeBits(code, width), 1);
    }
    return out.str();
}

std::string randomBytes(std::size_t n, std::uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, so the test data is the same with
    // each library. A distribution would not give that guarantee, hence the plain mask.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST(GLzwCodec, GoldenStreams)
{
    struct Case {
        const char* name;
        std::string input;
        drvtest::Bytes expected;
    } cases[] = {
        {"empty input: the end code twice", "", {0x80, 0x40, 0x00}},
        {"one byte: its code and the end code", "a", {0x30, 0xC0, 0x00}},
        {"abab: a, b, 259, end", "abab", {0x30, 0x98, 0xA0, 0x70, 0x00}},
        {"aaa: a, 259 used as it is defined, end", "aaa", {0x30, 0xC0, 0xE0, 0x00}},
    };
    // Codes are packed from the highest bit down: for "aaa", 97, 259 and 256 in 9 bits give
    // 001100001 100000011 100000000, padded to 30 C0 E0 00. Here 259 arrives before the decoder
    // has finished defining it, so it must be built from the previous string plus its own first
    // byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = compressed(c.input);
        EXPECT_TRUE(drvtest::sameBytes(c.expected, drvtest::toBytes(stream)));
        Expanded back = expanded(stream);
        EXPECT_EQ(back.result, 1);
        EXPECT_EQ(back.output, c.input);
    }
}

TEST(GLzwCodec, WidthGrowsWhenTheNextCodeReaches512)
{
    // Every adjacent pair of 0, 1, ..., 253 is new: 253 strings are defined,
    // the last one as code 511, so the encoder widens after writing 252.
    std::string input;
    for (int i = 0; i <= 253; ++i)
        input.push_back(static_cast<char>(i));
    const std::string stream = compressed(input);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i <= 252; ++i)
        expected.push_back(i);
    // Strings are numbered from 259, so the pair (252, 253) becomes 259 + 252 = 511. The next
    // code, 512, needs 10 bits: 257 still goes out in 9, then 253 and 256 in 10.
    expected.insert(expected.end(), {257, 253, 256});
    EXPECT_EQ(codesOf(stream), expected);
    // 254 codes of 9 bits and 2 of 10.
    EXPECT_EQ(stream.size(), (254u * 9 + 2 * 10 + 7) / 8);
    EXPECT_EQ(expanded(stream).output, input);
}

TEST(GLzwCodec, RoundTrips)
{
    std::string periodic;
    // The literal has 15 characters, so the index never reaches its terminating null.
    for (int i = 0; i < 50000; ++i)
        periodic.push_back("printer driver "[i % 15]);
    std::string mixed = randomBytes(20000, 7) + std::string(30000, '\0') + randomBytes(20000, 8);
    struct Case {
        const char* name;
        std::string input;
        bool expectReset; // the stream must contain the reset code
    } cases[] = {
        {"single repeated byte", std::string(100000, 'x'), false},
        {"periodic text", periodic, false},
        {"random, several dictionary resets", randomBytes(300000, 1), true},
        {"random then zeros then random", mixed, true},
        {"every byte value", randomBytes(256, 3), false},
    };
    // Sharing the codec also checks that neither compress nor expand depends on a dictionary or
    // width left by an earlier run.
    GLzwCodec codec; // one codec serves every run
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        std::ostringstream packed;
        ASSERT_EQ(codec.compress(in, packed), 1);
        std::vector<std::uint32_t> codes = codesOf(packed.str());
        ASSERT_FALSE(codes.empty());
        // codesOf also stops when the input runs out, so a last code of 256 shows that the stream
        // was followed to its proper end.
        EXPECT_EQ(codes.back(), 256u);
        bool hasReset = false;
        for (std::uint32_t code : codes)
            hasReset = hasReset || code == 258;
        // Compared both ways: a reset in a small case fails too. The 100000 equal bytes, for
        // instance, need only about 447 strings, since each match is one byte longer than the
        // last.
        EXPECT_EQ(hasReset, c.expectReset);

        std::istringstream packedIn(packed.str());
        std::ostringstream out;
        ASSERT_EQ(codec.expand(packedIn, out), 1);
        // Comparing inside EXPECT_TRUE keeps gtest from printing up to 300000 raw bytes when the
        // strings differ.
        EXPECT_TRUE(out.str() == c.input) << "round trip differs";
    }
}

TEST(GLzwCodec, TruncatedStreamFailsAndKeepsWhatWasPut)
{
    const std::string input = randomBytes(2000, 5);
    const std::string stream = compressed(input);
    // Half the stream has lost its end code, so expand runs out of bits in the middle of the run.
    Expanded cut = expanded(stream.substr(0, stream.size() / 2));
    EXPECT_EQ(cut.result, 0);
    // Without this check an empty output would pass the prefix comparison below.
    EXPECT_FALSE(cut.output.empty());
    EXPECT_EQ(cut.output, input.substr(0, cut.output.size()));
}

TEST(GLzwCodec, DamagedStreamsFailCleanly)
{
    // Literal codes without a reset: after 'a', each defines one string,
    // and the one that would pass the largest code fails the run.
    std::vector<std::pair<std::uint32_t, int>> overflow = {{'a', 9},   {257, 9},  {257, 10}, {257, 11},
                                                           {257, 12}, {257, 13}, {257, 14}};
    std::string overflowOutput = "a";
    for (std::uint32_t i = 0; i < 40000; ++i) {
        overflow.push_back({i & 0xFF, 15});
        // The literal at index i defines code 259 + i, so i = 32508 fills the largest code, 32767.
        // The next literal would need 32768 and is not put, which leaves "a" plus 32509 bytes.
        if (i < 0x7FFF - 258)
            overflowOutput.push_back(static_cast<char>(i & 0xFF));
    }
    // With an end code in place, a decoder that ignored the limit would finish with 1 instead of
    // failing for lack of input.
    overflow.push_back({256, 15});

    struct Case {
        const char* name;
        std::string stream;
        std::string output; // what was put before the failure
    } cases[] = {
        {"no input at all", "", ""},
        {"code beyond the next code", streamOf({{'a', 9}, {260, 9}, {256, 9}}), "a"},
        {"string code as the first code", streamOf({{259, 9}, {256, 9}}), ""},
        {"widen code as the first code", streamOf({{257, 9}, {'a', 10}, {256, 10}}), ""},
        {"reset code as the first code", streamOf({{258, 9}, {256, 9}}), ""},
        {"string code as the first code after a reset", streamOf({{'a', 9}, {258, 9}, {259, 9}}), "a"},
        {"width past 15 bits",
         streamOf({{'a', 9}, {257, 9}, {257, 10}, {257, 11}, {257, 12}, {257, 13}, {257, 14}, {257, 15}}), "a"},
        {"dictionary past the largest code", streamOf(overflow), overflowOutput},
    };
    // After a single literal the next code is 259, which is still acceptable as in "aaa", while
    // 260 is not. In the width case six widening codes lead from 9 to 15 bits and the seventh asks
    // for 16.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expanded got = expanded(c.stream);
        EXPECT_EQ(got.result, 0);
        EXPECT_TRUE(got.output == c.output) << got.output.size() << " bytes put";
    }
    // The same decoder follows a widened stream that stays within 15 bits.
    Expanded wide = expanded(streamOf({{'a', 9}, {257, 9}, {257, 10}, {'b', 11}, {259, 11}, {256, 11}}));
    // Two widening codes lead to 11 bits; 'b' then defines 259 as "ab", so the output is a, b, ab.
    EXPECT_EQ(wide.result, 1);
    EXPECT_EQ(wide.output, "abab");
}

// An output whose puts fail once `limit` bytes were taken.
class LimitedBuffer : public std::streambuf {
public:
    explicit LimitedBuffer(std::size_t limit) : limit_(limit) {}
    std::size_t taken = 0;

protected:
    // No put area is ever set, so each byte written arrives here one at a time and taken is an
    // exact count.
    int_type overflow(int_type c) override
    {
        // An eof argument means there is no character to store; not_eof turns it into a success
        // value, because returning eof would signal failure.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (taken >= limit_)
            return traits_type::eof();
        ++taken;
        return c;
    }

private:
    std::size_t limit_;
};

TEST(GLzwCodec, FailingOutputFailsBothRuns)
{
    GLzwCodec codec;
    const std::string input = randomBytes(5000, 9);
    {
        std::istringstream in(input);
        LimitedBuffer buffer(100);
        std::ostream out(&buffer);
        // 5000 random bytes compress to far more than 100, so the output fails during the run.
        EXPECT_EQ(codec.compress(in, out), 0);
    }
    {
        std::istringstream in(compressed(input));
        LimitedBuffer buffer(1000);
        std::ostream out(&buffer);
        // The codec whose compress has just failed is used again here, while the input stream
        // comes from a separate one.
        EXPECT_EQ(codec.expand(in, out), 0);
        // The full 1000 bytes must have been put before the failure, so expand may not give up
        // early.
        EXPECT_EQ(buffer.taken, 1000u);
    }
}

} // namespace
