// The writer's primitives: number formats, tokens, TBCP quoting, ASCII85,
// hex runs, the buffer's flush boundaries, and the procset bookkeeping and
// page-device requests it writes.

#include "PsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

using pstest::allOf;
using pstest::Capture;

namespace {

// Runs f on a fresh writer and returns all it produced. No flush is needed because allOf appends
// the bytes still in the buffer, and no mode, column or pending feature carries over from one call
// to the next.
std::string written(const std::function<void(PSLIB&)>& f)
{
    Capture c;
    PSLIB w(&c);
    f(w);
    return allOf(w, c);
}

// Four decimals are cut off, not rounded, and a fraction that cuts to zero disappears together
// with its point, so 3.00004 gives "3". The product has to be taken in double: 72.0f / 600 is
// slightly below .12 and gives .1199, while a float product would round up to 1200 and give .1200.
TEST(PslibNumbers, RealsTruncateInDoubleWithoutLeadingZero)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0 "},          {-0.0f, "0 "},          {-0.25f, "-.2500 "},      {3.00004f, "3 "},
        {100.05f, "100.0500 "}, {0.99999f, ".9999 "},   {0.5f, ".5000 "},         {1.25f, "1.2500 "},
        {-72.0f, "-72 "},      {72.0f / 600, ".1199 "}, {-72.0f / 600, "-.1199 "}, {0.7f, ".6999 "},
        {72.0f / 300, ".2399 "}, {0.0138889f, ".0138 "}, {12.05f, "12.0500 "},   {0.001f, ".0010 "},
        // Integer parts beyond 16 bits keep their value.
        {40000.5f, "40000.5000 "}, {-70000.0f, "-70000 "},
    };
    // The inner check covers the return code and the outer one the bytes; the value is streamed so
    // that a failure names its row.
    for (const Case& c : cases) {
        EXPECT_EQ(written([&](PSLIB& w) { EXPECT_EQ(w.psWriteReal(c.value), 0); }), c.text) << c.value;
    }
}

// A value that is not negative gets a space where the minus would stand, zero included. The digits
// follow the same truncation as psWriteReal.
TEST(PslibNumbers, SignedRealsCarryASignColumn)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.0f, " 0 "}, {1.0f, " 1 "}, {-0.5f, "-.5000 "}, {2.25f, " 2.2500 "},
                          {-12.0f, "-12 "}, {0.0005f, " .0005 "}, {-3.125f, "-3.1250 "}};
    for (const Case& c : cases)
        EXPECT_EQ(written([&](PSLIB& w) { EXPECT_EQ(w.psWriteSignedReal(c.value), 0); }), c.text) << c.value;
}

TEST(PslibNumbers, UnformattableValuesWriteTheErrorCommentAndGive6)
{
    // The two percent signs are literal: this string is compared as it stands and never passes
    // through a format function, so both must appear in the output.
    const std::string comment = "\r\n%% PSLIB error in converting GReal to asc\r\n";
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // The comment replaces the number entirely, without a trailing space, and the caller
        // learns of it only through the 6.
        EXPECT_EQ(written([&](PSLIB& w) { EXPECT_EQ(w.psWriteReal(bad), 6); }), comment);
        EXPECT_EQ(written([&](PSLIB& w) { EXPECT_EQ(w.psWriteSignedReal(bad), 6); }), comment);
        // A combined writer stops at the failure.
        EXPECT_EQ(written([&](PSLIB& w) { EXPECT_EQ(w.psWriteRealPairOp(bad, 1.0f, psToken("AC")), 6); }),
                  comment);
    }
    // The extremes of each integer width, with one space after every number. The most negative
    // values matter because they have no positive counterpart in their own type.
    EXPECT_EQ(written([](PSLIB& w) {
                  w.psWriteInt(-5);
                  w.psWriteShort(-32768);
                  w.psWriteUShort(65535);
                  w.psWriteLong(std::numeric_limits<std::int32_t>::min());
              }),
              "-5 -32768 65535 -2147483648 ");
}

TEST(PslibTokens, PackedNamesFromTheLowByte)
{
    // The first character lands in the lowest byte: 'B' is 0x42 and 'Z' is 0x5A, hence 0x5A42.
    // Writing from the low byte upwards therefore restores the reading order.
    EXPECT_EQ(psToken("BZ"), 0x5A42u);
    EXPECT_EQ(psToken("R3"), 0x3352u);
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteToken(0x5A42, false); }), "BZ ");
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteOperatorLine(psToken("XYS")); }), "XYS\r\n");
    // Token 0 still writes one zero byte before the line end. The expected string needs its
    // explicit length, since a plain literal would end at that zero.
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteToken(0, true); }), std::string("\0\r\n", 3));
    // Unlike psWriteToken, the operator form treats 0 as no operator and writes nothing, not even
    // the space.
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteOperator(0); }), "");
    // A gap inside the value still counts up to the highest byte.
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteToken(0x41004100u, false); }), std::string("\0A\0A ", 5));
    // Operands come in argument order, each followed by a space, and then the operator with its
    // own space.
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteIntQuadOp(1, -2, 3, -4, psToken("CB")); }), "1 -2 3 -4 CB ");
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteRealPairOp(0.5f, -1.0f, psToken("AC")); }), ".5000 -1 AC ");
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteIntPairOp(-32768, 7, psToken("AB")); }), "-32768 7 AB ");
    EXPECT_EQ(written([](PSLIB& w) { w.psWriteRealOp(-0.5f, psToken("AC")); }), "-.5000 AC ");
    // The font download's plain copy.
    const char from[] = "abc";
    char to[4] = "xyz";
    // The destination comes first, and just the two bytes are copied with no terminator, so the
    // old 'z' and the old end of string remain.
    PSLIB::psCopyBytes(to, from, 2);
    EXPECT_STREQ(to, "abz");
}

// A quoted byte goes out as 0x01 followed by the byte with bit 0x40 flipped, so 0x04 becomes 01 44
// and 0x1B becomes 01 5B. In this input 0x41, 0x02 and 0xFF pass unchanged.
TEST(PslibTbcp, QuotedBytesAndTheFlushBeforeAPair)
{
    const std::uint8_t in[] = {0x04, 0x41, 0x1B, 0x01, 0x03, 0x05, 0x11, 0x13, 0x14, 0x1C, 0x02, 0xFF};
    EXPECT_EQ(written([&](PSLIB& w) { w.psWriteBinarySafe(in, sizeof in); }),
              std::string("\x01\x44\x41\x01\x5B\x01\x41\x01\x43\x01\x45\x01\x51\x01\x53\x01\x54\x01\x5C\x02\xFF"));

    // One byte free: even an unquoted byte goes after a flush.
    Capture c;
    PSLIB w(&c);
    // Leaves exactly one free byte, which is enough for 'A' but not for a quoted pair.
    const std::string fill(PSLIB::capacity - 1, 'x');
    w.psWriteBytes(fill.data(), static_cast<std::uint32_t>(fill.size()));
    const std::uint8_t plain = 'A';
    EXPECT_EQ(w.psWriteBinarySafe(&plain, 1), 0);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.bytes, fill);
    // The 'A' alone is in the buffer now; the callback received the fill without it.
    EXPECT_EQ(w.length(), 1u);

    // Without a callback the call stops with 5 and stores nothing more.
    PSLIB lost(nullptr);
    lost.psWriteBytes(fill.data(), static_cast<std::uint32_t>(fill.size()));
    // The flush is tried before anything is stored, so the 'A' is refused although one byte is
    // free.
    EXPECT_EQ(lost.psWriteBinarySafe(&plain, 1), 5);
    EXPECT_EQ(lost.length(), PSLIB::capacity - 1);

    // psWriteData quotes only in binary mode.
    EXPECT_EQ(written([&](PSLIB& w2) { w2.psWriteData(in, 1); }), "\x04");
    EXPECT_EQ(written([&](PSLIB& w2) {
                  // The mode is set on the writer before the data call; the same input byte 0x04
                  // went out bare in the check above, where the mode was left at its default.
                  w2.psSetBinaryData(true);
                  w2.psWriteData(in, 1);
              }),
              "\x01\x44");
}

// Text writes and byte writes treat a full buffer differently. A string that does not fit makes
// the writer flush first, while psWriteBytes fills the buffer to the end before it flushes. Both
// must deliver every byte in order, whatever the split.
TEST(PslibBuffer, FlushBoundaries)
{
    Capture c;
    PSLIB w(&c);
    const std::string head(100, 'h');
    // These 100 bytes make the buffer partly full, so the next string tests the free space and not
    // the whole capacity.
    w.psWriteString(head.c_str());
    // Exactly the free space: stored without a flush.
    const std::string exact(PSLIB::capacity - 100, 'e');
    EXPECT_EQ(w.psWriteString(RWCString(exact.c_str())), 0);
    EXPECT_EQ(c.calls, 0);
    // A full buffer is a valid resting state: the flush waits for the next byte.
    EXPECT_EQ(w.length(), PSLIB::capacity);
    // One byte more than the free space flushes first.
    EXPECT_EQ(w.psWriteString("z"), 0);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.bytes, head + exact);
    EXPECT_EQ(w.length(), 1u);

    // psWriteBytes flushes only when the buffer is full.
    w.psFlush();
    // The flush must come before the clear, or the leftover "z" would show up in front of big.
    c.bytes.clear();
    const std::string big(PSLIB::capacity + 10, 'b');
    EXPECT_EQ(w.psWriteBytes(big.data(), static_cast<std::uint32_t>(big.size())), 0);
    // The first capacity bytes filled the buffer and were flushed, so the 10 bytes beyond it
    // remain.
    EXPECT_EQ(w.length(), 10u);
    EXPECT_EQ(allOf(w, c), big);

    // A text longer than the whole buffer goes in pieces.
    Capture c2;
    PSLIB w2(&c2);
    const std::string huge(3 * PSLIB::capacity + 7, 'q');
    EXPECT_EQ(w2.psWriteString(huge.c_str()), 0);
    EXPECT_EQ(allOf(w2, c2), huge);
    // Only the content and the upper bound are checked here, so the size of the pieces is left
    // open.
    EXPECT_LE(w2.length(), PSLIB::capacity);

    // Reset drops what was not flushed; flushing an empty buffer hands nothing.
    w2.psWriteString("dropped");
    w2.psResetWriter();
    // Counted after the reset, so the comparison below concerns the empty flush alone.
    const int calls = c2.calls;
    EXPECT_EQ(w2.psFlush(), 0);
    EXPECT_EQ(c2.calls, calls);
    EXPECT_EQ(w2.length(), 0u);
}

// With no callback every flush fails with 5, yet the writer must never run past its buffer. The
// string writer fills the space that is left, unlike psWriteBinarySafe, which stores nothing once
// its flush has failed.
TEST(PslibBuffer, AFailedFlushStoresOnlyWhatFits)
{
    PSLIB w(nullptr);
    const std::string fill(PSLIB::capacity - 2, 'f');
    EXPECT_EQ(w.psWriteString(fill.c_str()), 0);
    EXPECT_EQ(w.psWriteString("12345"), 5);
    // Two bytes were free, so "12" of "12345" was kept and the rest was lost.
    EXPECT_EQ(w.length(), PSLIB::capacity);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.buffer()) + PSLIB::capacity - 2, 2), "12");
    EXPECT_EQ(w.psWriteString("more"), 5);
    // Nothing of "more" is stored, because the buffer was already full.
    EXPECT_EQ(w.length(), PSLIB::capacity);
    EXPECT_EQ(w.psFlush(), 5);
    EXPECT_EQ(w.psWriteBytes("x", 1), 5);
}

TEST(PslibAscii85, GroupsAcrossCallsLinesAndTheFinalGroup)
{
    Capture c;
    PSLIB w(&c);
    const std::uint8_t bytes[] = {'M', 'a', 'n', ' ', 's'};
    std::vector<std::string> after;
    for (std::uint8_t b : bytes) {
        // The result counts input bytes taken, not characters written, so it is 1 even while a
        // group is still incomplete.
        EXPECT_EQ(w.psWriteAscii85(&b, 1, false), 1);
        after.push_back(allOf(w, c));
    }
    // The first three bytes are only held back; the space completes the group "Man " and releases
    // five characters. The 's' then waits for more input.
    EXPECT_EQ(after, (std::vector<std::string>{"", "", "", "9jqo^", "9jqo^"}));
    // The final partial group: 1 byte gives 2 characters; it counts in the result.
    EXPECT_EQ(w.psWriteAscii85(nullptr, 0, true), 1);
    // The pending 's' is padded with zeros to 0x73000000, whose two leading base-85 digits are 36
    // and 81, giving 'E' and 'r'.
    EXPECT_EQ(allOf(w, c), "9jqo^Er");

    struct Case {
        std::vector<std::uint8_t> in;
        std::string out;
    };
    // Four zero bytes shorten to "z", but a fifth one alone becomes "!!", because the short form
    // stands for a full group only. A final group of three bytes gives four characters.
    const Case cases[] = {
        {{0, 0, 0, 0}, "z"},
        {{0, 0, 0, 0, 0}, "z!!"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
        {{1, 2, 3}, "!<N?"},
    };
    for (const Case& k : cases) {
        // Framing depends on the encoding, so psSetAscii85 has to come before psBeginData;
        // otherwise the data would be framed as hex.
        EXPECT_EQ(written([&](PSLIB& x) {
                      x.psSetAscii85(true);
                      x.psBeginData(0, true);
                      x.psWriteEncodedData(k.in.data(), static_cast<std::uint32_t>(k.in.size()));
                      x.psEndData(0, true);
                  }),
                  "\r\n<~" + k.out + "~>\r\n");
    }
    // Lines end once they hold 65 characters or more after a group.
    const std::vector<std::uint8_t> many(60, 0x41);
    const std::string text = written([&](PSLIB& x) { x.psWriteAscii85(many.data(), 60, true); });
    EXPECT_EQ(text.find("\r\n"), 65u);
    // 60 bytes make 15 groups, or 75 characters. The break falls after group 13, at 65 characters,
    // and the last 10 end without a break of their own.
    EXPECT_EQ(text.size(), 75u + 2u);
}

TEST(PslibHex, RunsWordsAndFraming)
{
    Capture c;
    PSLIB w(&c);
    std::vector<std::uint8_t> thirty(30);
    for (std::size_t i = 0; i < thirty.size(); ++i)
        thirty[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Each run gives 60 digits. The column carries over to the second call, so the line breaks 18
    // digits into it, at 78, and leaves 42 on the next line.
    w.psWriteHexRun(thirty.data(), 30);
    w.psWriteHexRun(thirty.data(), 30);
    const std::string out = allOf(w, c);
    const std::size_t lineEnd = out.find("\r\n");
    EXPECT_EQ(lineEnd, 78u);
    EXPECT_EQ(out.size() - lineEnd - 2, 42u);
    EXPECT_EQ(w.hexColumn(), 42);
    EXPECT_EQ(out.substr(0, 4), "A0A1");
    w.psInsertGlyph("F1", 7, 0x0141);
    // The glyph insertion closes the hex string, so the next run must start counting from column
    // 0.
    EXPECT_EQ(w.hexColumn(), 0);

    std::vector<std::uint16_t> words(20, 0xBEEF);
    const std::string hexWords = written([&](PSLIB& x) { x.psWriteHexWords(words.data(), 20); });
    // Words are kept whole, so the line holds 19 of them, or 76 digits, and not 78. The extra 1 is
    // the opening "<".
    EXPECT_EQ(hexWords.find("\r\n"), 1u + 76u);
    EXPECT_EQ(hexWords.substr(0, 5), "<BEEF");
    EXPECT_EQ(hexWords.substr(hexWords.size() - 2), "> ");

    const std::uint8_t ab[] = {0xAB, 0x0C};
    // A byte below 0x10 keeps its leading zero, so 0x0C is written as "0C".
    EXPECT_EQ(written([&](PSLIB& x) { x.psWriteHexBytes(ab, 2); }), "<AB0C>");
    EXPECT_EQ(written([&](PSLIB& x) {
                  x.psBeginData(0, true);
                  x.psWriteEncodedData(ab, 2);
                  x.psEndData(0, true);
              }),
              "\r\n<AB0C>\r\n");
    const std::int16_t values[] = {3, -1};
    // Each element brings its own trailing space, which leaves one before the closing bracket.
    EXPECT_EQ(written([&](PSLIB& x) { x.psWriteIntArray(values, 2); }), "[3 -1 ]");
    // Binary framing: no opening, the run-length end byte only for compression 1.
    EXPECT_EQ(written([&](PSLIB& x) {
                  x.psSetBinaryData(true);
                  x.psBeginData(0, true);
                  x.psWriteEncodedData(ab, 1);
                  x.psEndData(1, true);
                  x.psEndData(2, true);
              }),
              "\xAB\x80\r\n\r\n");
}

// Image data goes out in long writes that cross many flushes and start at
// any offset of the buffer; the digits must be those of a byte-by-byte
// writer, pairs never split by a flush, and hex runs keep their 78-digit lines.
TEST(PslibHex, LongWritesAcrossFlushesMatchPlainDigits)
{
    std::vector<std::uint8_t> bytes(3 * PSLIB::capacity + 37);
    // The factor 7 runs through all 256 byte values in each block of 256, and i / 256 shifts every
    // block by one, so data taken from a neighbouring block would not match.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    // An independent encoder that knows nothing of buffers or lines; the writer's output is
    // compared with it.
    const auto plain = [&](std::size_t from, std::size_t count) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string out;
        for (std::size_t i = from; i < from + count; ++i) {
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 0x0F];
        }
        return out;
    };
    // Even and odd starts, so that among them a digit pair also meets the end of the buffer with a
    // single byte free.
    for (std::size_t head : {0u, 1u, 15u, 8191u}) {
        Capture c;
        PSLIB w(&c);
        const std::string lead(head, 'h');
        w.psWriteBytes(lead.data(), static_cast<std::uint32_t>(head));
        EXPECT_EQ(w.psWriteHex(bytes.data() + 3, static_cast<std::uint32_t>(bytes.size() - 3)), 0);
        EXPECT_EQ(allOf(w, c), lead + plain(3, bytes.size() - 3)) << head;
    }

    Capture c;
    PSLIB w(&c);
    // The short first run leaves the column at 10, so the long run starts inside a line and its
    // first break comes after 68 digits.
    w.psWriteHexRun(bytes.data(), 5);
    w.psWriteHexRun(bytes.data() + 5, static_cast<std::uint32_t>(bytes.size() - 5));
    std::string expected;
    const std::string digits = plain(0, bytes.size());
    // A break follows each full line of 78 digits, and also the last one when it is exactly full;
    // a shorter rest stays open.
    for (std::size_t at = 0; at < digits.size(); at += 78)
        expected += digits.substr(at, 78) + (at + 78 <= digits.size() ? "\r\n" : "");
    EXPECT_EQ(allOf(w, c), expected);
    EXPECT_EQ(w.hexColumn(), static_cast<std::int32_t>(digits.size() % 78));

    // ASCII85 in pieces of uneven length: the same groups as one plain
    // encoding of the whole, whatever the lines.
    std::string reference;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        const std::size_t n = std::min<std::size_t>(4, bytes.size() - at);
        std::uint32_t group = 0;
        // Missing bytes of the last group count as zero at the low end, as the padding of the
        // final group requires.
        for (std::size_t k = 0; k < 4; ++k)
            group = (group << 8) | (k < n ? bytes[at + k] : 0u);
        // The length test matters: a short group of zeros must be written out in full digits,
        // never as 'z'.
        if (group == 0 && n == 4) {
            reference += 'z';
            continue;
        }
        char out[5];
        // Digits come out lowest first, so the array is filled from the back and out[0] ends up as
        // the leading one.
        for (int k = 4; k >= 0; --k, group /= 85)
            out[k] = static_cast<char>('!' + group % 85);
        // A group of n bytes needs n + 1 characters: 4 give 5, and 1 gives 2.
        reference.append(out, n + 1);
    }
    Capture c85;
    PSLIB w85(&c85);
    std::size_t at = 0;
    // Piece sizes run 1, 3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 12 and then repeat from 3, so calls begin
    // and end at varying places within a group.
    for (std::size_t piece = 1; at < bytes.size(); piece = piece % 11 + 2) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        EXPECT_EQ(w85.psWriteAscii85(bytes.data() + at, static_cast<std::uint32_t>(n), false),
                  static_cast<std::int32_t>(n));
        at += n;
    }
    // Needed even without new data, since up to three bytes may still wait for their group.
    w85.psWriteAscii85(nullptr, 0, true);
    std::string encoded = allOf(w85, c85);
    // Line breaks are removed because the reference has none; their position is checked in the
    // ASCII85 test above.
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    EXPECT_EQ(encoded, reference);

    // Quoted binary across flushes, from an odd start.
    std::string quoted = "q";
    // Builds the expected text from the same nine control bytes that psWriteBinarySafe quotes. The
    // leading "q" moves the start to offset 1.
    for (std::uint8_t b : bytes) {
        if (b == 0x01 || b == 0x03 || b == 0x04 || b == 0x05 || b == 0x11 || b == 0x13 || b == 0x14 ||
            b == 0x1B || b == 0x1C) {
            quoted += '\x01';
            quoted += static_cast<char>(b ^ 0x40);
        } else {
            quoted += static_cast<char>(b);
        }
    }
    Capture cb;
    PSLIB wb(&cb);
    wb.psWriteBytes("q", 1);
    EXPECT_EQ(wb.psWriteBinarySafe(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0);
    EXPECT_EQ(allOf(wb, cb), quoted);

    // Without a callback, a pair that does not fit keeps only its first digit.
    PSLIB lost(nullptr);
    const std::string fill(PSLIB::capacity - 1, 'f');
    lost.psWriteBytes(fill.data(), static_cast<std::uint32_t>(fill.size()));
    const std::uint8_t ab = 0xAB;
    // Only the return code tells the caller that the 'B' was lost, since the buffer looks full in
    // the ordinary way.
    EXPECT_EQ(lost.psWriteHex(&ab, 1), 5);
    EXPECT_EQ(lost.length(), PSLIB::capacity);
    EXPECT_EQ(lost.buffer()[PSLIB::capacity - 1], 'A');
}

// A procset is sent once and its dictionary opened once, however often it is begun. Dictionaries
// close like a stack, because PostScript's end pops whichever one is on top; closing out of order
// would pop the wrong one.
TEST(PslibProcSets, ResourcesAndDictionariesOnce)
{
    Capture c;
    PSLIB w(&c);
    EXPECT_EQ(w.psBeginProcSet(0), 0);
    EXPECT_EQ(w.psBeginProcSet(0), 0);
    EXPECT_EQ(w.psBeginProcSet(1), 0);
    std::string out = allOf(w, c);
    auto count = [](const std::string& s, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(out, "QV_Standard_Proc begin\r\n"), 1u);
    EXPECT_EQ(count(out, "%%BeginResource: procset QV_Standard_Proc 1.0 0\r\n/QV_Standard_Proc "), 1u);
    EXPECT_EQ(count(out, "%%BeginResource: procset MS_Win35_Proc 3 1\r\n/MS_Win35_Proc "), 1u);
    // Procset 0 went out with its begin, so asking for the resource again succeeds without
    // writing.
    EXPECT_EQ(w.psWriteProcSetResource(0), 0);
    EXPECT_EQ(allOf(w, c), out);
    // Procset 1 is innermost: ending 0 writes nothing.
    EXPECT_EQ(w.psEndDictionary(0), 0);
    EXPECT_EQ(allOf(w, c), out);
    // Inner before outer: each call now finds its own dictionary on top and writes one end.
    w.psEndDictionary(1);
    w.psEndDictionary(0);
    EXPECT_EQ(allOf(w, c), out + "end\r\nend\r\n");
    // Both are closed again, so a later begin would have to open them anew.
    EXPECT_EQ(w.procSetsBegun(), 0u);
    // Index 2 sends the main procset again, with its comments.
    w.psWriteProcSetResource(2);
    EXPECT_EQ(count(allOf(w, c), "%%BeginResource: procset QV_Standard_Proc"), 2u);

    RWCString name("x");
    EXPECT_EQ(w.psProcSetName(1, name), 0);
    EXPECT_EQ(std::string(name.view()), "MS_Win35_Proc");
    EXPECT_EQ(w.psProcSetName(2, name), 4);
    // A bad index also clears the name, so the "MS_Win35_Proc" from the call before cannot be
    // mistaken for an answer.
    EXPECT_TRUE(name.isNull());
    EXPECT_EQ(w.psProcSetName(-1, name), 4);
}

// The setters only record a request; psWriteSetPageDevice turns what is pending into one
// dictionary and clears it. The entries follow the writer's fixed order and not the order of the
// calls. The text is wrapped in a stopped context, so a device that refuses an entry does not
// abort the job.
TEST(PslibPageDevice, RequestsInTableOrder)
{
    struct Case {
        const char* what;
        std::function<void(PSLIB&)> set;
        std::string entries;
    };
    const Case cases[] = {
        {"duplex 1 portrait", [](PSLIB& w) { w.psSetDuplex(1); }, "/Duplex true /Tumble true\r\n"},
        {"duplex 1 layout flag",
         [](PSLIB& w) {
             // The flag turns Tumble from true to false for the same duplex value 1, as the row
             // above shows.
             w.psSetLayoutFiltersDisabled();
             w.psSetDuplex(1);
         },
         "/Duplex true /Tumble false\r\n"},
        {"duplex 1 landscape",
         [](PSLIB& w) {
             // The orientation alone makes the page size pending, so it is written as [0 0] when
             // no size was given. In landscape the Tumble value is chosen by the PostScript itself
             // when the job runs.
             w.psSetOrientation(1);
             w.psSetDuplex(1);
         },
         "/PageSize [0 0] /ImagingBBox null\r\n"
         "userdict /FieryXJdict known {/Duplex true /Tumble false}{/Duplex true /Tumble true} ifelse\r\n"},
        {"duplex 2 landscape",
         [](PSLIB& w) {
             w.psSetOrientation(3);
             // The size is put in order when it is set, so the orientation has to be known first:
             // 612 by 792 becomes [792 612] here.
             w.psSetPageSize(612, 792);
             w.psSetDuplex(2);
         },
         "/PageSize [792 612] /ImagingBBox null\r\n"
         "userdict /FieryXJdict known {/Duplex true /Tumble true}{/Duplex true /Tumble false} ifelse\r\n"},
        {"duplex 2 portrait", [](PSLIB& w) { w.psSetDuplex(2); }, "/Duplex true /Tumble false\r\n"},
        {"duplex 0", [](PSLIB& w) { w.psSetDuplex(0); }, "/Duplex false\r\n"},
        {"copies 0 and media 254 not requested",
         [](PSLIB& w) {
             // None of these values leaves a request behind, yet the empty dictionary is still
             // written with its frame.
             w.psSetNumCopies(0);
             w.psSetNumCopies(-3);
             w.psSetMediaPosition(254);
             w.psSetMediaPosition(255);
         },
         ""},
        {"every feature",
         [](PSLIB& w) {
             // The setters are called in exactly the reverse of the expected order, which proves
             // that the output order does not depend on them.
             w.psSetExtendedPrintArea(1);
             w.psSetEconoMode(1);
             w.psSetPostRenderingEnhance(4);
             w.psSetCollate(1);
             w.psSetNumCopies(3);
             w.psSetMediaPosition(3);
             w.psSetManualFeed(1);
             // An empty media type is a request too and becomes null, while a named one is written
             // as a string.
             w.psSetMediaType("");
             w.psSetPageSize(792, 612);
             w.psSetPreRenderingEnhance(2);
             w.psSetResolution(600, 300);
             w.psSetDeferredMediaSelection(1);
         },
         "/DeferredMediaSelection true\r\n/HWResolution [600 300]\r\n/PreRenderingEnhance true\r\n"
         "/PageSize [612 792] /ImagingBBox null\r\n/MediaType null\r\n/ManualFeed true\r\n/MediaPosition 3\r\n"
         "/NumCopies 3\r\n/Collate true\r\n/PostRenderingEnhance true\r\n/EconoMode true\r\n"
         "/ExtendedPrintArea true\r\n"},
        {"false values",
         [](PSLIB& w) {
             w.psSetMediaType("Glossy");
             w.psSetManualFeed(0);
             w.psSetCollate(0);
             // Truth is not simply non-zero: 1 means false here and 2 means true in the row above,
             // whereas for psSetEconoMode 1 is true and 2 is false.
             w.psSetPreRenderingEnhance(1);
             w.psSetPostRenderingEnhance(0);
             w.psSetEconoMode(2);
             w.psSetDeferredMediaSelection(0);
         },
         "/DeferredMediaSelection false\r\n/PreRenderingEnhance false\r\n/MediaType (Glossy)\r\n"
         "/ManualFeed false\r\n/Collate false\r\n/PostRenderingEnhance false\r\n/EconoMode false\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written([&](PSLIB& w) {
                      c.set(w);
                      w.psWriteSetPageDevice();
                      // Writing consumes the requests, so a second call would not repeat them.
                      EXPECT_FALSE(w.featuresPending());
                  }),
                  "[{\r\n<<" + c.entries + ">> setpagedevice\r\n} stopped cleartomark\r\n")
            << c.what;
    }
}

TEST(PslibPageDevice, PageSizeFollowsTheOrientation)
{
    Capture c;
    PSLIB w(&c);
    w.psSetPageSize(612, 792);
    w.psWriteSetPageDevice();
    // The same size again: nothing pending.
    w.psSetPageSize(792, 612);
    // In portrait the shorter side goes first, so 792 by 612 becomes the 612 by 792 already sent
    // and no request is made.
    EXPECT_FALSE(w.featuresPending());
    // Landscape: the longer side first.
    w.psSetOrientation(1);
    w.psSetPageSize(612, 792);
    // The earlier request still reaches the searched text through the flush, but it reads [612
    // 792], so the search can match only the new one.
    c.bytes.clear();
    w.psFlush();
    w.psWriteSetPageDevice();
    EXPECT_NE(allOf(w, c).find("/PageSize [792 612]"), std::string::npos);
    // A square page with a changed orientation is still requested.
    w.psSetPageSize(500, 500);
    w.psWriteSetPageDevice();
    w.psSetOrientation(0);
    w.psSetPageSize(500, 500);
    w.psFlush();
    // Flush and then clear, in this order: the same [500 500] was written just before, and left in
    // place it would satisfy the search without a new request.
    c.bytes.clear();
    w.psWriteSetPageDevice();
    EXPECT_NE(allOf(w, c).find("/PageSize [500 500]"), std::string::npos);
}

TEST(PslibSetup, HalftoneColourModelAndCodeLines)
{
    EXPECT_EQ(written([](PSLIB& w) {
                  w.psSetHalftoneScreen(true);
                  // The frequency is given in tenths, so 1200 is written as 120.0.
                  w.psSetScreenFrequency(1200);
                  w.psSetScreenAngle(0);
                  w.psWriteHalftoneSetup();
                  // The second call adds nothing: the expected text holds the setup only once.
                  w.psWriteHalftoneSetup();
              }),
              "[{\r\n<</PostRenderingEnhance false\r\n/Install\r\n{\r\n"
              "/DefaultColorRendering600 /ColorRendering findresource setcolorrendering\r\n"
              "/DefaultHalftone600 /Halftone findresource sethalftone\r\n"
              "{} settransfer false setstrokeadjust\r\n}\r\n>> setpagedevice\r\n} stopped cleartomark\r\n"
              "120.0 0.0 currentscreen exch pop exch pop setscreen\r\n");
    EXPECT_EQ(written([](PSLIB& w) {
                  w.psSetHalftoneScreen(false);
                  // With the halftone screen switched off this writes nothing, so the output
                  // starts with the colour model.
                  w.psWriteHalftoneSetup();
                  w.psSetProcessColorCMYK(true);
                  w.psWriteProcessColorModel();
                  w.psSetInkSetCode("ink");
                  // The empty second entry still gets its line end, which shows as a blank line
                  // between "a" and "c". No spot-colour code was set, and none appears between
                  // "ink" and "a".
                  w.psSetColorSetup({"a", "", "c", "d", "e", "f"});
                  w.psWriteInkSetCode();
                  w.psWriteSpotColorCode();
                  w.psWriteColorSetup();
              }),
              "<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\nink\r\na\r\n\r\nc\r\nd\r\ne\r\nf\r\n");
    // The ink-set and spot-colour lines survive a reset; the rest does not.
    EXPECT_EQ(written([](PSLIB& w) {
                  w.psSetSpotColorCode("spot");
                  w.psSetProcessColorCMYK(true);
                  w.psResetWriter();
                  // The code line is still there after the reset, while the colour model has
                  // fallen back from CMYK to gray.
                  w.psWriteSpotColorCode();
                  w.psWriteProcessColorModel();
              }),
              "spot\r\n<</ProcessColorModel /DeviceGray>> setpagedevice\r\n");
}

// Operands mostly go out in another order than the arguments, because the procset's operators take
// them from the stack; swapping two of them gives a wrong drawing and no error.
TEST(PslibOperators, OperandOrderAndLineEnds)
{
    struct Case {
        std::function<void(PSLIB&)> write;
        std::string text;
    };
    const std::int16_t dash[] = {10, 5};
    // Serves as x and as y advances. When both are given they are interleaved per glyph, hence [30
    // 30 40 40 ], and a single glyph drops its advance altogether.
    const std::int16_t adv[] = {30, 40};
    const std::uint8_t ab[] = {'A', 'B'};
    // Two glyphs of two bytes each: the length passed to psShowText counts bytes, so it is 4.
    const std::uint8_t wide[] = {0x01, 0x41, 0x00, 0x20};
    // Rectangles arrive as corners and leave as size and origin: 10, 20, 110, 70 become 100 50 10
    // 20. The raster operation keeps its low byte, so 0x1CC gives 204, and the glyph code 0x0241
    // is split into 65 and 2, low byte first.
    const Case cases[] = {
        {[](PSLIB& w) { w.psRectangle(10, 20, 110, 70, true); }, "100 50 10 20 B\r\n"},
        {[](PSLIB& w) { w.psRectangle(10, 20, 110, 70, false); }, "100 50 10 20 BP\r\n"},
        {[](PSLIB& w) { w.psSetRop(0x1CC); }, "204 R3\r\n"},
        {[](PSLIB& w) { w.psArc(10, 20, 30, 40, 0, 0, 100, 100, 1); }, "1 a 0 0 100 100 10 20 30 40 b A\r\n"},
        {[](PSLIB& w) { w.psChord(1, 2, 3, 4, 5, 6, 7, 8); }, "5 6 7 8 1 2 3 4 b C\r\n"},
        {[](PSLIB& w) { w.psPie(1, 2, 3, 4, 5, 6, 7, 8); }, "5 6 7 8 1 2 3 4 b AA\r\n"},
        {[](PSLIB& w) { w.psEllipse(1, 2, 3, 4); }, "1 2 3 4 b D\r\n"},
        {[](PSLIB& w) { w.psRoundRectangle(1, 2, 3, 4, 5, 6); }, "1 2 3 4 b 5 6 d AB\r\n"},
        {[](PSLIB& w) { w.psPolyLine(3); }, "3 c M\r\n"},
        {[](PSLIB& w) { w.psPolyBezier(6); }, "6 c BZ\r\n"},
        {[](PSLIB& w) { w.psMoveLine(-1, 2); }, "-1 2 Q\r\n"},
        {[](PSLIB& w) { w.psScanLine(7, 3, 2); }, "S\r\n3 7 2 "},
        {[](PSLIB& w) { w.psStartScanLines(); }, ""},
        {[](PSLIB& w) { w.psStrokePath(); }, "PL\r\n"},
        {[](PSLIB& w) { w.psClipRectangle(10, 20, 110, 70, 2); }, "2 e 100 50 10 20 CB\r\n"},
        {[](PSLIB& w) { w.psClipPath(1); }, "1 e AG\r\n"},
        {[&](PSLIB& w) { w.psSetDash(dash, 2); }, "[10 5 ]W\r\n"},
        {[](PSLIB& w) { w.psSetSolidLine(); }, "[]W\r\n"},
        {[](PSLIB& w) { w.psBrushRGB(1, 2, 3); }, "1 2 3 H\r\n"},
        {[](PSLIB& w) { w.psPenGray(128); }, "128 J\r\n"},
        {[](PSLIB& w) { w.psScale(72.0f / 600, -72.0f / 600); }, ".1199 -.1199 AC\r\n"},
        // The device scale as quotients, exact at any resolution; 0 stands for 1.
        {[](PSLIB& w) { w.psScaleRatio(72, 600, -72, 600); }, "72 600 div -72 600 div AC\r\n"},
        {[](PSLIB& w) { w.psScaleRatio(300, 72, -300, 0); }, "300 72 div -300 1 div AC\r\n"},
        {[](PSLIB& w) { w.psImageTransparent(); }, "AT\r\n"},
        {[](PSLIB& w) { w.psTranslate(0, 792); }, "0 792 AE\r\n"},
        {[](PSLIB& w) { w.psRotate(180); }, "180 AD\r\n"},
        {[](PSLIB& w) { w.psBeginImage(0, 8, 4, 2, 40, 20); }, "0 h 8 i 4 j 2 k 40 20 g AP\r\n"},
        {[](PSLIB& w) { w.psBeginPattern(0, 1, 8, 8, 8, 8, 1); }, "0 h 1 i 1 m 8 j 8 k 8 8 g AM\r\n"},
        {[](PSLIB& w) {
             w.psSetBinaryData(true);
             // The length is stored first, because psImageData writes it on the line after its
             // operator.
             w.psSetDataLength(12);
             w.psImageData(0, 2, 1);
         },
         "0 2 1 0 AQ\r\n12 l\r\n"},
        {[](PSLIB& w) {
             // The last operand before AQ follows the data encoding: 2 for ASCII85 here, 0 for
             // binary above. A final argument of 0 leaves a space after the length in place of a
             // line end.
             w.psSetAscii85(true);
             w.psSetDataLength(12);
             w.psImageData(0, 2, 0);
         },
         "0 2 0 2 AQ\r\n12 l "},
        {[](PSLIB& w) {
             // Patterns follow the same scheme with AN as their operator.
             w.psSetBinaryData(true);
             w.psSetDataLength(5);
             w.psPatternData(1, 2, 0);
         },
         "1 2 0 0 AN\r\n5 l "},
        {[&](PSLIB& w) { w.psShowText(ab, 1, adv, nullptr, 1, 0); }, "\r\n<41>  0  SH\r\n"},
        {[&](PSLIB& w) { w.psShowText(ab, 2, adv, nullptr, 1, 3); }, "\r\n<4142> [30 40 ] 3  XS\r\n"},
        {[&](PSLIB& w) { w.psShowText(ab, 2, adv, adv, 1, 0); }, "\r\n<4142> [30 30 40 40 ] 0  XYS\r\n"},
        {[&](PSLIB& w) { w.psShowText(ab, 2, nullptr, adv, 1, 0); }, "\r\n<4142> [30 40 ] 0  YS\r\n"},
        {[&](PSLIB& w) { w.psShowText(wide, 4, nullptr, nullptr, 2, 0); }, "<01410020>  0  SH\r\n"},
        {[](PSLIB& w) { w.psDefineFont("/F001000", 12, 0, 0, 1, 1, 0); },
         "[  12  0  0 -12  0 0 ]  0  /F001000 DF "},
        {[](PSLIB& w) { w.psDefineFont("(Times-Roman000)", 0, 0, 0, 1, 2, 90); },
         // Size 0 becomes 0.01; the products truncate like every real.
         "[  .0099  0  0 -.0199  0 0 ] -90  (Times-Roman000) DF "},
        // A scale of 0 is the font's own size, not a hundredth of it.
        {[](PSLIB& w) { w.psDefineFont("/F002000", 12, 0, 0, 0, 0, 0); },
         "[  12  0  0 -12  0 0 ]  0  /F002000 DF "},
        {[](PSLIB& w) { w.psBeginGlyphData("T42", 3, 9); },
         "%****begin Gylph 9 \r\n1 3  /T42 FindGlyphIDAddress\r\n<"},
        {[](PSLIB& w) { w.psInsertGlyph("T42", 7, 0x0241); },
         ">\r\n /T42 InsertGlyphIntoFont\r\n7 65 2  /T42 InsertGlyphIDIntoFont\r\n"},
        {[](PSLIB& w) { w.psShowPage(); }, "AS\r\n"},
    };
    // The rows carry no names, so the index is what identifies a failing one; inserting a row
    // shifts the numbers after it.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(written(cases[i].write), cases[i].text) << "case " << i;
}

} // namespace
