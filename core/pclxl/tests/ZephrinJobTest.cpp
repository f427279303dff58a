// The PCL XL back-end's job frame on a capturing channel: document and page
// set-up, the flush callback and its failures, abort, pass-through, the
// manual-duplex marker and the stored form.

#include "ZephrinJob.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GPassThroughCommand.h"
#include "GValueAttribute.h"
#include "PageInterpreter.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "XlOperators.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace xltest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Uses a plain subsequence search, so `part` may sit anywhere in the stream, even across two
// operators. An empty `part` is found in any stream that has at least one byte.
bool contains(const Bytes& in, const Bytes& part)
{
    return std::search(in.begin(), in.end(), part.begin(), part.end()) != in.end();
}

// Counts the places where `part` begins. The search resumes one byte after the last hit, not
// behind it, so overlapping occurrences count too: 1 1 1 holds 1 1 twice.
std::size_t count(const Bytes& in, const Bytes& part)
{
    std::size_t n = 0;
    for (auto it = std::search(in.begin(), in.end(), part.begin(), part.end()); it != in.end();
         it = std::search(it + 1, in.end(), part.begin(), part.end()))
        ++n;
    return n;
}

// The session set-up that follows the header line when the job runs at 600 dpi. The resolution
// stands twice behind the first byte, low byte first: 0x58 0x02 is 0x0258, or 600. A job at
// another resolution can't be compared with this array.
const Bytes beginSession600 = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03,
                               0xF8, 0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48};

} // namespace

// Pins a one-page job byte for byte. The back-end has no source table, size table or matrices and
// the page has no medium, so no byte depends on configuration data. The calls run in the order a
// job needs: start, page, page end, document end.
TEST(ZephrinJob, MinimalJobBytes)
{
    Job job(Backend{{}, false, {}, {}});
    ASSERT_EQ(job.start(), 0);
    ASSERT_EQ(job.page(Page().noMedium()), 0);
    ASSERT_EQ(job.endPage(), 0);
    ASSERT_EQ(job.end(), 0);
    // The body is the session set-up followed by 18 bytes for the page and the trailer. No
    // resolution was passed to `start`, so this also fixes 600 as the value used without one.
    Bytes expected = beginSession600;
    for (std::uint8_t b : {0xC0, 0x00, 0xF8, 0x28, 0x43, 0xC0, 0x00, 0xF8, 0x54, 0x7F, 0xC1, 0x01, 0x00, 0xF8,
                           0x31, 0x44, 0x49, 0x42})
        expected.push_back(b);
    EXPECT_EQ(job.body(), expected);
    const std::string all(job.bytes().begin(), job.bytes().end());
    // `body()` cuts the header line off, so it is compared here by itself, up to and including its
    // newline.
    EXPECT_EQ(all.substr(0, all.find('\n') + 1),
              ") QV-PCL XL;2;0;Comment QV printer driver core, Version 4.2.1.8\n");
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(job.bytes()));
}

// Settings are pairs of key and value, while the resolution travels as an argument of its own. The
// getters are read before any page is played, so the document start alone must have applied the
// values.
TEST(ZephrinJob, DocumentSettings)
{
    Job job;
    ASSERT_EQ(job.start({{296, 0}, {277, 0}, {325, 2}, {297, 2}, {900, 7}, {932, 12}}, 300), 0);
    GZephrin& z = job.lang();
    EXPECT_EQ(z.colorOutput(), 1);
    EXPECT_EQ(z.xResolution(), 300);
    EXPECT_EQ(z.patternScaling(), 0);
    EXPECT_EQ(z.twoBitsPerPixel(), 1);
    EXPECT_EQ(z.rasterCompression(), 2);
    EXPECT_EQ(z.memoryBudget().downloadOverheadKB(), 12);
    // UnitsPerMeasure 300, then the vendor value after OpenDataSource.
    const Bytes body = job.body();
    // 300 is 0x012C, which gives 0x2C 0x01 for x and the same again for y.
    EXPECT_EQ((Bytes{body.begin(), body.begin() + 5}), (Bytes{0xD1, 0x2C, 0x01, 0x2C, 0x01}));
    // The leading 0x48 is the last byte of the session set-up, so the match also fixes the place
    // of the vendor command. The 7 given under key 900 comes back in 0xC0 0x07.
    EXPECT_TRUE(
        contains(body, {0x48, 0xC2, 0x02, 0x20, 0x76, 0x71, 0xF8, 0x91, 0xC0, 0x07, 0xF8, 0x93, 0x46}));
}

// MediaSource goes once per document; MediaSize by name or as a custom size.
TEST(ZephrinJob, PageSetUp)
{
    Backend setup;
    // Paper source 2 is translated to 4, so the stream must show 4 and not the page's own value.
    setup.sources = {{2, 4}};
    Job job(setup);
    ASSERT_EQ(job.start(), 0);
    job.page(Page().from(2).type("Plain"));
    job.endPage();
    job.page(Page().from(2).type("Plain"));
    job.endPage();
    job.end();
    // Each pattern holds the value together with the attribute bytes behind it, so an equal number
    // elsewhere in the stream isn't counted. The strings carry their length first, low byte first:
    // 0x05 0x00 for Plain.
    const Bytes source = {0xC0, 0x04, 0xF8, 0x26};
    const Bytes plain = {0xC8, 0xC1, 0x05, 0x00, 'P', 'l', 'a', 'i', 'n', 0xF8, 0x27};
    const Bytes letter = {0xC8, 0xC1, 0x06, 0x00, 'L', 'E', 'T', 'T', 'E', 'R', 0xF8, 0x25};
    EXPECT_EQ(count(job.bytes(), source), 1u);
    EXPECT_EQ(count(job.bytes(), plain), 1u);
    // Unlike source and type, the size is sent again with the second page although it hasn't
    // changed.
    EXPECT_EQ(count(job.bytes(), letter), 2u);
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(job.bytes()));
    // A new document sends them again; a source without a table entry is 0.
    ASSERT_EQ(job.start(), 0);
    job.page(Page().from(2));
    job.endPage();
    job.page(Page().from(3));
    job.endPage();
    job.end();
    // The second start opened a new channel, so these counts cover the second document alone: one
    // 4 from source 2 and one 0 from source 3, which the table doesn't hold.
    EXPECT_EQ(count(job.bytes(), source), 1u);
    EXPECT_EQ(count(job.bytes(), {0xC0, 0x00, 0xF8, 0x26}), 1u);
}

// Size code 2 has no entry in the default size table, which knows only code 1, so every page here
// takes the custom size path. Letter at 600 dpi is 850 * 600 / 100 = 5100 dots wide, and 5100 /
// 600 gives the 8.5 inches expected.
TEST(ZephrinJob, OrientationAndCustomSize)
{
    struct Case {
        const char* name;
        std::int16_t degrees;
        std::uint16_t mediumResolution;
        std::uint8_t orientation;
        float width, height; // CustomMediaSize in inches
    };
    // Quarter turns map to 0, 1, 2 and 3, and the odd ones exchange width and height. An angle
    // that is no quarter turn falls back to 0 without a swap.
    const Case cases[] = {
        {"portrait", 0, 600, 0, 8.5f, 11.0f},
        {"landscape swaps the size", 90, 600, 1, 11.0f, 8.5f},
        {"180", 180, 600, 2, 8.5f, 11.0f},
        {"270 swaps", 270, 600, 3, 11.0f, 8.5f},
        {"45 counts as 0", 45, 600, 0, 8.5f, 11.0f},
        {"a medium of resolution 0 is measured at the job's", 0, 0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        ASSERT_EQ(job.start(), 0);
        ASSERT_EQ(job.page(Page().orient(c.degrees).size(2).at(c.mediumResolution)), 0);
        job.endPage();
        job.end();
        const auto report = drvtest::pclxl::checkPclXl(job.bytes());
        EXPECT_TRUE(report.ok()) << report.summary();
        const std::string d = report.dump;
        // The search text runs from the indent to the line end, so a longer number that starts
        // with the same digit can't match.
        EXPECT_NE(d.find("  Orientation ubyte " + std::to_string(c.orientation) + "\n"), std::string::npos);
        if (c.mediumResolution == 0) {
            // 0 x 0 dots: a size of 0 inches, not a division by zero.
            EXPECT_NE(d.find("  CustomMediaSize real32_xy 0 0\n"), std::string::npos) << d;
            continue;
        }
        char expected[64];
        // %g drops trailing zeros, which turns 11.0f into 11 and leaves 8.5 as it is, the way the
        // dump prints them.
        std::snprintf(expected, sizeof expected, "  CustomMediaSize real32_xy %g %g\n", c.width, c.height);
        EXPECT_NE(d.find(expected), std::string::npos) << d;
        EXPECT_NE(d.find("  CustomMediaSizeUnits ubyte 0\n"), std::string::npos);
    }
}

// Each BeginPage names the sides the job header names, where the printer
// has a duplex unit: one side, or the binding edge (horizontal for the short
// edge, vertical for the long) and the side; a new paper size begins a sheet.
TEST(ZephrinJob, PageSidesAsTheJobHeaderSaysThem)
{
    struct Case {
        const char* name;
        std::optional<std::int16_t> duplex;
        bool unit;
        std::vector<std::string> lines; // per page, in the BeginPage dump
    };
    const std::string simplex = "  SimplexPageMode ubyte 0\n";
    // Builds the two dump lines in the order the stream must have them, mode before side; swapping
    // them would fail the prefix comparison below.
    const auto duplex = [](int mode, int side) {
        return "  DuplexPageMode ubyte " + std::to_string(mode) + "\n  DuplexPageSide ubyte " +
               std::to_string(side) + "\n";
    };
    // In the duplex rows the first legal page takes side 0 although a letter page came just before
    // it on side 0, and the second legal page then takes side 1. An empty string means that the
    // page must carry no side attribute at all.
    const Case cases[] = {
        {"no setting", std::nullopt, true, {"", "", ""}},
        {"one side", 0, true, {simplex, simplex, simplex}},
        // Pages of letter, legal, legal: the legal page begins a sheet.
        {"short edge", 1, true, {duplex(0, 0), duplex(0, 0), duplex(0, 1)}},
        {"long edge", 2, true, {duplex(1, 0), duplex(1, 0), duplex(1, 1)}},
        {"no duplex unit", 1, false, {"", "", ""}},
        {"a value the header leaves out", 3, true, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend setup;
        setup.sizes = {{1, "LETTER"}, {5, "LEGAL"}};
        Job job(setup);
        // A 0 under key 204 takes the duplex unit away. It is appended before `start`, so the
        // configuration is complete when the document begins.
        if (!c.unit)
            job.lang().configuration()->append(new GValueAttribute(0, 204));
        Settings settings;
        // With no value the key is left out altogether, which differs from passing 0: the first
        // gives no attributes, the second the simplex line on each page.
        if (c.duplex)
            settings.emplace_back(253, *c.duplex);
        ASSERT_EQ(job.start(settings), 0);
        for (std::int16_t size : {1, 5, 5}) {
            ASSERT_EQ(job.page(Page().size(size)), 0);
            ASSERT_EQ(job.endPage(), 0);
        }
        ASSERT_EQ(job.end(), 0);
        const auto report = drvtest::pclxl::checkPclXl(job.bytes());
        EXPECT_TRUE(report.ok()) << report.summary();
        std::size_t at = 0;
        for (const std::string& lines : c.lines) {
            // Attributes come before their operator in the dump, so the test finds BeginPage first
            // and then looks backwards for the size line that belongs to it. The text after that
            // line is where the side attributes must start.
            const std::size_t begin = report.dump.find("BeginPage", at);
            ASSERT_NE(begin, std::string::npos);
            const std::size_t size = report.dump.rfind("MediaSize", begin);
            const std::string attributes = report.dump.substr(report.dump.find('\n', size) + 1);
            EXPECT_EQ(attributes.substr(0, lines.size()), lines) << report.dump.substr(size, begin - size);
            if (lines.empty()) {
                // An empty prefix equals anything, so the comparison above proves nothing for
                // these cases. Here BeginPage must follow the size line directly; `rfind` with
                // position 0 matches only at the very start.
                EXPECT_NE(attributes.rfind("BeginPage", 0), std::string::npos) << attributes.substr(0, 80);
            }
            // Steps past this BeginPage, or the next round would find the same page again.
            at = begin + 1;
        }
    }
}

// The page modes read back by the printer's side.
TEST(ZephrinJob, PageSidesReadBack)
{
    // Goes beyond the dump: an interpreter renders the file in simplex and in both duplex modes,
    // and must neither complain nor lose or add a page.
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    drvtest::TempDir folder("xlsides");
    for (const std::int16_t duplex : {0, 1, 2}) {
        SCOPED_TRACE(duplex);
        Job job;
        ASSERT_EQ(job.start({{253, duplex}}), 0);
        for (int page = 0; page < 3; ++page) {
            ASSERT_EQ(job.page(), 0);
            ASSERT_EQ(job.endPage(), 0);
        }
        ASSERT_EQ(job.end(), 0);
        const std::string file = folder / "sides.pxl";
        {
            // Binary mode keeps newline bytes in the stream unchanged. The inner scope closes the
            // file, so everything is written out before the interpreter opens it.
            std::ofstream out(file, std::ios::binary);
            // The captured bytes begin with the stream's own header line, so the PJL line that
            // selects the language is put in front by hand.
            out << "\x1b%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n";
            out.write(reinterpret_cast<const char*>(job.bytes().data()),
                      static_cast<std::streamsize>(job.bytes().size()));
        }
        const auto r = drvtest::PageInterpreter::render(drvtest::PageInterpreter::Language::pclXl, file, 20);
        ASSERT_EQ(r.error, "");
        EXPECT_TRUE(r.complaints.empty()) << r.output;
        EXPECT_EQ(r.pages.size(), 3u);
    }
}

// Covers two ways a dither matrix reaches the printer: by a vendor command that carries no
// thresholds, and as a downloaded halftone that does. The copy count is checked along the way.
TEST(ZephrinJob, CopiesAndDitherCommands)
{
    Backend setup;
    // Four thresholds fill a 2 by 2 matrix. Both matrices are built from this one vector, which
    // outlives both jobs.
    const std::vector<std::uint8_t> thresholds(4, 100);
    auto* vendorMatrix = new GDitherMatrix(2, 2, thresholds.data(), 600, 600, 2, 18, 0, 0);
    setup.matrices = {vendorMatrix};
    Job job(setup);
    ASSERT_EQ(job.start({{325, 2}}), 0);
    // The matrix is already chosen once the document has started, before there is a page.
    ASSERT_NE(job.lang().ditherMatrix(), nullptr);
    job.page(Page().copy(3));
    job.endPage();
    job.end();
    const Bytes& out = job.bytes();
    EXPECT_TRUE(contains(out, {0xC2, 0x08, 0x20, 0x76, 0x71, 0xF8, 0x91, 0x46}));
    // The copy count is a 16-bit value, low byte first, written just before the end of the page. A
    // page without `copy` has 0x01 0x00 in the same place, as the minimal job shows.
    EXPECT_TRUE(contains(out, {0xC1, 0x03, 0x00, 0xF8, 0x31, 0x44}));
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(out));

    // A matrix for download goes out with the page as the halftone.
    Backend download;
    auto* loaded = new GDitherMatrix(2, 2, thresholds.data(), 600, 0);
    loaded->setDownloadFlag(1);
    download.matrices = {loaded};
    Job second(download);
    ASSERT_EQ(second.start(), 0);
    second.page();
    second.endPage();
    second.end();
    // The 2 by 2 size appears as 0x02 0x00 twice. The 0x04 before the data is the number of
    // threshold bytes, and the four values of 100 follow it.
    EXPECT_TRUE(contains(second.bytes(), {0xD1, 0x02, 0x00, 0x02, 0x00, 0xF8, 0x32, 0xC0, 0x02, 0xF8, 0x33,
                                          0xC0, 0x00, 0xF8, 0x22, 0x6D, 0xFB, 0x04, 100,  100,  100,  100}));
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(second.bytes()));
}

// A channel that fails in the flush of a page end: that visit reports it,
// the next visit reports nothing, the rest of the job is dropped, and the
// next job prints again.
TEST(ZephrinJob, FailingChannelIsReportedOnceAndTheNextJobPrints)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    ASSERT_EQ(job.page(), 0);
    // The limit is set only after the page has begun, so document and page start succeed and the
    // failure falls into the page end.
    job.channel().acceptOnly(10);
    EXPECT_EQ(job.endPage(), 1);
    EXPECT_EQ(job.lang().outputEnabled(), 0);
    // The failure stops the output but leaves the stream object in place, so its error can still
    // be read.
    ASSERT_NE(job.lang().stream(), nullptr);
    EXPECT_EQ(job.lang().stream()->error, xlErrorFlushFailed) << "the stream's own error says so too";
    // The size at the moment of failure. If a later call of this job still wrote something, the
    // comparison after `end` would differ.
    const std::size_t kept = job.bytes().size();
    EXPECT_EQ(job.page(), 0);
    EXPECT_EQ(job.endPage(), 0);
    EXPECT_EQ(job.end(), 0);
    EXPECT_EQ(job.bytes().size(), kept);

    ASSERT_EQ(job.start(), 0);
    // A new start clears the stopped state and brings a new channel, so the limit set on the old
    // one no longer applies.
    EXPECT_EQ(job.lang().outputEnabled(), 1);
    job.page();
    job.endPage();
    EXPECT_EQ(job.end(), 0);
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(job.bytes()));
}

// Checks how often the language asks the channel for its status while data flows. The counting
// channel notes its byte count at each query, so the list shows when the queries came.
TEST(ZephrinJob, StatusQueryCadence)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    const std::size_t start = job.flushed().size();
    // The last query came after the flush had written everything, so the distance to the next one
    // is measured from `start`.
    ASSERT_EQ(start, 0u + job.channel().counts.back());
    // Raw bytes fill the buffer to the brim: every load is 8,192 bytes.
    job.channel().counts.clear();
    // The filler brings the total to 400,000 bytes. That makes 48 full loads of 8,192, and the
    // rest is too short for another one.
    const Bytes filler(400000 - start, 0);
    xlWriteRawBytes(job.lang().stream(), filler.data(), static_cast<std::uint32_t>(filler.size()));
    // Every load up to 100,000 bytes, then when more than 100,000 bytes
    // have gone out since the last query.
    const std::vector<std::uint32_t> expected = {
        static_cast<std::uint32_t>(start + 8192),      static_cast<std::uint32_t>(start + 2 * 8192),
        static_cast<std::uint32_t>(start + 3 * 8192),  static_cast<std::uint32_t>(start + 4 * 8192),
        static_cast<std::uint32_t>(start + 5 * 8192),  static_cast<std::uint32_t>(start + 6 * 8192),
        static_cast<std::uint32_t>(start + 7 * 8192),  static_cast<std::uint32_t>(start + 8 * 8192),
        static_cast<std::uint32_t>(start + 9 * 8192),  static_cast<std::uint32_t>(start + 10 * 8192),
        static_cast<std::uint32_t>(start + 11 * 8192), static_cast<std::uint32_t>(start + 12 * 8192),
        static_cast<std::uint32_t>(start + 25 * 8192), static_cast<std::uint32_t>(start + 38 * 8192)};
    // Twelve loads are 98,304 bytes, still below the limit, so each is queried. From then on
    // twelve loads are too few and thirteen, 106,496 bytes, are enough, which gives loads 25 and
    // 38. The next would be 51, past the end of the data.
    EXPECT_EQ(job.channel().counts, expected);
}

// An abort must leave a complete stream behind: an open page is ended, the session is closed and
// the document counts as no longer started. No page end or document end is played here.
TEST(ZephrinJob, AbortInsidePageEndsThePageFirst)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    ASSERT_EQ(job.page(), 0);
    EXPECT_EQ(job.play(new GJobAbort()), 0);
    const Bytes& out = job.bytes();
    ASSERT_GE(out.size(), 8u);
    // These are the same eight bytes that close the minimal job. They are read without a flush, so
    // the abort itself has already sent them to the channel.
    EXPECT_EQ((Bytes{out.end() - 8, out.end()}), (Bytes{0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44, 0x49, 0x42}));
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(out));
    EXPECT_EQ(job.lang().isDocumentStarted(), 0);

    // Between pages the trailer comes alone.
    Job between;
    ASSERT_EQ(between.start(), 0);
    EXPECT_EQ(between.play(new GJobAbort()), 0);
    EXPECT_EQ(between.bytes().back(), 0x42);
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(between.bytes()));
}

// Flushing first gives a fixed base, so each later growth of the channel belongs to one command.
// Data marked 768 is dropped and still returns 0; data marked 767 reaches the channel at once.
TEST(ZephrinJob, PassThroughAndManualDuplexMarker)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    const std::size_t before = job.flushed().size();
    const std::uint8_t data[2] = {'a', 'b'};
    EXPECT_EQ(job.play(new GPassThroughCommand(data, 2, 768, 0)), 0);
    EXPECT_EQ(job.bytes().size(), before);
    EXPECT_EQ(job.play(new GPassThroughCommand(data, 2, 767, 0)), 0);
    EXPECT_EQ((Bytes{job.bytes().end() - 2, job.bytes().end()}), (Bytes{'a', 'b'}));

    EXPECT_EQ(job.play(new GManualDuplexFirstHalf()), 0);
    const Bytes& out = job.bytes();
    ASSERT_EQ(out.size(), before + 2 + 126);
    // The marker is 3 + 120 + 3 = 126 bytes long. 0x78 is 120, the number of filler bytes behind
    // it, so the two must change together.
    Bytes marker = {0xC8, 0xC0, 0x78};
    marker.insert(marker.end(), 120, 0x48);
    marker.insert(marker.end(), {0xF8, 0x81, 0x47});
    EXPECT_EQ((Bytes{out.end() - 126, out.end()}), marker);

    // Once the output has stopped, pass-through data is dropped too.
    job.channel().acceptOnly(0);
    job.page();
    // This page end flushes into a channel that takes nothing, and the 1 is the report of that
    // failure.
    EXPECT_EQ(job.endPage(), 1);
    job.channel().acceptOnly(100);
    EXPECT_EQ(job.play(new GPassThroughCommand(data, 2, 767, 0)), 0);
    EXPECT_EQ(job.bytes().size(), out.size());
}

TEST(ZephrinJob, StreamFailures)
{
    // A stream that cannot be made fails the document start before the channel opens.
    {
        Job job;
        job.lang().setOptions({.streamBufferSize = 0});
        // The stream is already gone here, so `setOptions` acts on it at once and doesn't wait for
        // the next document.
        EXPECT_EQ(job.lang().stream(), nullptr);
        EXPECT_EQ(job.start(), GZephrin::noOutputStream);
        EXPECT_TRUE(job.bytes().empty());
        EXPECT_EQ(job.lang().isDocumentStarted(), 0);
    }

    // A stream the library poisoned fails the next visit; the next job gets a new stream.
    Job job;
    ASSERT_EQ(job.start(), 0);
    // Writes straight to the stream, past the language, which learns of the error only at its next
    // command.
    xlWriteAttributeId(job.lang().stream(), 0x2E);
    EXPECT_EQ(job.page(), GZephrin::outputStreamFailed);
    // The error was handed out by the page start; the page end doesn't repeat it.
    EXPECT_EQ(job.endPage(), 0);
    job.end();
    ASSERT_EQ(job.start(), 0);
    job.page();
    job.endPage();
    EXPECT_EQ(job.end(), 0);
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(job.bytes()));
}

// Checks that a stored back-end comes back equal in both record formats and through a file, and
// that a copy is equal too. The job uses 300 dpi so that the restored resolution can't be mistaken
// for the 600 of a plain job.
TEST(ZephrinJob, StoredFormRoundTripAndCopies)
{
    Job job;
    ASSERT_EQ(job.start({{296, 0}}, 300), 0);
    job.end();
    GZephrin& lang = job.lang();
    // The qualified call asks the base class for its share, which leaves the 20 bytes this class
    // adds. The version test below relies on the same number.
    EXPECT_EQ(lang.binaryStoreSize() - lang.GPrinterLanguage::binaryStoreSize(), 20u);
    for (const RWStreamFormat format : {RWStreamFormat::binary, RWStreamFormat::portable}) {
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(&lang, format), format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GZephrin*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->xResolution(), 300);
        EXPECT_EQ(restored->colorOutput(), 1);
        EXPECT_NE(restored->stream(), nullptr);
        EXPECT_TRUE(restored->equalTo(&lang));
        // Storing the restored object again must give identical bytes, which also catches a field
        // that `equalTo` might not compare.
        EXPECT_EQ(drvtest::storeRecord(restored, format), drvtest::storeRecord(&lang, format));
    }
    // The file form holds the same fields in the same order.
    const std::string path = drvtest::makeTempDir("pclxl-stored") + "/zephrin.bin";
    (void)drvtest::storeRecordInFile(&lang, path);
    bool ok = false;
    std::unique_ptr<RWCollectable> fromFile(drvtest::restoreRecordFromFile(path, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GZephrin*>(fromFile.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->yResolution(), 300);
    EXPECT_TRUE(restored->equalTo(&lang));

    GZephrin copy(lang);
    // The copy has a stream of its own and still compares equal, so `equalTo` doesn't depend on
    // which stream an object holds.
    EXPECT_NE(copy.stream(), lang.stream());
    EXPECT_TRUE(copy.equalTo(&lang));
    // The two names differ only in the final exclamation mark, and that decides whether the font
    // is accepted.
    EXPECT_EQ(lang.acceptsFontSelection("Courier!"), 1);
    EXPECT_EQ(lang.acceptsFontSelection("Courier"), 0);
    EXPECT_EQ(lang.ropFromMixMode(1), 204);
    // Mode 17 gives the same result as mode 1. The 51 of mode 16 is 0x33, the bitwise complement
    // of 204, which is 0xCC.
    EXPECT_EQ(lang.ropFromMixMode(17), 204);
    EXPECT_EQ(lang.ropFromMixMode(16), 51);
}

TEST(ZephrinJob, VersionTwoRestoresNothing)
{
    Job job;
    ASSERT_EQ(job.start({}, 300), 0);
    job.end();
    std::string bytes = drvtest::storeRecord(&job.lang());
    // The version word of this class's part comes 20 bytes before the end.
    const std::size_t at = bytes.size() - 20;
    // Makes sure that the offset really hits the version before the byte is changed; if the stored
    // layout grows, the test stops here.
    ASSERT_EQ(bytes[at], 1);
    bytes[at] = 2;
    GZephrin fresh;
    ASSERT_TRUE(drvtest::restoreInto(bytes, fresh));
    // An unknown version isn't an error: the restore succeeds, but the 300 in the record is not
    // taken over and the resolution stays 0.
    EXPECT_EQ(fresh.xResolution(), 0);
    EXPECT_EQ(fresh.storedWord(), 1);
    EXPECT_NE(fresh.stream(), nullptr);
}
