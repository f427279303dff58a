// Virtual streams and RWFile: every primitive in every format, golden
// bytes of the binary and file forms, and damaged input failing cleanly.

#include "GoldenBytes.h"
#include "RWFile.h"
#include "RWSpanIStream.h"
#include "RWSpanOStream.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWeostream.h"
#include "RWpistream.h"
#include "RWpostream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

using drvtest::Bytes;
using drvtest::sameBytes;
using drvtest::toBytes;

namespace {

// The default branch serves endianNeutral, so a format added later would silently get an
// RWeostream here. The returned stream writes into the caller's os, which has to stay alive as
// long as it is used.
std::unique_ptr<RWvostream> makeOut(RWStreamFormat f, std::ostream& os)
{
    switch (f) {
    case RWStreamFormat::portable: return std::make_unique<RWpostream>(os);
    case RWStreamFormat::binary: return std::make_unique<RWbostream>(os);
    default: return std::make_unique<RWeostream>(os);
    }
}

// Must pick the reader that matches makeOut for the same format. Call it only once the input holds
// its data: the endian-neutral reader checks its header while it is being constructed, as the
// refused stream in HonoursTheByteOrderInItsHeader shows.
std::unique_ptr<RWvistream> makeIn(RWStreamFormat f, std::istream& is)
{
    switch (f) {
    case RWStreamFormat::portable: return std::make_unique<RWpistream>(is);
    case RWStreamFormat::binary: return std::make_unique<RWbistream>(is);
    default: return std::make_unique<RWeistream>(is);
    }
}

// One value of every width, at its extremes, then every array form.
struct Sample {
    char c = 'Q';
    signed char sc = -128;
    unsigned char uc = 255;
    std::int16_t s16 = -32768;
    std::uint16_t u16 = 65535;
    std::int32_t s32 = std::numeric_limits<std::int32_t>::min();
    std::uint32_t u32 = 0xFFFFFFFFu;
    // Neither 0.1f nor -1/3 has an exact binary value, so a text form that printed too few digits
    // would read back a different number and fail the exact comparison in expectSample.
    float f = 0.1f;
    double d = -1.0 / 3.0;
    // Bytes that a text form cannot copy blindly: a space and a newline are white space, the
    // backslash starts an escape, and 0xFF lies outside ASCII. The binary form has to pass them
    // through unchanged.
    char text[5] = {'a', ' ', '\\', '\n', '\xff'};
    std::int16_t a16[3] = {-1, 0, 7};
    std::uint32_t a32[2] = {1, 0x80000000u};
    // Negative zero checks that the sign bit survives even when the magnitude is zero.
    float af[2] = {1.5f, -0.0f};
};

// The order and the counts here are the whole layout, because the streams store neither field
// names nor array lengths. readSample, goldenSample and the Write and Read calls of the RWFile
// test repeat the same sequence, so a change to one has to be made in all of them.
void writeSample(RWvostream& s, const Sample& v)
{
    s << v.c << v.sc << v.uc << v.s16 << v.u16 << v.s32 << v.u32 << v.f << v.d;
    s.put(v.text, 5);
    s.put(v.a16, 3);
    s.put(v.a32, 2);
    s.put(v.af, 2);
}

Sample readSample(RWvistream& s)
{
    Sample v{};
    // Sample v{} fills in the default member values, which are the very values expected back.
    // Wiping them first means that a read which stored nothing shows up as a mismatch instead of
    // passing.
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    s >> v.c >> v.sc >> v.uc >> v.s16 >> v.u16 >> v.s32 >> v.u32 >> v.f >> v.d;
    s.get(v.text, 5);
    s.get(v.a16, 3);
    s.get(v.a32, 2);
    s.get(v.af, 2);
    return v;
}

// Compares with a fresh Sample, whose defaults are the values writeSample was given. Floats are
// compared exactly, since a round trip must lose nothing.
void expectSample(const Sample& a)
{
    Sample e;
    EXPECT_EQ(a.c, e.c);
    EXPECT_EQ(a.sc, e.sc);
    EXPECT_EQ(a.uc, e.uc);
    EXPECT_EQ(a.s16, e.s16);
    EXPECT_EQ(a.u16, e.u16);
    EXPECT_EQ(a.s32, e.s32);
    EXPECT_EQ(a.u32, e.u32);
    EXPECT_EQ(a.f, e.f);
    EXPECT_EQ(a.d, e.d);
    EXPECT_EQ(std::memcmp(a.text, e.text, 5), 0);
    EXPECT_EQ(std::memcmp(a.a16, e.a16, sizeof e.a16), 0);
    EXPECT_EQ(std::memcmp(a.a32, e.a32, sizeof e.a32), 0);
    EXPECT_EQ(a.af[0], e.af[0]);
    // -0.0f == 0.0f is true, so an equality check would accept a lost sign; only signbit tells the
    // two apart.
    EXPECT_TRUE(std::signbit(a.af[1]));
}

class StreamFormats : public ::testing::TestWithParam<RWStreamFormat> {};

TEST_P(StreamFormats, EveryPrimitiveRoundTrips)
{
    std::stringstream ss;
    auto out = makeOut(GetParam(), ss);
    writeSample(*out, Sample{});
    out->flush();
    ASSERT_TRUE(out->good());

    auto in = makeIn(GetParam(), ss);
    Sample back = readSample(*in);
    ASSERT_TRUE(in->good());
    expectSample(back);
    // Nothing may be left over: a reader that took fewer bytes than were written would put
    // whatever follows in a longer stream out of step.
    EXPECT_EQ(in->remaining(), 0u);
}

TEST_P(StreamFormats, TruncatedInputFailsAndZeroFills)
{
    std::stringstream ss;
    auto out = makeOut(GetParam(), ss);
    writeSample(*out, Sample{});
    std::string all = ss.str();
    // In the binary form the sample takes 54 bytes, so the cuts are 0, 27 (all single values
    // present, the text array missing) and 52 (half of the last float gone). Two bytes are dropped
    // rather than one because a text value may end in a newline, and losing just that could still
    // leave a complete word.
    for (std::size_t cut : {std::size_t{0}, all.size() / 2, all.size() - 2}) {
        SCOPED_TRACE(cut);
        std::istringstream is(all.substr(0, cut));
        auto in = makeIn(GetParam(), is);
        readSample(*in);
        EXPECT_TRUE(in->fail());
        // Starts away from zero, so that a read which leaves its target alone is told apart from
        // one that clears it.
        std::uint32_t after = 99;
        *in >> after;
        EXPECT_EQ(after, 0u) << "reads after a failure give zero";
    }
}

TEST_P(StreamFormats, CountBeyondInputIsRefusedBeforeAllocation)
{
    std::stringstream ss;
    auto out = makeOut(GetParam(), ss);
    *out << std::uint32_t{0x7FFFFFFF};
    out->put("abc", 3);
    auto in = makeIn(GetParam(), ss);
    std::uint32_t n = 0;
    *in >> n;
    // The count claims 0x7FFFFFFF elements of at least one byte each while only the
    // three-character array follows. checkCount both returns false and fails the stream, so a
    // caller can test it before sizing a buffer from n.
    EXPECT_FALSE(in->checkCount(n, 1));
    EXPECT_TRUE(in->fail());
}

INSTANTIATE_TEST_SUITE_P(AllFormats, StreamFormats,
                         ::testing::Values(RWStreamFormat::portable, RWStreamFormat::binary,
                                           RWStreamFormat::endianNeutral),
                         [](const auto& info) {
                             // The returned text becomes part of each test's name; GoogleTest
                             // requires these to be unique and made of letters, digits and
                             // underscores.
                             switch (info.param) {
                             case RWStreamFormat::portable: return std::string("portable");
                             case RWStreamFormat::binary: return std::string("binary");
                             default: return std::string("endianNeutral");
                             }
                         });

// The sample in writeSample's order, low byte first: 27 bytes of single values, then 27 of arrays
// (5 + 6 + 8 + 8). There are no counts, tags or padding between them, so this is not the memory
// image of a Sample.
const Bytes goldenSample = {
    0x51,                               // 'Q'
    0x80,                               // -128
    0xFF,                               // 255
    0x00, 0x80,                         // -32768
    0xFF, 0xFF,                         // 65535
    0x00, 0x00, 0x00, 0x80,             // INT32_MIN
    0xFF, 0xFF, 0xFF, 0xFF,             // 0xFFFFFFFF
    0xCD, 0xCC, 0xCC, 0x3D,             // 0.1f
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0xBF, // -1/3
    0x61, 0x20, 0x5C, 0x0A, 0xFF,       // bytes as they are
    0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00, // int16 array
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, // uint32 array
    0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x80, // float array
};

TEST(BinaryStream, WritesLittleEndianImages)
{
    std::ostringstream os;
    RWbostream s(os);
    writeSample(s, Sample{});
    EXPECT_TRUE(sameBytes(goldenSample, toBytes(os.str())));
}

TEST(RWFileForm, WritesTheSameBytesAsTheBinaryStreamAndReadsThemBack)
{
    std::string dir = drvtest::makeTempDir("rwfile");
    std::string path = dir + "/sample.bin";
    {
        // Opened without an access mode on a path that does not exist yet, which creates the file.
        // The enclosing block destroys f before the raw read below, so the bytes are looked at
        // after the file has been closed.
        RWFile f(path.c_str());
        ASSERT_TRUE(f.isValid());
        EXPECT_STREQ(f.Access(), "wb+");
        Sample v;
        f.Write(v.c);
        f.Write(v.sc);
        f.Write(v.uc);
        f.Write(v.s16);
        f.Write(v.u16);
        f.Write(v.s32);
        f.Write(v.u32);
        f.Write(v.f);
        f.Write(v.d);
        f.Write(v.text, 5);
        f.Write(v.a16, 3);
        f.Write(v.a32, 2);
        f.Write(v.af, 2);
        EXPECT_FALSE(f.Error());
    }
    std::ifstream raw(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(sameBytes(goldenSample, bytes));

    RWFile f(path.c_str());
    EXPECT_STREQ(f.Access(), "rb+") << "an existing file opens for update";
    Sample v{};
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    f.Read(v.c);
    f.Read(v.sc);
    f.Read(v.uc);
    f.Read(v.s16);
    f.Read(v.u16);
    f.Read(v.s32);
    f.Read(v.u32);
    f.Read(v.f);
    f.Read(v.d);
    f.Read(v.text, 5);
    f.Read(v.a16, 3);
    f.Read(v.a32, 2);
    f.Read(v.af, 2);
    EXPECT_FALSE(f.Error());
    expectSample(v);
    // Eof is already true once the last byte has been consumed, without a failed read first; C's
    // feof would turn true only after an attempt to read past the end.
    EXPECT_TRUE(f.Eof());

    // One more read has to fail, raise the error and overwrite the 7 with zero.
    std::uint32_t past = 7;
    EXPECT_FALSE(f.Read(past));
    EXPECT_TRUE(f.Error());
    EXPECT_EQ(past, 0u);
    std::filesystem::remove_all(dir);
}

TEST(RWFileForm, SeeksReadsBackAndErases)
{
    std::string dir = drvtest::makeTempDir("rwfile");
    std::string path = dir + "/seek.bin";
    RWFile f(path.c_str());
    f.Write(std::uint32_t{1});
    f.Write(std::uint32_t{2});
    // Offsets count bytes: each value takes four, so offset 4 is the start of the second one.
    ASSERT_TRUE(f.SeekTo(4));
    std::uint32_t v = 0;
    f.Read(v);
    EXPECT_EQ(v, 2u);
    f.SeekTo(0);
    f.Write(std::uint32_t{9}); // a write after a read lands where the position says
    f.SeekTo(0);
    f.Read(v);
    EXPECT_EQ(v, 9u);
    // The 9 replaced the first value in place; had it been appended, the size would be 12.
    EXPECT_EQ(f.size(), 8);
    EXPECT_TRUE(f.SeekToEnd());
    EXPECT_EQ(f.CurOffset(), 8);
    // Erase is called with the position at offset 8, the old end, and must still leave the file
    // empty.
    EXPECT_TRUE(f.Erase());
    EXPECT_TRUE(f.IsEmpty());
    std::filesystem::remove_all(dir);
}

TEST(RWFileForm, ArrayCountBeyondTheFileIsRefused)
{
    std::string dir = drvtest::makeTempDir("rwfile");
    std::string path = dir + "/short.bin";
    RWFile f(path.c_str());
    f.Write(std::uint32_t{5});
    f.SeekTo(0);
    std::uint32_t a[4] = {1, 2, 3, 4};
    // Four values need 16 bytes and the file has 4. The read is refused as a whole: a[0] becomes
    // 0, not the 5 that is present in the file.
    EXPECT_FALSE(f.Read(a, 4));
    EXPECT_TRUE(f.Error());
    EXPECT_EQ(a[0], 0u);
    std::filesystem::remove_all(dir);
}

TEST(PortableStream, IsReadableTextIndependentOfLocale)
{
    std::ostringstream os;
    RWpostream s(os);
    s << std::int32_t{-5} << std::uint16_t{7} << 2.5f;
    s.put("a b\\", 4);
    // Each number ends with a newline. The byte array starts with a colon and runs to its own
    // newline, with the space and the backslash written as a backslash and two hex digits (20 and
    // 5c), so neither can be mistaken for layout.
    EXPECT_EQ(os.str(), "-5\n7\n2.5\n:a\\20b\\5c\n");
}

TEST(PortableStream, OutOfRangeAndMalformedValuesFail)
{
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"too large for 16 bits", "65536\n"},
        {"letters", "12a\n"},
        {"empty", ""},
        {"overlong token", "1111111111111111111111111111111111111111111111111111111111111111111111\n"},
    };
    // 65536 is one more than a uint16 holds, and "12a" must be refused entirely instead of
    // yielding 12. Since v starts at 1, the final check also proves that a failed read stores
    // zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream is(c.text);
        RWpistream s(is);
        std::uint16_t v = 1;
        s >> v;
        EXPECT_TRUE(s.fail());
        EXPECT_EQ(v, 0);
    }
}

// Values are words between runs of white space; a word of 64 characters is
// the longest read, and a record's end cuts a word short.
TEST(PortableStream, WordsEndAtWhiteSpaceAtLengthAndAtTheRecordEnd)
{
    {
        // 62 zeros and "12" make exactly 64 characters, the longest word accepted, with the value
        // 12. The rest of the input covers mixed white space, a byte array, and a last number
        // ended by the input itself.
        const std::string longest(62, '0');
        std::istringstream is(" \t" + longest + "12\r\n\n 7 :ab\n-3");
        RWpistream s(is);
        std::uint32_t a = 0;
        std::uint16_t b = 0;
        std::uint8_t bytes[2] = {};
        std::int32_t c = 0;
        s >> a >> b;
        s.get(bytes, 2);
        s >> c;
        EXPECT_FALSE(s.fail());
        EXPECT_EQ(a, 12u);
        EXPECT_EQ(b, 7);
        EXPECT_EQ(bytes[0], 'a');
        EXPECT_EQ(bytes[1], 'b');
        EXPECT_EQ(c, -3);
        EXPECT_EQ(s.position(), is.str().size());
    }
    {
        std::istringstream is("12345 6\n");
        RWpistream s(is);
        // The limit falls inside "12345", so the first read gives 123 and stops at position 3. The
        // second must fail there; it may not go on with the "45" beyond the limit.
        s.pushLimit(3);
        std::uint32_t v = 0;
        s >> v;
        EXPECT_FALSE(s.fail());
        EXPECT_EQ(v, 123u);
        EXPECT_EQ(s.position(), 3u);
        s >> v;
        EXPECT_TRUE(s.fail());
    }
}

// An empty array has no buffer (an empty vector's data() is null); a bad
// array marker must fail the stream without touching the null pointer.
// Found by fuzzing.
TEST(PortableStream, EmptyArrayWithABadMarkerFailsWithoutABuffer)
{
    // The inputs are a wrong marker, no marker at all, and a correct colon followed by a backslash
    // where the empty array should end.
    for (const char* text : {"x\n", "", ":\\"}) {
        SCOPED_TRACE(text);
        std::istringstream is(text);
        RWpistream s(is);
        s.get(static_cast<std::uint8_t*>(nullptr), 0);
        EXPECT_TRUE(s.fail());
    }
}

TEST(EndianNeutralStream, HonoursTheByteOrderInItsHeader)
{
    std::ostringstream os;
    RWeostream s(os, RWeostream::BigEndian);
    s << std::uint32_t{0x01020304} << std::int16_t{-2};
    // After the four header bytes come 1, 2, 3, 4 for the first value and FF FE for -2, highest
    // byte first. The reader below is not told the order and has to take it from the header.
    EXPECT_TRUE(sameBytes(Bytes{'E', 'N', 1, 1, 1, 2, 3, 4, 0xFF, 0xFE}, toBytes(os.str())));

    std::istringstream is(os.str());
    RWeistream in(is);
    std::uint32_t a = 0;
    std::int16_t b = 0;
    in >> a >> b;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(b, -2);

    // The first letter is wrong, and the failure is visible straight after construction, before
    // any value is read.
    std::istringstream bad("XN\x01\x00", std::ios::binary);
    RWeistream refused(bad);
    EXPECT_TRUE(refused.fail());
}

TEST(SpanStreams, FixedBlockNeverGrowsAndTellsItsRoom)
{
    char block[6] = {};
    RWSpanOStream os(block, sizeof block);
    // The end of a fixed block is its capacity, so seeking there tells how much room it has even
    // though nothing has been written. The position must go back to 0 before the real writes.
    os.seekp(0, std::ios::end);
    EXPECT_EQ(os.tellp(), 6);
    os.seekp(0);
    RWbostream s(os);
    s << std::uint32_t{0x64636261};
    EXPECT_TRUE(s.good());
    s << std::uint32_t{1};
    EXPECT_TRUE(s.fail()) << "the fifth to eighth bytes do not fit";
    // The refused second value leaves the first intact; 0x64636261 stored low byte first spells
    // "abcd".
    EXPECT_EQ(std::string(block, 4), "abcd");

    RWSpanIStream is(block, 4);
    RWbistream in(is);
    EXPECT_EQ(in.remaining(), 4u);
    std::uint32_t v = 0;
    in >> v;
    EXPECT_EQ(v, 0x64636261u);
    in >> v;
    EXPECT_TRUE(in.fail());
}

} // namespace

namespace {

TEST(RWFileForm, LimitBoundsWritesAsWellAsReads)
{
    std::string dir = drvtest::makeTempDir("rwfile");
    std::string path = dir + "/limit.bin";
    RWFile f(path.c_str());
    f.pushLimit(6);
    EXPECT_TRUE(f.Write(std::uint32_t{1}));
    EXPECT_FALSE(f.Write(std::uint32_t{2})) << "bytes 4..7 pass the limit at 6";
    EXPECT_TRUE(f.Error());
    f.popLimit();
    // The first value fills bytes 0 to 3. The second is refused whole, so bytes 4 and 5 are not
    // written although they lie below the limit.
    EXPECT_EQ(f.size(), 4);
    std::filesystem::remove_all(dir);
}

// Arrays go into a file held in memory in one copy: the bytes, and where a
// limit stops them, are those of the values written one by one.
TEST(RWFileForm, ArraysWriteTheBytesOfTheirValuesOneByOne)
{
    const std::string dir = drvtest::makeTempDir("rwfile");
    const std::int16_t shorts[] = {1, -2, 0x1234};
    const std::uint32_t longs[] = {0xA1B2C3D4u, 5};
    const float floats[] = {1.5f};
    // Writes the same 18 bytes either as arrays or value by value under a limit, and returns
    // whether that failed. The error is read before popLimit and ClearErr, which put the file back
    // in a state where bytesOf can read it in full.
    const auto write = [&](RWFile& f, std::uint64_t limit, bool arrays) {
        f.pushLimit(limit);
        if (arrays) {
            f.Write(shorts, 3);
            f.Write(longs, 2);
            f.Write(floats, 1);
        } else {
            for (std::int16_t v : shorts)
                f.Write(v);
            for (std::uint32_t v : longs)
                f.Write(v);
            f.Write(floats[0]);
        }
        const bool failed = f.Error();
        f.popLimit();
        f.ClearErr();
        return failed;
    };
    const auto bytesOf = [](RWFile& f) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.size()));
        // The && makes the seek run first; without it the read would begin where the writing
        // stopped.
        EXPECT_TRUE(f.SeekTo(0) && f.Read(bytes.data(), bytes.size()));
        return bytes;
    };
    // The shorts take 6 bytes, the longs 8 and the float 4. Limits 18 and 100 let everything
    // through; 9 ends inside the first long and 6 right after the shorts, so both keep 6 bytes; 5
    // ends inside the third short and keeps 4. An array write must therefore store the elements
    // that fit, not drop the whole array.
    for (std::uint64_t limit : {18u, 100u, 9u, 6u, 5u}) {
        SCOPED_TRACE(limit);
        RWFile values((dir + "/v" + std::to_string(limit)).c_str(), "wb+");
        RWFile plain((dir + "/a" + std::to_string(limit)).c_str(), "wb+");
        RWFile held(RWFile::InMemory{});
        EXPECT_EQ(write(values, limit, false), limit < 18);
        EXPECT_EQ(write(plain, limit, true), limit < 18);
        EXPECT_EQ(write(held, limit, true), limit < 18);
        const std::vector<std::uint8_t> expected = bytesOf(values);
        EXPECT_EQ(bytesOf(plain), expected);
        EXPECT_EQ(bytesOf(held), expected);
        if (limit >= 18) {
            // Index 6 is the first byte after the shorts, where 0xA1B2C3D4 must begin with its low
            // byte. The comparisons above would also pass if all three files shared a wrong byte
            // order.
            EXPECT_EQ(expected[6], 0xD4);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// written() reports how far into the block writes have reached, not the position and not a running
// total, so it tells how many leading bytes hold output.
TEST(SpanStreams, WrittenCountsWritesNotSeeks)
{
    char block[16] = {};
    RWSpanOStream os(block, sizeof block);
    os.seekp(0, std::ios::end);
    os.seekp(0);
    EXPECT_EQ(os.written(), 0u);
    os.write("abc", 3);
    EXPECT_EQ(os.written(), 3u);
    os.seekp(0, std::ios::end);
    EXPECT_EQ(os.written(), 3u);
    // Overwriting byte 1 stays within the three bytes already counted; a sum of all writes would
    // give 4 here.
    os.seekp(1);
    os.write("x", 1);
    EXPECT_EQ(os.written(), 3u);
}

} // namespace
