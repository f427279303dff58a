// The checker's self-test: whole jobs written through the library pass and
// decode back to what went in; mutated jobs fail at the right offset under
// the right rule; a golden mismatch shows the diff of both dumps.

#include "XlOperators.h"

#include "GoldenBytes.h"
#include "PclXlChecker.h"
#include "XlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

using drvtest::pclxl::checkPclXl;
using drvtest::pclxl::Options;
using drvtest::pclxl::Report;
using xltest::Bytes;
using xltest::CaptureCallback;

namespace {

// Builds PCL XL streams, mostly through the library's own writers, runs them through checkPclXl
// and compares the report with what went in. buildJob is the centre: it writes one framed job, can
// spoil it in one chosen way, and records named byte offsets so that a test can ask for an error
// at an exact place. The constant inputs below serve both as the data written and as the values
// expected back. Other tests write short streams of their own for framing, deviations and nesting,
// and the last one patches a built job to see how a golden mismatch is reported.
const std::string uel = "\x1B%-12345X";

// Each value except None makes buildJob change one place and leave the rest of the job as it is,
// so an error found afterwards belongs to that place. None is also used where a test patches the
// finished bytes itself.
enum class Mutation {
    None,
    LostEndPage,
    ShortCharData,
    PaddedBitmapChar,
    ShortImageBlock,
    UnknownFont,
    MisalignedTable
};

// The inputs the job carries, to compare with what the checker decodes.
const std::vector<Bytes> imageRows = {{0xF0, 0x0F, 0xA0}, {0, 0, 0}, {0xFF, 0xFF, 0xF0}};
const std::uint8_t relPoints[] = {0x0A, 0x00, 0x00, 0xFB, 0xF6, 0x05}; // (10,0) (0,-5) (-10,5)
const std::uint16_t scanPairs[] = {0, 10, 5, 20};
// Byte 4 is 0xFE, which the whole-job test expects back as fonts[0].scaling 254; the same byte in
// the TrueType header is 1.
const Bytes bitmapFontHeader = {0x00, 0x00, 0x02, 0x77, 0xFE, 0x00, 0x00, 0x01, 'B', 'R', 0, 0,
                                0,    4,    0x02, 0x58, 0x02, 0x58, 0xFF, 0xFF, 0,   0,   0, 0};
const Bytes bitmapChar = {0, 0, 0, 0, 0, 2, 0, 10, 0, 2, 0xFF, 0xC0, 0x80, 0x40}; // 10 x 2, rows of 2 bytes
// The first 10 bytes are those of bitmapChar. 10 pixels need 2 bytes a row, so two rows take 4
// bytes there and 8 here: 18 bytes in all against 14.
const Bytes paddedChar = {0, 0, 0, 0, 0, 2, 0, 10, 0, 2, 0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0}; // rows of 4
const Bytes trueTypeChar = {1, 1, 0, 12, 0, 5, 0x02, 0x00, 0, 3, 0xDE, 0xAD, 0xBE, 0xEF};

// The 12-byte offset table and one 16-byte directory entry put the table at 28, a multiple of 4.
// The misaligned form says 29 and appends a byte, so the 4 table bytes at 29 to 32 still lie
// inside the 33-byte font and only the boundary rule is broken.
Bytes trueTypeFontHeader(bool misaligned = false)
{
    // An offset table with one table whose 4 bytes follow the directory
    // (or, misaligned, start a byte later).
    Bytes sfnt = {0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0, 'h', 'e', 'a', 'd',
                  0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 4, 1,   2,   3,   4};
    if (misaligned) {
        sfnt[23] = 29;
        sfnt.push_back(5);
    }
    // The font length goes into a single byte here, so the font must stay below 256 bytes; it is
    // 32 or 33.
    Bytes h = {0x00, 0x00, 0x02, 0x77, 0x01, 0x00, 0x00,
               0x01, 'G',  'T',  0,    0,    0,    static_cast<std::uint8_t>(sfnt.size())};
    h.insert(h.end(), sfnt.begin(), sfnt.end());
    h.insert(h.end(), {0xFF, 0xFF, 0, 0, 0, 0});
    return h;
}

struct Job {
    Bytes bytes;
    std::map<std::string, std::size_t> marks;
};

// A framed job through the library: two font downloads, text, a path, scan
// lines, an image in run-length and plain blocks, vendor commands.
Job buildJob(Mutation m = Mutation::None)
{
    Job job;
    Bytes prefix = drvtest::toBytes(uel + "@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n");
    CaptureCallback cb;
    // A 64-byte buffer is far smaller than the job, so the stream leaves in several loads, which
    // cb.joined holds end to end.
    XlStream* s = xlCreateStream(64, &cb, 0);
    // Marks the next byte to be written. total counts bytes whether flushed or not, so the offset
    // stays right across buffer loads; the prefix size is added because the prefix is joined on in
    // front at the end.
    auto mark = [&](const char* name) {
        job.marks[name] = prefix.size() + static_cast<std::size_t>(s->total);
    };
    // For the commands marked here the operator is a single byte and comes last, so right after
    // the call total - 1 is the operator's own offset.
    auto markOp = [&](const char* name) {
        job.marks[name] = prefix.size() + static_cast<std::size_t>(s->total) - 1;
    };
    // xlReadFontHeader and xlReadChar only declare a size; this writes the data length and the
    // bytes that follow. The two sizes come from separate calls, which is how a mutation can make
    // them disagree.
    auto data = [&](const Bytes& d) {
        xlWriteDataLength(s, static_cast<std::uint32_t>(d.size()));
        xlWriteRawBytes(s, d.data(), static_cast<std::uint32_t>(d.size()));
    };
    const std::uint8_t bm[] = {'1', 'B', 'M', 'T', 'e', 's', 't'};
    const std::uint8_t tt[] = {'2', 'T', 'T', 'T', 'e', 's', 't'};
    const std::uint8_t comment[] = " checker self-test";

    xlWriteStreamHeader(s, 2, 0, comment, sizeof comment - 1);
    xlBeginSession(s, 600, 600, 0, 3);
    xlOpenDataSource(s, 0, 1);
    xlVendorUnique(s, 1);

    xlBeginFontHeader(s, bm, sizeof bm, 0);
    xlReadFontHeader(s, static_cast<std::uint16_t>(bitmapFontHeader.size()));
    data(bitmapFontHeader);
    xlEndFontHeader(s);
    xlBeginChar(s, bm, sizeof bm);
    const Bytes& glyph = m == Mutation::PaddedBitmapChar ? paddedChar : bitmapChar;
    // The declared size is that of the full glyph even for ShortCharData, which then sends 13 of
    // the 14 bytes.
    xlReadChar(s, 0x41, static_cast<std::uint32_t>(glyph.size()));
    markOp("readchar");
    if (m == Mutation::ShortCharData)
        data(Bytes(glyph.begin(), glyph.end() - 1));
    else
        data(glyph);
    xlEndChar(s);

    Bytes ttHeader = trueTypeFontHeader(m == Mutation::MisalignedTable);
    xlBeginFontHeader(s, tt, sizeof tt, 0);
    xlReadFontHeader(s, static_cast<std::uint16_t>(ttHeader.size()));
    data(ttHeader);
    xlEndFontHeader(s);
    markOp("ttheader");
    xlBeginChar(s, tt, sizeof tt);
    xlReadChar(s, 0x42, static_cast<std::uint32_t>(trueTypeChar.size()));
    data(trueTypeChar);
    xlEndChar(s);

    // Recorded before the call, so it names the tag byte that opens the BeginPage command; the bad
    // tag case overwrites that byte.
    mark("orientation");
    xlBeginPage(s, 0, 2);
    if (m == Mutation::UnknownFont) {
        const std::uint8_t other[] = {'N', 'o', 'n', 'e'};
        xlSetFont(s, other, 4, 12.0f, 277);
        markOp("setfont");
    }
    xlSetFont(s, bm, sizeof bm, 12.0f, 277);
    xlSetCursor(s, 100, 200);
    const std::uint8_t a[] = {0x41};
    xlText(s, a, 1);
    xlSetFont(s, tt, sizeof tt, 12.0f, 277);
    const std::uint8_t b[] = {0x42, 0x42};
    const std::int16_t dx[] = {10, 300};
    xlTextX(s, b, 2, dx);

    xlNewPath(s);
    xlSetCursor(s, 10, 10);
    xlLineRelPath(s, 3, 1);
    xlWriteDataLength(s, sizeof relPoints);
    xlWriteRawBytes(s, relPoints, sizeof relPoints);
    xlCloseSubPath(s);
    xlPaintPath(s);

    xlBeginScan(s);
    // The position is passed as y, then x: the checker reports x 50 and y 100. The two pairs
    // follow as raw uint16 values with no data length before them.
    xlScanLineRel(s, 100, 50, 2);
    xlWriteRawUInt16Array(s, scanPairs, 4);
    xlEndScan(s);

    xlSetColorSpace(s, 1);
    xlBeginImage(s, 0, 0, 20, 3, 20, 3);
    xlReadImage(s, 0, 2, 1);
    // The data length stands before the block, so the encoded sizes of both rows are added up
    // first and the rows are encoded in a second pass.
    std::int32_t total = 0;
    for (int r = 0; r < 2; ++r) {
        std::int32_t size = 0;
        xlRunLengthSize(imageRows[r].data(), 3, &size);
        total += size;
    }
    xlWriteDataLength(s, static_cast<std::uint32_t>(total));
    for (int r = 0; r < 2; ++r) {
        std::int32_t size = 0;
        // A limit of 0 turns off the early stop, so the whole row is written, as the length
        // already sent requires.
        xlRunLengthEncode(s, 0, imageRows[r].data(), 3, &size);
    }
    xlReadImage(s, 2, 1, 0);
    markOp("readimage");
    // An uncompressed row is padded to 4 bytes: 20 pixels take 3 bytes, plus one zero.
    // ShortImageBlock takes the pad byte away again and sends 3.
    Bytes plain = imageRows[2];
    plain.push_back(0);
    if (m == Mutation::ShortImageBlock)
        plain.pop_back();
    data(plain);
    xlEndImage(s);

    xlVendorUniqueTable(s, 15, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9);
    mark("endpage");
    // Without EndPage the page is still open when the data source is closed; the test expects the
    // nesting error at that operator, not at the RemoveFont commands before it.
    if (m != Mutation::LostEndPage)
        xlEndPage(s, 1);
    xlRemoveFont(s, bm, sizeof bm);
    xlRemoveFont(s, tt, sizeof tt);
    xlCloseDataSource(s);
    markOp("close");
    xlEndSession(s);
    (void)xlFlushStream(s);
    // Deleting does not flush, so the flush just before is what delivers the last partly filled
    // buffer.
    xlDeleteStream(s);

    job.bytes = prefix;
    job.bytes.insert(job.bytes.end(), cb.joined.begin(), cb.joined.end());
    Bytes suffix = drvtest::toBytes(uel + "@PJL EOJ\r\n" + uel);
    job.bytes.insert(job.bytes.end(), suffix.begin(), suffix.end());
    return job;
}

// The smallest job the back-end sends: session, data source and one empty page.
Bytes minimalJob()
{
    Bytes b = drvtest::toBytes(") QV-PCL XL;2;0;Comment minimal\n");
    // Spelled out byte by byte, so this job does not depend on the library's writers being right.
    const Bytes body = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                        0xC0, 0x03, 0xF8, 0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01,
                        0xF8, 0x82, 0x48, 0xC0, 0x00, 0xF8, 0x28, 0x43, 0xC0, 0x00, 0xF8,
                        0x54, 0x7F, 0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44, 0x49, 0x42};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(PclXlChecker, MinimalJobPassesWithItsKnownDeviation)
{
    Report r = checkPclXl(minimalJob());
    EXPECT_TRUE(r.ok()) << r.summary() << r.dump;
    EXPECT_EQ(r.protocolClass, 2);
    EXPECT_EQ(r.protocolRevision, 0);
    EXPECT_EQ(r.pages, 1);
    EXPECT_TRUE(r.hasWarning("deviation")) << r.summary(); // BeginPage without a media size
}

TEST(PclXlChecker, WholeJobPassesAndDecodesWhatWentIn)
{
    Job job = buildJob();
    Report r = checkPclXl(job.bytes);
    ASSERT_TRUE(r.ok()) << r.summary() << r.dump;
    EXPECT_TRUE(r.hasWarning("class")); // vendor-unique commands in a class 2.0 stream
    EXPECT_EQ(r.pjl.size(), 3u);
    EXPECT_EQ(r.pages, 1);

    ASSERT_EQ(r.images.size(), 1u);
    // Rows come back as 3 bytes each, without padding: the first two from the run-length block,
    // the third from the plain one.
    EXPECT_EQ(r.images[0].rows, imageRows);

    ASSERT_EQ(r.paths.size(), 1u);
    ASSERT_EQ(r.paths[0].points.size(), 3u);
    EXPECT_EQ(r.paths[0].points[1].y, -5);
    // Points are kept as the relative steps that were sent: added up, the third x would be 10 + 0
    // - 10 = 0.
    EXPECT_EQ(r.paths[0].points[2].x, -10);

    ASSERT_EQ(r.scanLines.size(), 1u);
    EXPECT_EQ(r.scanLines[0].x, 50);
    EXPECT_EQ(r.scanLines[0].y, 100);
    EXPECT_EQ(r.scanLines[0].pairs, (std::vector<std::uint16_t>{0, 10, 5, 20}));

    ASSERT_EQ(r.fonts.size(), 2u);
    EXPECT_EQ(r.fonts[0].scaling, 254);
    EXPECT_EQ(r.fonts[0].header, bitmapFontHeader);
    ASSERT_EQ(r.fonts[0].chars.size(), 1u);
    EXPECT_EQ(r.fonts[0].chars[0].code, 0x41);
    EXPECT_EQ(r.fonts[0].chars[0].data, bitmapChar);
    EXPECT_EQ(r.fonts[1].scaling, 1);
    ASSERT_EQ(r.fonts[1].chars.size(), 1u);
    EXPECT_EQ(r.fonts[1].chars[0].data, trueTypeChar);
    EXPECT_TRUE(r.fonts[0].removed && r.fonts[1].removed);
}

// Each mutation fails at the byte where the stream goes wrong, under the
// rule it breaks.
TEST(PclXlChecker, MutatedJobsFailWithOffsetAndRule)
{
    struct Case {
        const char* name;
        Mutation mutation;
        const char* mark;
        std::string rule;
        Options options = {};
    } cases[] = {
        {"bad tag", Mutation::None, "orientation", "tag"},
        {"lost EndPage", Mutation::LostEndPage, "close", "nesting"},
        {"short embedded data", Mutation::ShortCharData, "readchar", "embedded"},
        {"32-bit padded bitmap character", Mutation::PaddedBitmapChar, "readchar", "font"},
        {"short image block", Mutation::ShortImageBlock, "readimage", "embedded"},
        {"GT table off its 4-byte boundary", Mutation::MisalignedTable, "ttheader", "font"},
        {"font neither downloaded nor resident", Mutation::UnknownFont, "setfont", "font",
         [] {
             Options o;
             o.residentFonts = {"Resident"};
             return o;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = buildJob(c.mutation);
        std::size_t at = job.marks.at(c.mark);
        // This fault is patched into the finished job. The length stays the same, so the marks
        // still hold.
        if (std::string(c.name) == "bad tag")
            job.bytes[at] = 0xC6;
        Report r = checkPclXl(job.bytes, c.options);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.hasError(c.rule, at)) << "want " << c.rule << " @" << at << "\n" << r.summary();
    }
}

TEST(PclXlChecker, FramingFaults)
{
    struct Case {
        const char* name;
        std::string text;
        std::string rule;
    } cases[] = {
        {"no stream", uel + "@PJL EOJ\r\n" + uel, "framing"},
        {"another language", uel + "@PJL ENTER LANGUAGE=PCL\r\n", "framing"},
        {"big-endian binding", "( QV-PCL XL;2;0;\n", "header"},
        {"header without class", ") QV-PCL XL\n", "header"},
        {"unclosed by UEL", uel + "@PJL ENTER LANGUAGE=PCLXL\n) X;2;0;\nB", "framing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r = checkPclXl(drvtest::toBytes(c.text));
        EXPECT_TRUE(r.hasError(c.rule)) << r.summary();
    }
}

// Deviations of the back-end's own streams are warnings, not errors.
TEST(PclXlChecker, KnownDeviationsAreWarnings)
{
    Bytes out = xltest::written([](XlStream* s) {
        xlWriteStreamHeader(s, 2, 0, nullptr, 0);
        xlBeginSession(s, 600, 600, 0, 3);
        xlOpenDataSource(s, 0, 1);
        xlBeginPageSource(s, 0, 2, 1);
        // The manual-duplex marker: a comment whose count is a ubyte.
        const std::uint8_t marker[] = {0xC8, 0xC0, 0x03, 0x48, 0x48, 0x48, 0xF8, 0x81, 0x47};
        // Written raw because xlWriteUByteArray gives the count as a tagged uint16 (C1), while the
        // marker has C0 03.
        xlWriteRawBytes(s, marker, sizeof marker);
        xlEndPage(s, 1);
        xlBeginPage(s, 0, 2);
        xlEndPage(s, 1);
        xlCloseDataSource(s);
        xlEndSession(s);
    });
    Report r = checkPclXl(out);
    EXPECT_TRUE(r.ok()) << r.summary();
    EXPECT_NE(r.summary().find("array count written as ubyte"), std::string::npos) << r.summary();
    EXPECT_NE(r.summary().find("MediaSource omitted after a page that set it"), std::string::npos)
        << r.summary();
}

// Nesting and sequence rules, each on a short stream.
TEST(PclXlChecker, NestingFaults)
{
    // Puts the body under test inside an open page of a complete session, so the fault comes from
    // the body and not from its surroundings.
    auto job = [](const std::function<void(XlStream*)>& page) {
        return xltest::written([&](XlStream* s) {
            xlWriteStreamHeader(s, 2, 0, nullptr, 0);
            xlBeginSession(s, 600, 600, 0, 3);
            xlOpenDataSource(s, 0, 1);
            xlBeginPage(s, 0, 2);
            page(s);
            xlEndPage(s, 1);
            xlCloseDataSource(s);
            xlEndSession(s);
        });
    };
    struct Case {
        const char* name;
        std::function<void(XlStream*)> page;
        std::string rule;
    } cases[] = {
        {"PopGS without PushGS", [](XlStream* s) { xlPopGS(s); }, "nesting"},
        {"image lines short of SourceHeight",
         [](XlStream* s) {
             xlBeginImage(s, 0, 2, 4, 2, 4, 2);
             xlReadImage(s, 0, 1, 0);
             const std::uint8_t row[4] = {};
             xlWriteEmbeddedBytes(s, row, 4);
             xlEndImage(s);
         },
         "sequence"},
        {"StartLine gap",
         [](XlStream* s) {
             xlBeginImage(s, 0, 2, 4, 2, 4, 2);
             xlReadImage(s, 1, 1, 0);
             const std::uint8_t row[4] = {};
             xlWriteEmbeddedBytes(s, row, 4);
             xlEndImage(s);
         },
         "sequence"},
        {"drawing inside a scan sequence",
         [](XlStream* s) {
             xlBeginScan(s);
             xlRectangle(s, 0, 0, 1, 1);
             xlEndScan(s);
         },
         "sequence"},
        {"point data short of NumberOfPoints",
         [](XlStream* s) {
             // Three points of type 3 need 3 x 2 x 2 = 12 bytes; 8 are sent.
             xlLineRelPath(s, 3, 3);
             const std::uint8_t p[8] = {};
             xlWriteEmbeddedBytes(s, p, 8);
         },
         "embedded"},
        {"missing attribute", [](XlStream* s) { xlWriteOperator(s, opSetCursor); }, "missing"},
        {"enumeration out of range", [](XlStream* s) { xlSetLineCap(s, 7); }, "range"},
        {"wrong data type",
         [](XlStream* s) {
             xlWriteReal32(s, 1.0f);
             xlWriteAttributeId(s, xaROP3);
             xlWriteOperator(s, opSetROP);
         },
         "type"},
        {"spacing count differs from text",
         [](XlStream* s) {
             const std::uint8_t t[] = {1, 2};
             const std::uint8_t x[] = {3};
             xlWriteUByteArray(s, t, 2);
             xlWriteAttributeId(s, xaTextData);
             xlWriteUByteArray(s, x, 1);
             xlWriteAttributeId(s, xaXSpacingData);
             xlWriteOperator(s, opText);
         },
         "attribute"},
        {"session inside a page", [](XlStream* s) { xlBeginSession(s, 600, 600, 0, 3); }, "nesting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r = checkPclXl(job(c.page));
        EXPECT_TRUE(r.hasError(c.rule)) << r.summary() << r.dump;
    }
    // The counterpart to the faults: a balanced page passes, so the wrapper adds no error of its
    // own.
    EXPECT_TRUE(checkPclXl(job([](XlStream* s) {
                    xlPushGS(s);
                    xlPopGS(s);
                })).ok());
}

// The job's golden file, compared through the dumper; a mismatch names the
// changed token in a diff of the two dumps.
TEST(PclXlChecker, GoldenMismatchPrintsTheDumpDiff)
{
    const std::string golden = "core/pclxl/tests/golden/checker.fonts-image-scan.fragment.pxl";
    Job job = buildJob();
    EXPECT_TRUE(drvtest::matchesGoldenFile(golden, job.bytes, drvtest::pclxl::dumpPclXl));
    // When the golden file is being rewritten there is no stored file to differ from, so the
    // mismatch half of the test is skipped.
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
        GTEST_SKIP() << "golden files are being rewritten";

    Bytes changed = buildJob(Mutation::None).bytes;
    std::size_t at = job.marks.at("endpage"); // C1 01 00 F8 31 44
    ASSERT_EQ(changed[at], 0xC1);
    // The low byte of the little-endian uint16 that follows the C1 tag, so the copy count goes
    // from 1 to 2 and no other token changes.
    changed[at + 1] = 2;
    auto result = drvtest::matchesGoldenFile(golden, changed, drvtest::pclxl::dumpPclXl);
    ASSERT_FALSE(result);
    std::string message = result.message();
    EXPECT_NE(message.find("-  PageCopies uint16 1\n"), std::string::npos) << message;
    EXPECT_NE(message.find("+  PageCopies uint16 2\n"), std::string::npos) << message;
    EXPECT_NE(message.find("@@ "), std::string::npos) << message;
}

} // namespace
