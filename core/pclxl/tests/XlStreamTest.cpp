// The writer library's fixed bytes, its buffering and its sticky error.

#include "XlStream.h"
#include "XlOperators.h"

#include "GoldenBytes.h"
#include "PclXlChecker.h"
#include "XlTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using xltest::Bytes;
using xltest::CaptureCallback;
using xltest::written;

namespace {

// Joins byte pieces into one expected value, so a case can put hand-written tag and count bytes in
// front of a long payload, or add a line end to a text.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The two text bytes shared by the TextX and TextXY cases. They show up there as C8 C1 02 00 41
// 42: array tag, tagged count of 2, data.
const std::uint8_t ab[] = {0x41, 0x42};

// One row of the byte table. The expected bytes are the entire output, including what was written
// before an error, so a case that fails halfway lists the bytes it leaves behind. Rows that set
// the last member must spell out the error as 0 first, because the members are filled in order.
struct EdgeCase {
    const char* name;
    // The functions outlive the call that builds the table. Those that need shared data use
    // namespace-scope arrays; a reference to a local of the table function would dangle by the
    // time the test runs them.
    std::function<void(XlStream*)> write;
    Bytes expected;
    std::int16_t error = xlNoError;
    bool command = false; // whole commands: the checker must accept them
};

// 120 is 0x78, a count that would fit in one byte. The expected C1 78 00 therefore shows that the
// count keeps its two-byte form.
const Bytes array120(120, 0x48);
// Row data for the ScanLineRel case: two pairs of uint16, which go out as 8 bytes, low byte first.
const std::uint16_t pairs[4] = {0, 10, 5, 20};

// Values, arrays, text advances and the vendor table.
std::vector<EdgeCase> valueCases()
{
    return {
        // The array count is always a tagged uint16, even below 256.
        {"ubyte array of 120", [&](XlStream* s) { xlWriteUByteArray(s, array120.data(), 120); },
         cat({{0xC8, 0xC1, 0x78, 0x00}, array120})},
        {"data length 255", [](XlStream* s) { xlWriteDataLength(s, 255); }, {0xFB, 0xFF}},
        {"data length 256", [](XlStream* s) { xlWriteDataLength(s, 256); }, {0xFA, 0x00, 0x01, 0x00, 0x00}},
        {"data length 32", [](XlStream* s) { xlWriteDataLength32(s, 5); }, {0xFA, 0x05, 0x00, 0x00, 0x00}},
        // An undefined attribute poisons the stream: a valid operator after it writes nothing.
        {"attribute 0x2E poisons",
         [](XlStream* s) {
             // Bytes written before the failure stay in the output, hence the expected C0 01.
             xlWriteUByte(s, 1);
             // The id is checked before its F8 tag goes out, so a refused attribute leaves no
             // stray tag behind.
             xlWriteAttributeId(s, 0x2E);
             xlWriteOperator(s, 0x41);
         },
         {0xC0, 0x01},
         xlErrorUndefinedAttribute},
        {"attribute id above 255 poisons",
         [](XlStream* s) { xlWriteAttributeId(s, 0x128); },
         {},
         xlErrorUndefinedAttribute},
        {"operator 0x45 poisons",
         [](XlStream* s) {
             // The refused operator leaves no byte, and 0x41, which is accepted on a clean stream
             // in the next case, is dropped as well.
             xlWriteOperator(s, 0x45);
             xlWriteOperator(s, 0x41);
         },
         {},
         xlErrorUndefinedOperator},
        {"operator 0x41", [](XlStream* s) { xlWriteOperator(s, 0x41); }, {0x41}},
        {"EndPage(1)", [](XlStream* s) { xlEndPage(s, 1); }, {0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44}, 0, true},
        {"SetLineSolid", [](XlStream* s) { xlSetLineSolid(s); }, {0xC0, 0x00, 0xF8, 0x4E, 0x70}, 0, true},
        // Advances in 0..255 go as a ubyte array, anything else as sint16.
        {"TextX advances 10, 20",
         [](XlStream* s) {
             // Both advances fit a byte, so the second array is tagged C8 and carries 0A 14.
             const std::int16_t dx[] = {10, 20};
             xlTextX(s, ab, 2, dx);
         },
         {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x42, 0xF8, 0xAB, 0xC8, 0xC1, 0x02, 0x00, 0x0A, 0x14, 0xF8, 0xAF,
          0xA8},
         0,
         true},
        {"TextX advances 10, 300",
         [](XlStream* s) {
             // One value out of range switches the whole array. 300 is 0x012C and goes out as 2C
             // 01, and the 10 beside it also widens to 0A 00 under the tag CB.
             const std::int16_t dx[] = {10, 300};
             xlTextX(s, ab, 2, dx);
         },
         {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x42, 0xF8, 0xAB, 0xCB, 0xC1, 0x02, 0x00, 0x0A, 0x00, 0x2C, 0x01,
          0xF8, 0xAF, 0xA8},
         0,
         true},
        {"TextXY always sint16",
         [](XlStream* s) {
             // All four advances would fit a byte, yet both arrays are tagged CB: this call does
             // not choose by range as xlTextX does. The dx array comes first, closed by F8 AF,
             // then dy, closed by F8 B0, and the operator A8 last.
             const std::int16_t dx[] = {10, 20}, dy[] = {1, 2};
             xlTextXY(s, ab, 2, dx, dy);
         },
         {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x42, 0xF8, 0xAB, 0xCB, 0xC1, 0x02, 0x00, 0x0A, 0x00, 0x14,
          0x00, 0xF8, 0xAF, 0xCB, 0xC1, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0xF8, 0xB0, 0xA8},
         0,
         true},
        {"VendorUnique(1)",
         [](XlStream* s) { xlVendorUnique(s, 1); },
         {0xC2, 0x02, 0x20, 0x76, 0x71, 0xF8, 0x91, 0xC0, 0x01, 0xF8, 0x93, 0x46},
         0,
         true},
        // Level 5: the extension code alone.
        {"vendor table entry 0",
         [](XlStream* s) { xlVendorUniqueTable(s, 0, 1, 2, 3, 4, 5, 6, 1.0f, 2.0f, 9); },
         {0xC2, 0x1B, 0x30, 0x76, 0x71, 0xF8, 0x91, 0x46},
         0,
         true},
        // Level 1: eight attributes, no VUAttr9.
        {"vendor table entry 15",
         [](XlStream* s) { xlVendorUniqueTable(s, 15, 1, 2, 3, 4, 5, 6, 1.0f, 2.0f, 9); },
         {0xC2, 0x0C, 0x30, 0x76, 0x71, 0xF8, 0x91, 0xC2, 0x05, 0x00, 0x00, 0x00, 0xF8, 0x97,
          0xC1, 0x04, 0x00, 0xF8, 0x96, 0xC1, 0x03, 0x00, 0xF8, 0x95, 0xC1, 0x02, 0x00, 0xF8,
          0x94, 0xC1, 0x01, 0x00, 0xF8, 0x93, 0xC0, 0x06, 0xF8, 0x98, 0xC5, 0x00, 0x00, 0x00,
          0x40, 0xF8, 0x9A, 0xC5, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0x99, 0x46},
         0,
         true},
        // Level 2: seven attributes and VUAttr9.
        {"vendor table entry 13",
         [](XlStream* s) { xlVendorUniqueTable(s, 13, 1, 2, 3, 4, 5, 6, 1.0f, 2.0f, 9); },
         {0xC2, 0x0A, 0x30, 0x76, 0x71, 0xF8, 0x91, 0xC2, 0x05, 0x00, 0x00, 0x00, 0xF8, 0x97, 0xC1,
          0x04, 0x00, 0xF8, 0x96, 0xC1, 0x03, 0x00, 0xF8, 0x95, 0xC1, 0x02, 0x00, 0xF8, 0x94, 0xC1,
          0x01, 0x00, 0xF8, 0x93, 0xC0, 0x06, 0xF8, 0x98, 0xC1, 0x09, 0x00, 0xF8, 0x9B, 0x46},
         0,
         true},
        // Past the 30 entries: poisoned instead of reading past the table.
        {"vendor table index 30",
         [](XlStream* s) { xlVendorUniqueTable(s, 30, 1, 2, 3, 4, 5, 6, 1.0f, 2.0f, 9); },
         {},
         xlErrorTableIndex},
        {"ScanLineRel(100, 50, 2)",
         [&](XlStream* s) {
             // The scan calls work as a sequence: begin, a line header, the raw pairs, end. The
             // caller writes the pairs itself, and they must match the count given in the header.
             xlBeginScan(s);
             // The data length FB 10 already covers the pairs that follow: 8 header bytes plus 2
             // pairs of 4 bytes make 16. In the header the second argument, 50 (32 00), comes
             // before the first, 100 (64 00). A wrong number of pairs after this call would make
             // the announced length false.
             xlScanLineRel(s, 100, 50, 2);
             xlWriteRawUInt16Array(s, pairs, 4);
             xlEndScan(s);
         },
         {0xB6, 0xB9, 0xFB, 0x10, 0x03, 0x32, 0x00, 0x64, 0x00, 0x02, 0x00,
          0x02, 0x00, 0x00, 0x0A, 0x00, 0x05, 0x00, 0x14, 0x00, 0xB8},
         0,
         true},
    };
}

// Run-length rows, scan lines and the raw and rarely used writers.
std::vector<EdgeCase> rowAndRawCases()
{
    return {
        // The worked example: a repeat of 3, a literal of 3, padding to 8 bytes.
        {"run-length 41 41 41 42 43 44",
         [](XlStream* s) {
             // FE 41 repeats a byte 257 - 254 = 3 times, and 02 opens a literal of 2 + 1 = 3
             // bytes. The padding completes the unpacked row, not the packets, to a multiple of 4:
             // 6 bytes lack 2, so FF 00 adds two zeros. The reported size counts the packet bytes,
             // 2 + 4 + 2 = 8.
             const std::uint8_t row[] = {0x41, 0x41, 0x41, 0x42, 0x43, 0x44};
             std::int32_t size = -1;
             xlRunLengthEncode(s, 0, row, 6, &size);
             EXPECT_EQ(size, 8);
             // The size function takes no stream, so it adds nothing to the expected bytes. Its
             // result includes the padding packet, as the encoder's does.
             xlRunLengthSize(row, 6, &size);
             EXPECT_EQ(size, 8);
         },
         {0xFE, 0x41, 0x02, 0x42, 0x43, 0x44, 0xFF, 0x00}},
        // Padding packets for 1 and 3 missing bytes; a literal ends before a repeat.
        {"run-length 7 bytes",
         [](XlStream* s) {
             // The row splits into a literal of 2 (01 01 02), a repeat of 4 (FD 03) and a literal
             // of 1 (00 04). One byte is lacking to reach 8, so a literal of one zero (00 00)
             // follows. The packets take 3 + 2 + 2 + 2 = 9 bytes, which shows that the encoded
             // size itself need not be a multiple of 4.
             const std::uint8_t row[] = {1, 2, 3, 3, 3, 3, 4};
             std::int32_t size = -1;
             xlRunLengthEncode(s, 0, row, 7, &size);
             EXPECT_EQ(size, 9);
         },
         {0x01, 0x01, 0x02, 0xFD, 0x03, 0x00, 0x04, 0x00, 0x00}},
        {"run-length 5 bytes",
         [](XlStream* s) {
             // FC 09 is a repeat of 257 - 252 = 5. The row lacks 3 bytes to reach 8, which FE 00
             // supplies as three zeros, so 5 bytes become 4.
             const std::uint8_t row[] = {9, 9, 9, 9, 9};
             std::int32_t size = -1;
             xlRunLengthEncode(s, 0, row, 5, &size);
             EXPECT_EQ(size, 4);
         },
         {0xFC, 0x09, 0xFE, 0x00}},
        // A limit reached mid-row: size 0, the packets before stay written.
        {"run-length limit",
         [](XlStream* s) {
             // The limit is on encoded bytes. FF 05 takes 2 of the 4 allowed; the literal 01 01 02
             // would bring the total to 5, so encoding stops there. In the cases above, a limit of
             // 0 lets more than 0 bytes through, so it means no limit.
             const std::uint8_t row[] = {5, 5, 1, 2, 7, 7, 7, 7};
             std::int32_t size = -1;
             xlRunLengthEncode(s, 4, row, 8, &size);
             // A size of 0 does not mean that nothing was written: the stream already holds the
             // packets that fitted, and a caller has to allow for them.
             EXPECT_EQ(size, 0);
         },
         {0xFF, 0x05}},
        {"stream header",
         [](XlStream* s) {
             // The comment's own leading space separates it from the word Comment in the header.
             // The length passed is 2, which leaves out the terminating zero; the header writer
             // adds the line end 0A.
             const std::uint8_t comment[] = " x";
             xlWriteStreamHeader(s, 2, 0, comment, 2);
         },
         cat({drvtest::toBytes(") QV-PCL XL;2;0;Comment x"), {0x0A}})},
        {"real32 box and sint16 xy",
         [](XlStream* s) {
             // Each real goes out low byte first, so 1.0 is 00 00 80 3F and -2.0 is 00 00 00 C0.
             // One tag covers all four values of the box.
             xlWriteReal32Box(s, 1.0f, 0, 0, -2.0f);
             xlWriteSInt16XY(s, -1, 2);
         },
         {0xE5, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xD3, 0xFF, 0xFF, 0x02, 0x00}},
        {"big-endian embedded and raw",
         [](XlStream* s) {
             // Only the payload is big-endian. The length after FA stays low byte first, and it
             // counts bytes rather than elements: 2 for a single uint16. The two raw writers after
             // it add neither tag nor length.
             const std::uint16_t v[] = {0x1234};
             xlWriteEmbeddedUInt16BigEndian(s, v, 1);
             xlWriteRawUInt32BigEndian(s, 0x01020304);
             xlWriteRawReal32(s, 1.0f);
         },
         {0xFA, 0x02, 0, 0, 0, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0, 0, 0x80, 0x3F}},
        // The writers no job of ours calls: each writes its own tag and order.
        {"sint32 and its array",
         [](XlStream* s) {
             // The array carries its own tag CC and a tagged uint16 count before the data; the
             // single value has only C4. Negative values are two's complement, low byte first, so
             // -2 becomes FE FF FF FF.
             const std::int32_t v[] = {-2};
             xlWriteSInt32(s, -1);
             xlWriteSInt32Array(s, v, 1);
         },
         {0xC4, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC, 0xC1, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"ubyte xy, ubyte box, uint32 box",
         [](XlStream* s) {
             // The last box value, 0x01020304, has four different bytes, so the expected 4, 3, 2,
             // 1 would expose a wrong byte order that small values could hide.
             xlWriteUByteXY(s, 1, 2);
             xlWriteUByteBox(s, 1, 2, 3, 4);
             xlWriteUInt32Box(s, 1, 2, 3, 0x01020304);
         },
         {0xD0, 1, 2, 0xE0, 1, 2, 3, 4, 0xE2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 3, 2, 1}},
        {"embedded uint16 low first, real32 high first",
         [](XlStream* s) {
             // 0x1234 becomes 34 12 here, against 12 34 from the big-endian writer. In both halves
             // of the case the length, 2 and then 4, is low byte first.
             const std::uint16_t v[] = {0x1234};
             const float f[] = {1.0f};
             xlWriteEmbeddedUInt16(s, v, 1);
             xlWriteEmbeddedReal32BigEndian(s, f, 1);
         },
         {0xFA, 0x02, 0, 0, 0, 0x34, 0x12, 0xFA, 0x04, 0, 0, 0, 0x3F, 0x80, 0, 0}},
        {"raw values in either order",
         [](XlStream* s) {
             // Raw writers emit the bare value, so the expected bytes hold no tag; the caller must
             // already have written whatever announces them.
             const std::uint8_t bytes[] = {9, 8};
             xlWriteRawUInt16BigEndian(s, 0x1234);
             xlWriteRawUInt32(s, 0x01020304);
             xlWriteRawReal32BigEndian(s, 1.0f);
             xlWriteRawUBytes(s, bytes, 2);
         },
         {0x12, 0x34, 0x04, 0x03, 0x02, 0x01, 0x3F, 0x80, 0, 0, 9, 8}},
        {"raw arrays in either order",
         [](XlStream* s) {
             // The raw array writers emit no count either: 1 is the number of elements to write,
             // and each call gives exactly 4 bytes.
             const std::uint32_t u[] = {0x01020304};
             const float f[] = {1.0f};
             xlWriteRawUInt32Array(s, u, 1);
             xlWriteRawUInt32ArrayBigEndian(s, u, 1);
             xlWriteRawReal32Array(s, f, 1);
             xlWriteRawReal32ArrayBigEndian(s, f, 1);
         },
         {0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x03, 0x04, 0, 0, 0x80, 0x3F, 0x3F, 0x80, 0, 0}},
    };
}

TEST(XlStream, EdgeCasesWriteTheseBytes)
{
    // The tables are built inside the test, after the namespace-scope arrays they use have been
    // initialized.
    std::vector<EdgeCase> cases = valueCases();
    // The temporary vector lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (EdgeCase& c : rowAndRawCases())
        cases.push_back(std::move(c));
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t error = 0;
        Bytes out = written(c.write, &error);
        EXPECT_TRUE(drvtest::sameBytes(c.expected, out));
        EXPECT_EQ(error, c.error);
        // Single values, raw data and poisoned output are not complete commands, so only the
        // marked rows go to the checker. It runs with the fragment options because a row is not a
        // whole job with a header and session.
        if (c.command) {
            EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(out, drvtest::pclxl::Options::fragment()));
        }
    }
}

TEST(XlStream, ErrorTexts)
{
    EXPECT_STREQ(xlErrorText(0), "XL Library: No Errors Detected");
    EXPECT_STREQ(xlErrorText(-2), "XL Library: Operator Number Undefined");
    EXPECT_STREQ(xlErrorText(-5), "XL Library: A Stream Buffer Size of Zero Was Requested");
    // -3 lies between codes that have texts of their own, and -8 is another code without one. Both
    // must give the fallback text.
    EXPECT_STREQ(xlErrorText(-3), "XL Library: Number of Error Reported is Undefined");
    EXPECT_STREQ(xlErrorText(-8), "XL Library: Number of Error Reported is Undefined");
}

// An entry holds either 0 for an undefined code or the code itself, so a lookup by code gives a
// nonzero result exactly when the code is defined.
TEST(XlStream, ValidityTablesHoldThePublishedCodeCounts)
{
    int attributes = 0, operators = 0;
    for (int c = 0; c < 256; ++c) {
        attributes += xlAttributeTable[c] != 0;
        operators += xlOperatorTable[c] != 0;
        // The counts alone would miss an entry placed at the wrong index; comparing each entry
        // with its own index catches that.
        EXPECT_TRUE(xlAttributeTable[c] == 0 || xlAttributeTable[c] == c);
        EXPECT_TRUE(xlOperatorTable[c] == 0 || xlOperatorTable[c] == c);
    }
    EXPECT_EQ(attributes, 128);
    EXPECT_EQ(operators, 90);
}

// Creation refuses what could not work: no callback, or a buffer too small
// to take a 4-byte value after a flush.
TEST(XlStream, CreationRefusesSmallBuffersAndMissingCallback)
{
    CaptureCallback cb;
    for (std::int32_t size : {-1, 0, 1, 2, 3})
        EXPECT_EQ(xlCreateStream(size, &cb, 0), nullptr) << size;
    EXPECT_EQ(xlCreateStream(8192, nullptr, 0), nullptr);
    // 4 is the smallest size accepted. Room starts at the full size, and end points just past the
    // last buffer byte.
    XlStream* s = xlCreateStream(4, &cb, 7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->room, 4);
    EXPECT_EQ(s->end, s->start + 4);
    EXPECT_EQ(s->userValue, 7u);
    EXPECT_EQ(xlDeleteStream(s), 0);
}

// A tag and its value are separate items: a value that does not fit the
// room left goes to the next load, the tag stays in this one.
TEST(XlStream, LazyFlushSplitsTagFromValue)
{
    // A flush happens only when the next item does not fit. With 8189 bytes in the buffer the tag
    // makes 8190 and leaves room for 2, so the load goes out and the 4 value bytes form the next
    // one. With 8187 the tag leaves exactly 4, the value fills the buffer to 8192, and only the
    // explicit flush sends it.
    struct Case {
        const char* name;
        std::uint32_t fill; // bytes before the uint32
        std::vector<std::size_t> loads;
    } cases[] = {
        {"room 3", 8189, {8190, 4}},
        {"room 4", 8188, {8189, 4}},
        {"room 5: both fit", 8187, {8192}},
        {"room 0: the tag flushes a full buffer", 8192, {8192, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureCallback cb;
        XlStream* s = xlCreateStream(8192, &cb, 0);
        Bytes fill(c.fill, 0x20);
        xlWriteRawBytes(s, fill.data(), c.fill);
        // The value is chosen so that, low byte first, it reads 1, 2, 3, 4 after the tag C2.
        xlWriteUInt32(s, 0x04030201);
        (void)xlFlushStream(s);
        std::vector<std::size_t> sizes;
        for (const Bytes& l : cb.loads)
            sizes.push_back(l.size());
        EXPECT_EQ(sizes, c.loads);
        EXPECT_EQ(Bytes(cb.joined.end() - 5, cb.joined.end()), (Bytes{0xC2, 1, 2, 3, 4}));
        // The total counts bytes over all loads, so it does not depend on where the splits fall.
        EXPECT_EQ(xlDeleteStream(s), c.fill + 5);
    }
}

// Every writer family through buffers of 4 to 64 bytes: the joined loads
// equal the bytes of a buffer that never fills, and no load is larger than
// the buffer.
TEST(XlStream, AnyBufferSizeGivesTheSameBytes)
{
    const std::uint16_t words[] = {1, 0x1234, 0xFFFF, 7, 300};
    const std::uint32_t longs[] = {0x01020304, 5, 0xFFFFFFFF};
    const float reals[] = {1.5f, -2.0f};
    const std::int16_t dx[] = {5, 400, 7};
    // 300 bytes exceed the largest buffer tried, 64, so the embedded block has to be split at each
    // size. Neighbouring bytes differ by 7, so they never form a run.
    Bytes block(300);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    // The same script produces the reference and each small-buffer run, so any difference between
    // them can come only from the buffering.
    auto script = [&](XlStream* s) {
        const std::uint8_t comment[] = " test";
        xlWriteStreamHeader(s, 2, 0, comment, 5);
        xlBeginSession(s, 600, 600, 0, 3);
        xlOpenDataSource(s, 0, 1);
        xlBeginPage(s, 0, 2);
        xlWriteUInt16Array(s, words, 5);
        xlWriteUInt32Array(s, longs, 3);
        xlWriteReal32Array(s, reals, 2);
        xlWriteSInt32Box(s, -1, 2, -3, 4);
        xlWriteUByteArrayFromWide(s, words, 5);
        xlWriteEmbeddedBytes(s, block.data(), static_cast<std::uint32_t>(block.size()));
        xlWriteEmbeddedUInt32BigEndian(s, longs, 3);
        xlWriteEmbeddedReal32(s, reals, 2);
        xlWriteRawUInt16ArrayBigEndian(s, words, 5);
        xlWriteRawLowBytes(s, words, 5);
        xlText16X(s, words, 3, dx);
        xlSetFont(s, block.data(), 16, 12.0f, 277);
        xlVendorUniqueTable(s, 15, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9);
        // Repeating a short command moves its items across the buffer boundary at many different
        // offsets.
        for (int i = 0; i < 20; ++i)
            xlRectangle(s, static_cast<std::int16_t>(i), 0, 100, 100);
        std::int32_t size = 0;
        xlRunLengthEncode(s, 0, block.data(), 37, &size);
        xlEndPage(s, 1);
        xlCloseDataSource(s);
        xlEndSession(s);
    };
    // A buffer of 1 MiB holds the whole script, so no split can affect the reference.
    Bytes reference = written(script, nullptr, 1 << 20);
    // A stream poisoned early would write the same short output at each size and still compare
    // equal; this bound makes sure that the script really ran.
    ASSERT_GT(reference.size(), 800u);
    // The range starts at 4 because xlCreateStream returns null for anything smaller.
    for (std::int32_t size = 4; size <= 64; ++size) {
        SCOPED_TRACE(size);
        CaptureCallback cb;
        XlStream* s = xlCreateStream(size, &cb, 0);
        script(s);
        (void)xlFlushStream(s);
        EXPECT_EQ(xlDeleteStream(s), static_cast<std::int64_t>(reference.size()));
        EXPECT_TRUE(drvtest::sameBytes(reference, cb.joined));
        for (const Bytes& l : cb.loads)
            ASSERT_LE(l.size(), static_cast<std::size_t>(size));
    }
}

// The first 8192 bytes go out when the buffer is full; the other 1808 are still in it at deletion
// and never reach the callback. The returned total counts them all the same, so a caller must
// flush before deleting and cannot read the total as bytes delivered.
TEST(XlStream, DeleteReturnsTotalWithoutFlushing)
{
    CaptureCallback cb;
    XlStream* s = xlCreateStream(8192, &cb, 0);
    Bytes data(10000, 1);
    xlWriteRawBytes(s, data.data(), 10000);
    EXPECT_EQ(cb.joined.size(), 8192u);
    EXPECT_EQ(xlDeleteStream(s), 10000);
    EXPECT_EQ(cb.joined.size(), 8192u);
}

TEST(XlStream, FlushOfAnEmptyBufferStillCallsTheCallback)
{
    CaptureCallback cb;
    XlStream* s = xlCreateStream(16, &cb, 0);
    (void)xlFlushStream(s);
    // The callback sees one load of length 0, so an implementation must accept an empty load.
    ASSERT_EQ(cb.loads.size(), 1u);
    EXPECT_TRUE(cb.loads[0].empty());
    xlDeleteStream(s);
}

// A callback that never empties the buffer (it only counts) must not make a
// writer loop: the library empties it after every call. The safety valve
// keeps a faulty library from hanging the test.
TEST(XlStream, LibraryEmptiesTheBufferAfterEachCallback)
{
    // Leaves room and position alone for the first 1000 calls, as a callback that knows nothing of
    // the stream's fields would.
    struct Lazy : XlFlushCallback {
        int calls = 0;
        Bytes joined;
        std::int32_t flush(XlStream* s, std::uint32_t, const std::uint8_t* d, std::int32_t n) override
        {
            joined.insert(joined.end(), d, d + n);
            if (++calls > 1000) {
                // Resetting both fields lets a stuck writer go on, so the test ends with a failed
                // call count instead of hanging.
                s->room = s->size;
                s->position = s->start;
            }
            return 0;
        }
    } cb;
    XlStream* s = xlCreateStream(8, &cb, 0);
    Bytes data(100, 3);
    xlWriteRawBytes(s, data.data(), 100);
    for (int i = 0; i < 10; ++i)
        xlWriteUInt32(s, 0x11223344);
    (void)xlFlushStream(s);
    // 100 raw bytes plus 10 values of 1 tag and 4 data bytes make 150; a load sent twice or lost
    // would change the sum.
    EXPECT_EQ(cb.joined.size(), 150u);
    // About 23 calls are expected: 12 loads of 8, then 10 of 5 because each value is split from
    // its tag, then the last 4 bytes. The bound leaves some slack.
    EXPECT_LT(cb.calls, 40);
    xlDeleteStream(s);
}

// The total counts past 2 GiB instead of overflowing a 32-bit counter.
TEST(XlStream, TotalIsSixtyFourBit)
{
    CaptureCallback cb;
    XlStream* s = xlCreateStream(64, &cb, 0);
    // Setting the counter directly avoids writing 2 GiB. The 20 bytes below then carry it from 10
    // under the 32-bit limit to 10 over it.
    s->total = INT32_MAX - 10;
    Bytes data(20, 0);
    xlWriteRawBytes(s, data.data(), 20);
    // The limit is widened before 10 is added, since the sum would overflow an int.
    EXPECT_EQ(xlDeleteStream(s), std::int64_t{INT32_MAX} + 10);
}

// An element count that the tagged uint16 cannot hold poisons the stream
// instead of writing a wrong count; 65,535 still goes through.
TEST(XlStream, ArrayCountAboveUInt16Poisons)
{
    Bytes big(65536, 0x2A);
    std::int16_t error = 0;
    Bytes out = written([&](XlStream* s) { xlWriteUByteArray(s, big.data(), 65535); }, &error);
    EXPECT_EQ(error, xlNoError);
    // 1 array tag, 3 bytes of tagged count and 65,535 data bytes make 65,539.
    ASSERT_EQ(out.size(), 65539u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0xC8, 0xC1, 0xFF, 0xFF}));

    std::vector<std::uint16_t> wideCodes(65536, 0x2A);
    const std::uint16_t* wide = wideCodes.data();
    // The embedded case fails on its byte length: 0x40000000 elements of 4 bytes are 2^32, which
    // would wrap to 0 in 32 bits. Its data pointer is null, so the check has to come before the
    // data is read.
    struct Case {
        const char* name;
        std::function<void(XlStream*)> write;
    } cases[] = {
        {"ubyte array", [&](XlStream* s) { xlWriteUByteArray(s, big.data(), 65536); }},
        {"uint16 array", [&](XlStream* s) { xlWriteUInt16Array(s, wide, 65536); }},
        {"text codes", [&](XlStream* s) { xlText(s, big.data(), 65536); }},
        {"embedded length past 32 bits", [&](XlStream* s) { xlWriteEmbeddedUInt32(s, nullptr, 0x40000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t e = 0;
        Bytes o = written(
            [&](XlStream* s) {
                c.write(s);
                // A valid operator after the refused call shows that the stream stays stopped. The
                // empty output also shows that the count is checked before the array tag is
                // written.
                xlWriteOperator(s, 0x41);
            },
            &e);
        EXPECT_EQ(e, xlErrorCountTooLarge);
        EXPECT_TRUE(o.empty());
    }
}

// Nothing clears the error: the code of the last failure stays and each
// failure counts.
TEST(XlStream, PoisonIsStickyAndCounted)
{
    CaptureCallback cb;
    XlStream* s = xlCreateStream(64, &cb, 0);
    xlWriteOperator(s, 0x45);
    // Ids are still checked on a poisoned stream, so this second failure replaces the first code
    // and raises the count to 2.
    xlWriteAttributeId(s, 0x2E);
    // Valid calls on a poisoned stream are dropped silently: they write nothing, leave the total
    // at 0 and do not count as failures.
    xlWriteUByte(s, 1);
    xlEndPage(s, 1);
    EXPECT_EQ(s->error, xlErrorUndefinedAttribute);
    EXPECT_EQ(s->errorCount, 2);
    EXPECT_EQ(s->total, 0);
    xlDeleteStream(s);
}

// A sink that cannot take a load stops the stream with the flush error, so
// a reader of the stream's error sees a dead channel; no later byte reaches
// the sink, whose input would otherwise have a hole.
TEST(XlStream, AFailedFlushIsKeptAsTheStreamsError)
{
    // Only loads with data are counted, because flushing an empty buffer also calls the callback.
    // Any result but 0 tells the library that the load failed.
    struct Failing : XlFlushCallback {
        int loads = 0;
        std::int32_t result = 0;
        std::int32_t flush(XlStream*, std::uint32_t, const std::uint8_t*, std::int32_t n) override
        {
            if (n > 0)
                ++loads;
            return result;
        }
    };
    struct Case {
        const char* name;
        bool explicitFlush; // the failure met by xlFlushStream, not by a full buffer
    } cases[] = {{"a full buffer", false}, {"an explicit flush", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Failing cb;
        XlStream* s = xlCreateStream(8, &cb, 0);
        cb.result = 5;
        // 12 bytes overflow the buffer of 8, so the callback fails inside the write. 4 bytes fit,
        // so there the failure comes up only at the explicit flush.
        Bytes data(c.explicitFlush ? 4 : 12, 1);
        xlWriteRawBytes(s, data.data(), static_cast<std::uint32_t>(data.size()));
        if (c.explicitFlush) {
            // The callback's own result comes back to the caller unchanged, while the stream keeps
            // the library's code for a failed flush.
            EXPECT_EQ(xlFlushStream(s), 5);
        }
        EXPECT_EQ(s->error, xlErrorFlushFailed);
        EXPECT_EQ(s->errorCount, 1);
        const int loads = cb.loads;
        // The sink works again from here on, so if the load count still stands, it is the stream's
        // kept error that holds the data back.
        cb.result = 0;
        xlWriteRawBytes(s, data.data(), static_cast<std::uint32_t>(data.size()));
        (void)xlFlushStream(s);
        EXPECT_EQ(cb.loads, loads) << "nothing follows a lost load";
        EXPECT_EQ(s->error, xlErrorFlushFailed);
        xlDeleteStream(s);
    }
}

} // namespace
