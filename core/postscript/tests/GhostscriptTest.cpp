// The back-end's output judged from outside: the DSC checker and
// Ghostscript over every PostScript golden in the tree, an operator corpus
// with the bounding boxes its drawings must give, rendered page counts and
// sizes, and the error handler's report page.

#include "DscChecker.h"
#include "PsTestSupport.h"
#include "TestPlatformFactory.h"

#include <filesystem>
#include <sstream>

using pstest::Capture;
using pstest::PsPrinter;

namespace {

namespace fs = std::filesystem;

// Every golden file of the tree that holds a PostScript job.
std::vector<fs::path> postScriptGoldens()
{
    // Files count when they sit directly in a folder named golden, at any depth below the four top
    // folders. The content decides, not the extension, so a new PostScript golden joins the test
    // without being listed here.
    std::vector<fs::path> found;
    const fs::path root(DRV_SOURCE_DIR);
    for (const char* top : {"core", "tests", "uilib", "winnt40"}) {
        // recursive_directory_iterator throws on a path that does not exist, so a tree without one
        // of these folders must skip it first.
        if (!fs::exists(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || entry.path().parent_path().filename() != "golden")
                continue;
            const std::string bytes = pstest::readFile(entry.path().string());
            // Either mark is enough: a header, or the trailer comment together with the end
            // comment. The second form finds jobs without pages, which consist of the trailer
            // alone and carry no header.
            if (bytes.find("%!PS") != std::string::npos ||
                (bytes.find("%%Trailer\r\n") != std::string::npos && bytes.find("%%EOF") != std::string::npos))
                found.push_back(entry.path());
        }
    }
    // The directory iterator promises no order, so sorting gives the same sequence of jobs and
    // failure messages on each machine.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(PostScriptGoldens, DscAndGhostscriptAcceptEveryJob)
{
    const std::vector<fs::path> goldens = postScriptGoldens();
    // Without a lower bound, a wrong source folder would give an empty list and the loop below
    // would pass having tested nothing.
    ASSERT_GE(goldens.size(), 4u);
    PS_REQUIRE_GS();
    for (const fs::path& path : goldens) {
        SCOPED_TRACE(path.string());
        const std::string job = pstest::readFile(path.string());
        // The DSC rules apply to a job that claims conformance with the Adobe header and to a
        // pageless job, which has no "%!" at all. A job that opens with a plain "%!PS" makes no
        // such claim and goes to Ghostscript only.
        const bool dsc = job.find("%!PS-Adobe-3.0") != std::string::npos || job.find("%!") == std::string::npos;
        if (dsc) {
            const drvtest::DscReport report = drvtest::checkDsc(job);
            EXPECT_TRUE(report.ok()) << report.text();
        }
        // A printer sees the bytes behind the binary protocol.
        const std::string printed = job.find("\x01M%!") != std::string::npos ? drvtest::decodeTbcp(job) : job;
        // The nullpage device interprets the whole job but produces no image, which is enough to
        // find PostScript errors.
        EXPECT_TRUE(pstest::runsClean(pstest::runGs(printed, "-sDEVICE=nullpage")));
    }
}

TEST(DscCheckerRules, BrokenJobsAreCaught)
{
    const std::string good = "%!PS-Adobe-3.0\r\n%%BoundingBox: (atend)\r\n%%Pages: (atend)\r\n%%EndComments\r\n"
                             "%%BeginProlog\r\n%%BeginResource: procset X 1 0\r\n%%EndResource\r\n%%EndProlog\r\n"
                             "%%BeginSetup\r\n%%EndSetup\r\n"
                             "%%Page: 1 1\r\n%%BeginPageSetup\r\n%%EndPageSetup\r\n%%PageTrailer\r\n"
                             "%%Trailer\r\n%%BoundingBox: 0 0 612 792\r\n%%Pages: 1\r\n%%EOF\r\n";
    // The unbroken job must pass first. If it failed by itself, each broken variant below would
    // fail too and prove nothing about its own rule.
    ASSERT_TRUE(drvtest::checkDsc(good).ok()) << drvtest::checkDsc(good).text();
    // A case breaks the good job by one text replacement, at the first place where `from` occurs.
    // "%%Pages: 1" therefore hits the trailer, because the header line reads "%%Pages: (atend)".
    // The text must occur in the good job: otherwise find returns npos and replace throws.
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"page ordinal", "%%Page: 1 1", "%%Page: 2 2"},
        {"pages count", "%%Pages: 1\r\n", "%%Pages: 2\r\n"},
        {"unresolved atend", "%%BoundingBox: 0 0 612 792\r\n", ""},
        {"placeholder box", "%%BoundingBox: 0 0 612 792", "%%BoundingBox: TBD - Max of all pages"},
        {"eof not last", "%%EOF\r\n", "%%EOF\r\n%%Trailer\r\n"},
        {"sections out of order", "%%BeginSetup\r\n%%EndSetup\r\n", "%%EndSetup\r\n%%BeginSetup\r\n"},
        {"unbalanced resource", "%%EndResource\r\n", ""},
        {"page trailer missing", "%%PageTrailer\r\n", ""},
        {"no header", "%!PS-Adobe-3.0\r\n", "%!PS\r\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the damage of one case does not carry into the
        // next.
        std::string bad = good;
        bad.replace(bad.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(drvtest::checkDsc(bad).ok()) << c.what;
    }
    // A job without pages: only the trailer, with count 0.
    EXPECT_TRUE(drvtest::checkDsc("%%Trailer\r\n%%Pages: 0\r\n%%EOF\r\n").ok());
    EXPECT_FALSE(drvtest::checkDsc("%%Trailer\r\n%%Pages: 1\r\n%%EOF\r\n").ok());
    // The leading 0x01 M is dropped, and 0x01 before another byte means that byte with bit 0x40
    // flipped: 0x44 becomes 0x04 and 0x41 becomes 0x01.
    EXPECT_EQ(drvtest::decodeTbcp(std::string("\x01M%\x01\x44\x01\x41x", 8)), std::string("%\x04\x01x"));
}

// ---- Operator corpus -------------------------------------------------------------------

struct Drawing {
    const char* what;
    // Draws on a page that corpusJob has prepared: 600 dpi dots with y growing downwards, no pen
    // and a brush of grey 0. A drawing that wants a stroke sets its own pen.
    std::function<void(PSLIB&)> draw;
    std::array<double, 4> box; // points, llx lly urx ury
};

// Dots at 600 dpi to points on a portrait Letter page (y flipped).
constexpr double px(double dots) { return dots * 72.0 / 600.0; }
// For example, py(1200) is 792 - 144 = 648. A larger y in dots lies lower on the page, so the
// lower edge of an expected box comes from the greatest dot y.
constexpr double py(double dots) { return 792.0 - dots * 72.0 / 600.0; }

// Each drawing gets a page of its own, in list order, so that page i of the job can be compared
// with drawing i.
std::string corpusJob(const std::vector<Drawing>& drawings, bool binary, bool ascii85)
{
    Capture c;
    PSLIB w(&c);
    w.psSetBinaryData(binary);
    w.psSetAscii85(ascii85);
    w.psSetErrorHandler(true);
    w.psSetResolution(600, 600);
    w.psSetPageSize(612, 792);
    w.psWriteJobHeader(false);
    for (const Drawing& d : drawings) {
        w.psWritePageHeader();
        w.psWriteOperatorLine(psToken("AF"));
        // The origin moves to the top left corner while units are still points. After the scale,
        // 792 would count as dots. The negative y factor then turns the axis downwards.
        w.psTranslate(0, 792);
        w.psScale(72.0f / 600, -72.0f / 600);
        // Pen and brush are set again on each page, so a drawing that changes them, like the
        // stroked arc, leaves no trace in the next.
        w.psPenNull();
        w.psBrushGray(0);
        d.draw(w);
        w.psWritePageTrailer();
    }
    w.psWriteTrailer(false);
    w.psFlush();
    return c.bytes;
}

// The bbox device reports a pair of comments for each page on the error stream. The HiRes line is
// read because its values have fractions, where the plain line is rounded to whole points.
std::vector<std::array<double, 4>> pageBoxes(const std::string& err)
{
    std::vector<std::array<double, 4>> boxes;
    const std::string tag = "%%HiResBoundingBox: ";
    for (std::size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
        std::istringstream in(err.substr(at + tag.size(), 80));
        // The zeros keep the box defined when a line cannot be parsed, and the comparison then
        // fails on the numbers.
        std::array<double, 4> box{};
        in >> box[0] >> box[1] >> box[2] >> box[3];
        boxes.push_back(box);
    }
    return boxes;
}

TEST(PostScriptOperators, CorpusGivesTheExpectedBoundingBoxes)
{
    PS_REQUIRE_GS();
    const std::uint8_t grey[16] = {0, 64, 128, 255, 0, 64, 128, 255, 0, 64, 128, 255, 0, 64, 128, 255};
    const std::vector<Drawing> drawings = {
        {"filled rectangle", [](PSLIB& w) { w.psRectangle(600, 600, 1200, 1200, true); },
         {px(600), py(1200), px(1200), py(600)}},
        {"ellipse", [](PSLIB& w) {
             w.psNewPath();
             w.psEllipse(1200, 600, 2400, 1800);
             w.psPaintPath();
         },
         {px(1200), py(1800), px(2400), py(600)}},
        {"polygon from the stream", [](PSLIB& w) {
             w.psNewPath();
             w.psMoveLine(600, 3000);
             // The operator takes its points from the job text that follows, so the count must
             // agree with the two pairs in the string. The point set by psMoveLine is not counted.
             w.psPolyLine(2);
             w.psWriteString("1800 3000 1200 3600\r\n");
             w.psClosePath();
             w.psPaintPath();
         },
         {px(600), py(3600), px(1800), py(3000)}},
        {"bezier from the stream", [](PSLIB& w) {
             w.psNewPath();
             w.psMoveLine(600, 600);
             // The control points reach down to 1800, the curve does not: halfway, y is 600/8 +
             // 3*1800/8 + 3*1800/8 + 600/8 = 1500, which is the expected lower edge.
             w.psPolyBezier(3);
             w.psWriteString("600 1800 1800 1800 1800 600\r\n");
             w.psClosePath();
             w.psPaintPath();
         },
         {px(600), py(1500), px(1800), py(600)}},
        {"pie", [](PSLIB& w) {
             w.psNewPath();
             // The centre is (1200, 1200). The two points lie to its right and above it, so the
             // slice is the upper right quarter.
             w.psPie(600, 600, 1800, 1800, 1800, 1200, 1200, 600);
             w.psPaintPath();
         },
         {px(1200), py(1200), px(1800), py(600)}},
        {"chord", [](PSLIB& w) {
             w.psNewPath();
             w.psChord(600, 600, 1800, 1800, 1800, 1200, 600, 1200);
             w.psPaintPath();
         },
         {px(600), py(1200), px(1800), py(600)}},
        {"rounded rectangle", [](PSLIB& w) { w.psRoundRectangle(600, 600, 1800, 1200, 200, 200); },
         {px(600), py(1200), px(1800), py(600)}},
        {"scan lines", [](PSLIB& w) {
             w.psStartScanLines();
             // The row comes first here, then x, then the number of runs. Each run is a gap and a
             // width: from 600, "0 120 480 60" covers 600 to 720 and 1200 to 1260. The second call
             // is row 700, one dot high, hence the lower edge at 701.
             w.psScanLine(600, 600, 2);
             w.psWriteString("0 120 480 60\r\n");
             w.psScanLine(700, 600, 1);
             w.psWriteString("0 10\r\n");
             w.psEndScanLines();
         },
         {px(600), py(701), px(1260), py(600)}},
        {"clipped rectangle", [](PSLIB& w) {
             // Region 0 keeps the inside. The rectangle drawn next is far larger than the clip, so
             // the page's box is the clip's own.
             w.psClipRectangle(600, 600, 1200, 1200, 0);
             w.psRectangle(0, 0, 4800, 6000, true);
             w.psInitClip();
         },
         {px(600), py(1200), px(1200), py(600)}},
        // Region 1 keeps what lies outside: the upper half of the bar is cut.
        {"rectangle clipped outside", [](PSLIB& w) {
             // The bar runs from 600 to 1800 and the clip excludes 0 to 900, so its top 300 dots
             // go and the box starts at 900.
             w.psClipRectangle(0, 0, 1800, 900, 1);
             w.psRectangle(600, 600, 1200, 1800, true);
             w.psInitClip();
         },
         {px(600), py(1800), px(1200), py(900)}},
        {"rounded rectangle as a clip path", [](PSLIB& w) {
             w.psNewPath();
             w.psRoundRectangle(600, 600, 1800, 1200, 200, 200, false);
             w.psClipPath(0);
             // The bar lies between the rounded corners, where the outline is at its full width,
             // so 600 to 1800 stays visible.
             w.psRectangle(0, 800, 4800, 1000, true);
             w.psInitClip();
         },
         {px(600), py(1000), px(1800), py(800)}},
        {"stroked arc", [](PSLIB& w) {
             w.psBrushNull();
             w.psPenRGB(255, 0, 0);
             w.psSetLineWidth(12);
             w.psNewPath();
             w.psArc(600, 600, 1800, 1800, 1800, 1200, 600, 1200, 1);
             w.psPaintPath();
         },
         {px(594), py(1206), px(1806), py(600)}},
        {"grey image", [&](PSLIB& w) {
             // The current point places the image's top left corner, and the image then covers 600
             // by 600 dots from there. The expected box is that whole square, with the column of
             // value 255 included.
             w.psMoveLine(1200, 1200);
             w.psSetImageColorSpace(0);
             w.psBeginImage(0, 8, 4, 4, 600, 600);
             w.psSetDataLength(0);
             w.psImageData(0, 4, 0);
             w.psBeginData(0, false);
             w.psWriteEncodedData(grey, 16);
             w.psEndData(0, true);
             w.psEndImage();
         },
         {px(1200), py(1800), px(1800), py(1200)}},
    };
    for (const auto& [binary, ascii85] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
        SCOPED_TRACE(binary ? "binary" : ascii85 ? "ascii85" : "hex");
        const std::string job = corpusJob(drawings, binary, ascii85);
        EXPECT_TRUE(drvtest::checkDsc(job).ok()) << drvtest::checkDsc(job).text();
        // The interpreter does not undo the binary protocol by itself, so that variant is decoded
        // before it is run.
        const std::string printed = binary ? drvtest::decodeTbcp(job) : job;
        const pstest::GsRun clean = pstest::runGs(printed, "-sDEVICE=nullpage");
        EXPECT_TRUE(pstest::runsClean(clean));
        const pstest::GsRun run = pstest::runGs(printed, "-sDEVICE=bbox");
        const auto boxes = pageBoxes(run.err);
        // The counts must agree before the loop indexes both lists by page.
        ASSERT_EQ(boxes.size(), drawings.size()) << run.err;
        // The tolerance of 1.5 points equals 12.5 dots. It is wide enough for half the width of
        // the arc's 12-dot line, which is 0.72 points.
        for (std::size_t i = 0; i < drawings.size(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(boxes[i][k], drawings[i].box[k], 1.5) << drawings[i].what << " coordinate " << k;
    }
}

// ---- Rendered pages -----------------------------------------------------------------------

struct Rendered {
    std::vector<std::pair<int, int>> sizes;
    pstest::GsRun run;
};

// Ghostscript writes one file for each page into a temporary folder, and the pages are then
// counted by reading p001.pgm, p002.pgm and so on until one gives no bytes. At 36 dpi a pixel is
// two points, so the files stay small.
Rendered render(const std::string& job)
{
    drvtest::TempDir dir("pages");
    Rendered r;
    r.run = pstest::runGs(job, "-r36 -sDEVICE=pgmraw -sOutputFile='" + (dir / "p%03d.pgm") + "'");
    for (int n = 1;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.pgm", n);
        const std::string pgm = pstest::readFile(dir / name);
        if (pgm.empty())
            break;
        // "P5", comment lines, then the width and height.
        std::istringstream in(pgm);
        std::string word;
        int w = 0;
        int h = 0;
        in >> word;
        // The white space has to be consumed before the peek, or it would see the line end instead
        // of the '#'. `word` merely takes the discarded comment text.
        while (in >> std::ws && in.peek() == '#')
            std::getline(in, word);
        in >> w >> h;
        r.sizes.emplace_back(w, h);
    }
    return r;
}

class PostScriptRendering : public ::testing::Test {
protected:
    drvtest::TestPlatformFactory platform_;
};

TEST_F(PostScriptRendering, PageCountsAndSizes)
{
    PS_REQUIRE_GS();
    PsPrinter p;
    // Setting 581 turns the error handler on, and 574 at 0 selects the binary protocol, which is
    // why the output is decoded before rendering.
    ASSERT_EQ(p.start({{581, 1}, {574, 0}}), 0);
    // The last page returns to 0 after the turned one, so a rotation that stuck would show in its
    // size.
    for (std::int16_t rotation : {0, 90, 0}) {
        ASSERT_EQ(p.page({{265, rotation}}), 0);
        ASSERT_EQ(p.pageEnd(), 0);
    }
    ASSERT_EQ(p.end(), 0);
    const Rendered r = render(drvtest::decodeTbcp(p.output()));
    EXPECT_TRUE(pstest::runsClean(r.run));
    // At 36 dpi Letter's 612 by 792 points become 306 by 396 pixels, and the turned page has the
    // sides exchanged.
    EXPECT_EQ(r.sizes, (std::vector<std::pair<int, int>>{{306, 396}, {396, 306}, {306, 396}}));
    EXPECT_NE(r.run.out.find("%%[Page: 3]%%"), std::string::npos);
    EXPECT_NE(r.run.out.find("%%[LastPage]%%"), std::string::npos);
}

TEST_F(PostScriptRendering, ErrorHandlerPrintsAReportPage)
{
    PS_REQUIRE_GS();
    PsPrinter p;
    ASSERT_EQ(p.start({{581, 1}}), 0);
    ASSERT_EQ(p.page(), 0);
    // An unknown name put straight into the page stream raises the error while the page is
    // interpreted. The back-end passes it on unread, so the calls after it still succeed.
    ASSERT_EQ(p.raw("\r\nundefinedop\r\n"), 0);
    ASSERT_EQ(p.pageEnd(), 0);
    ASSERT_EQ(p.end(), 0);
    const Rendered r = render(p.output());
    // The page the error ended, then the report.
    EXPECT_EQ(r.sizes.size(), 2u) << r.run.out << r.run.err;
    // The interpreter's own message is absent because the job's handler dealt with the error.
    EXPECT_EQ(r.run.out.find("Error: /undefined"), std::string::npos) << r.run.out;

    // Without the handler the interpreter's own report, and no extra page.
    PsPrinter q;
    ASSERT_EQ(q.start({}), 0);
    ASSERT_EQ(q.page(), 0);
    ASSERT_EQ(q.raw("\r\nundefinedop\r\n"), 0);
    q.pageEnd();
    q.end();
    const Rendered plain = render(q.output());
    // One page or none is accepted: whether the unfinished page comes out is left to the
    // interpreter, but a report page would make two.
    EXPECT_LE(plain.sizes.size(), 1u);
    EXPECT_NE(plain.run.out.find("Error: /undefined"), std::string::npos);
}

} // namespace
