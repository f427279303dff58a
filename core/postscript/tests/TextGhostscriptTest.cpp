// Ghostscript renders the back-end's text: resident fonts through every
// encoding vector, and DejaVu Sans sent as Type 1, Type 3 and Type 42
// (incrementally and whole). Downloaded outlines are compared with
// Ghostscript's own rendering of the same TrueType file.

#include "GConfiguration.h"
#include "GDataBuffer.h"
#include "GDownloadFace.h"
#include "GDownloadedFont.h"
#include "GPostScriptFontRef.h"
#include "PSFontCodec.h"
#include "PSFontResources.h"
#include "PsFontSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

using pstest::FontPlatform;
using pstest::textRun;

// A grey raster, one byte per pixel with rows from the top down, where 0 is black and 255 is
// white. render() fills it; dark() and misplaced() measure it.
struct Page {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // Coordinates off the page read as white, so misplaced() can probe the neighbours of an edge
    // pixel without checking bounds itself.
    std::uint8_t at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 255
                                                           : pixels[static_cast<std::size_t>(y) * width + x];
    }
    // Ink means a value below 128, the same threshold misplaced() uses, so the two counts can be
    // set against each other.
    int dark() const
    {
        int n = 0;
        for (const std::uint8_t p : pixels)
            n += p < 128;
        return n;
    }
};

// Renders the first page at `dpi` as grey; the run's messages in `log`.
bool render(const std::string& job, int dpi, bool safer, Page& page, std::string& log, int& exitCode)
{
    drvtest::TempDir dir("gstext");
    const std::string input = dir / "job.ps";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Ghostscript opens it. Binary mode keeps the job's line ends and data bytes as
    // they are.
    std::ofstream(input, std::ios::binary) << job;
    // The cd makes the relative page.pgm land in the temporary directory. With -dNOSAFER a job may
    // open files by path, which reference() needs to load the font. At 50 dpi a Letter page comes
    // out as 425 by 550 pixels.
    const std::string command = "cd '" + dir.path() + "' && gs " + (safer ? "-dSAFER" : "-dNOSAFER") +
                                " -dBATCH -dNOPAUSE -sDEVICE=pgmraw -dFirstPage=1 -dLastPage=1 -r" +
                                std::to_string(dpi) + " -sOutputFile=page.pgm '" + input + "' >'" +
                                (dir / "log") + "' 2>&1";
    const int status = std::system(command.c_str());
    // A run ended by a signal gets -1. The exit code does not decide the return value here, which
    // tells whether an image could be read; renderedClean() judges the code and the log.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    log = pstest::readFile(dir / "log");
    const std::string pgm = pstest::readFile(dir / "page.pgm");
    // "P5", width, height and maximum, with comment lines in between.
    std::vector<std::string> fields;
    std::size_t offset = 0;
    // The loop has to stop at the fourth field: a single whitespace byte follows the maximum and
    // the raster starts right after it. `offset` stands on that byte when the field is stored, and
    // the increment below moves it to the first pixel. Reading on would take pixel values for
    // spaces or comments.
    while (fields.size() < 4 && offset < pgm.size()) {
        if (pgm[offset] == '#') {
            offset = pgm.find('\n', offset);
            if (offset == std::string::npos)
                return false;
        } else if (!std::isspace(static_cast<unsigned char>(pgm[offset]))) {
            const std::size_t end = pgm.find_first_of(" \t\r\n", offset);
            if (end == std::string::npos)
                return false;
            fields.push_back(pgm.substr(offset, end - offset));
            offset = end;
        }
        ++offset;
    }
    // An empty or cut-off image leaves fewer than four fields, so the size test must come before
    // the fields are indexed.
    if (fields.size() < 4 || fields[0] != "P5")
        return false;
    page.width = std::atoi(fields[1].c_str());
    page.height = std::atoi(fields[2].c_str());
    if (page.width <= 0 || page.height <= 0)
        return false;
    // Page::at() checks coordinates against width and height but not against the vector's length,
    // so a raster shorter than width times height is refused here.
    if (pgm.size() < offset + static_cast<std::size_t>(page.width) * page.height)
        return false;
    page.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(offset), pgm.end());
    return true;
}

::testing::AssertionResult renderedClean(int exitCode, const std::string& log)
{
    // The log is searched before the exit code is looked at, because Ghostscript can substitute a
    // font and still exit with 0.
    for (const char* bad : {"Error", "Substituting font", "Can't find", "Unrecoverable"})
        if (log.find(bad) != std::string::npos)
            return ::testing::AssertionFailure() << "gs reported '" << bad << "':\n" << log.substr(0, 3000);
    if (exitCode != 0)
        return ::testing::AssertionFailure() << "gs exit " << exitCode << "\n" << log.substr(0, 3000);
    return ::testing::AssertionSuccess();
}

// Pixels inked in one page with no ink within one pixel in the other.
int misplaced(const Page& a, const Page& b)
{
    // Looks at the 3 by 3 block around a pixel, so a shift of one pixel in any direction, or an
    // outline one pixel bolder, does not count.
    auto near = [](const Page& p, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (p.at(x + dx, y + dy) < 128)
                    return true;
        return false;
    };
    int n = 0;
    // Both directions are checked in one pass: ink missing from `b` and ink added by it. A
    // position adds at most one, since when both pixels are dark each finds the other at distance
    // zero. The loop covers the area of `a`, so the pages should have the same size.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) < 128 && !near(b, x, y))
                ++n;
            if (b.at(x, y) < 128 && !near(a, x, y))
                ++n;
        }
    return n;
}

// What each test draws: glyph names of DejaVu Sans with their codes, one
// every `advance` dots from (600, 1500), 600 dots high (72 points).
struct Glyph {
    // The code goes into the job's text run and the name into the reference's glyphshow, so a
    // wrong pair would compare two different letters.
    std::uint16_t code;
    const char* name;
};
// Positions are in dots of 1/600 inch, counted from the top left of the page. An advance of 500
// dots is 60 points.
constexpr std::int16_t originX = 600;
constexpr std::int16_t originY = 1500;
constexpr std::int16_t glyphHeight = 600;
constexpr std::int16_t advance = 500;

// The expected page, drawn from the same TrueType file without the back-end. Glyphs are picked by
// name, so no encoding is involved.
std::string reference(const std::vector<Glyph>& glyphs)
{
    std::ostringstream ps;
    ps << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n(" << pstest::dejaVuPath()
       << ") (r) file .loadfont\n/DejaVuSans findfont 72 scalefont setfont\n";
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // Dots become points, and y is turned over because PostScript counts from the bottom. The
        // second glyph has x = (600 + 500) * 72 / 600 = 132, and each glyph has y = 792 - 180 =
        // 612.
        const double x = (originX + static_cast<double>(i) * advance) * 72.0 / 600.0;
        const double y = 792.0 - originY * 72.0 / 600.0;
        ps << x << ' ' << y << " moveto /" << glyphs[i].name << " glyphshow\n";
    }
    ps << "showpage\n";
    return ps.str();
}

// The usual path through a test: run() builds text commands, job() prints them to PostScript, and
// expectLikeReference() renders that output and compares it with reference().
class TextGhostscript : public ::testing::Test {
protected:
    void SetUp() override
    {
        PS_REQUIRE_GS();
        // Skipping in SetUp keeps the test body from running, so the bodies can ask for the font
        // without checking for it.
        if (!fonts_.hasDejaVu())
            GTEST_SKIP() << pstest::dejaVuPath() << " is missing";
    }

    // Prints one page holding the commands in the given order. Each setting is a number and its
    // value, handed over at start, before the page opens.
    std::string job(const std::vector<pstest::Setting>& settings, const std::vector<GCommand*>& commands)
    {
        pstest::PsPrinter printer;
        EXPECT_EQ(printer.start(settings), 0);
        EXPECT_EQ(printer.page(), 0);
        for (GCommand* c : commands)
            EXPECT_EQ(printer.play(c), 0);
        EXPECT_EQ(printer.pageEnd(), 0);
        EXPECT_EQ(printer.end(), 0);
        // The output is taken after end(), so it includes whatever the printer writes to close the
        // page and the document.
        return pstest::postScriptOf(printer.output());
    }

    // The job's page against Ghostscript's own rendering of the glyphs.
    // `inkDivisor`: how far the amount of ink may differ (1/n of the
    // reference's); imagemask rendering of bitmaps comes out a little bolder.
    void expectLikeReference(const std::string& ps, const std::vector<Glyph>& glyphs, int inkDivisor = 10)
    {
        Page ours;
        Page theirs;
        std::string log;
        int exitCode = 0;
        // Our own job runs under -dSAFER, as it should need no files. The reference below reads
        // the font from disk and therefore runs without it.
        ASSERT_TRUE(render(ps, 50, true, ours, log, exitCode)) << log;
        EXPECT_TRUE(renderedClean(exitCode, log));
        ASSERT_TRUE(render(reference(glyphs), 50, false, theirs, log, exitCode)) << log;
        ASSERT_TRUE(renderedClean(exitCode, log));
        // Guards the comparison against a blank or nearly blank reference. The limits below are
        // integer quotients of this count: at 201 dark pixels they would be 20 for the amount of
        // ink and 4 for misplaced pixels.
        ASSERT_GT(theirs.dark(), 200);
        // The amount of ink and its place are tested separately. Shifted text can have the right
        // amount, while evenly bolder text can pass the one-pixel tolerance of misplaced().
        EXPECT_NEAR(ours.dark(), theirs.dark(), theirs.dark() / inkDivisor);
        EXPECT_LT(misplaced(ours, theirs), theirs.dark() / 50)
            << "ink " << ours.dark() << " vs " << theirs.dark();
    }

    // One text run in encoding 16, with the glyphs `advance` dots apart. A positive `dy` moves the
    // line down the page; 2000 puts it at y = 3500.
    GCommand* run(GFont* font, const std::vector<Glyph>& glyphs, std::int16_t dy = 0)
    {
        std::vector<std::uint16_t> codes;
        for (const Glyph& g : glyphs)
            codes.push_back(g.code);
        return textRun(font, 16, codes, pstest::spaced(codes.size(), advance), originX,
                       static_cast<std::int16_t>(originY + dy));
    }

    // Tests that need more than the DejaVu outlines add to this: useDejaVuBitmaps() for bitmaps,
    // add() for a font built in memory.
    FontPlatform fonts_;
};

// These codes all fit in one byte; `wide` has codes that do not.
const std::vector<Glyph> latin{{'H', "H"}, {0xE9, "eacute"}, {0xC5, "Aring"}, {'g', "g"}};
// The high byte of the code changes at every step (0, 3, 0, 3, 0), so a font addressed by single
// bytes cannot hold the run, and neighbouring glyphs fall in different groups of 256.
const std::vector<Glyph> wide{
    {'H', "H"}, {0x3B1, "alpha"}, {0xE9, "eacute"}, {0x3A9, "Omega"}, {0xC5, "Aring"}};

TEST_F(TextGhostscript, Type42IncrementalMatchesTheTrueTypeFont)
{
    GTTFont* font = FontPlatform::font(1, glyphHeight);
    // The second run asks for an H the first has already used, so it exercises a font that is
    // partly downloaded. Each run gets a copy of the font, as the original is deleted below.
    const std::string ps =
        job({{570, 0}}, {run(new GTTFont(*font), latin), run(new GTTFont(*font), {{'H', "H"}}, 2000)});
    delete font;
    std::vector<Glyph> expected = latin;
    Page ours;
    std::string log;
    int exitCode = 0;
    ASSERT_TRUE(render(ps, 50, true, ours, log, exitCode));
    EXPECT_TRUE(renderedClean(exitCode, log));
    // The first line alone against the reference: a job with one run.
    GTTFont* again = FontPlatform::font(1, glyphHeight);
    // The reference draws a single line, so the page with two runs can be checked for a clean run
    // but not compared; this job repeats the first line alone.
    expectLikeReference(job({{570, 0}}, {run(again, latin)}), expected);
}

TEST_F(TextGhostscript, Type42WideTextInSubFonts)
{
    expectLikeReference(job({{570, 0}}, {run(FontPlatform::font(1, glyphHeight), wide)}), wide);
}

TEST(GlyfCharstringGhostscript, ConvertedGlyphsDrawWherePlaced)
{
    PS_REQUIRE_GS();
    // Appends a 16-bit big-endian value. The masks give negative numbers their two's complement
    // form: -100 becomes FF 9C.
    const auto be16 = [](std::vector<std::uint8_t>& v, int x) {
        v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
        v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    };
    // A square of 100 units (four on-curve points) and a round contour of
    // four off-curve points inside it at 25..75.
    std::vector<std::uint8_t> glyph;
    // The glyf header: two contours, the bounds 0, 0, 100, 100, the last point of each contour (3
    // and 7), and no instructions.
    for (int v : {2, 0, 0, 100, 100, 3, 7, 0})
        be16(glyph, v);
    // One flag per point, 1 for on the curve. No short or repeat bits are set, so every coordinate
    // below takes a full 16-bit delta.
    glyph.insert(glyph.end(), {1, 1, 1, 1, 0, 0, 0, 0});
    // The x deltas, each from the point before: 0, 100, 100, 0 for the square, then 50, 75, 50, 25
    // for the round contour.
    for (int v : {0, 100, 0, -100, 50, 25, -25, -25})
        be16(glyph, v);
    // The y deltas, which run on across the contours: the square ends at 100, so -75 starts the
    // round one at 25, followed by 50, 75, 50.
    for (int v : {0, 0, 100, 0, -75, 25, 25, -25})
        be16(glyph, v);
    struct Case {
        const char* name;
        psfont::GlyfPlacement placement;
        std::array<double, 4> box; // in points, drawn at (200, 200) at 100 points
    };
    // One unit is 0.1 point at this size. Upright, 0..100 times 5 plus 100 is 100..600 units, or
    // 210..260 points from the origin at 200. Turned, x runs from -200 to 0 and y from 0 to 200;
    // adding 10 and 20 afterwards gives 181..201 and 202..222, so the move is neither scaled nor
    // turned.
    const std::vector<Case> cases = {
        {"upright, five times, moved by 100", {5.0f, 5.0f, 100, 100, 0}, {210, 210, 260, 260}},
        {"turned 90, doubled, moved", {2.0f, 2.0f, 10, 20, 90}, {181, 202, 201, 222}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> plain;
        ASSERT_TRUE(psfont::glyfToCharstring(glyph, c.placement, 700, plain));
        // 4330 is the key Type 1 fonts use for charstrings. With lenIV 4 in the font below, the
        // interpreter drops the first four decrypted bytes, so the data must start with four spare
        // ones.
        const std::vector<std::uint8_t> encrypted = psfont::encryptType1(plain, 4330);
        std::string job = "%!PS\n/Enc 256 array def 0 1 255 {Enc exch /.notdef put} for Enc 97 /a put\n"
                          "/T << /FontType 1 /FontName /T /PaintType 0 /FontMatrix [.001 0 0 .001 0 0]"
                          " /FontBBox [-1000 -1000 1000 1000] /Encoding Enc"
                          " /Private << /lenIV 4 /BlueValues [] /password 5839 /MinFeature {16 16} >>"
                          " /CharStrings << /.notdef <" +
                          psfont::hexLines(psfont::encryptType1(std::vector<std::uint8_t>{0x47, 0x24, 0xB5, 0xCA,
                                                                                           139, 139, 139, 139, 12,
                                                                                           7, 14},
                                                                4330),
                                           0) +
                          "> /a <" + psfont::hexLines(encrypted, 0) +
                          "> >> >> definefont pop\n/T findfont 100 scalefont setfont 200 200 moveto (a) show"
                          " showpage\n";
        // The bbox device draws nothing and reports the bounds of the marks on standard error,
        // hence the search in run.err.
        const pstest::GsRun run = pstest::runGs(job, "-sDEVICE=bbox");
        const std::string tag = "%%HiResBoundingBox: ";
        const std::size_t at = run.err.find(tag);
        ASSERT_NE(at, std::string::npos) << run.out << run.err;
        std::istringstream in(run.err.substr(at + tag.size(), 80));
        // Starts at zero, so if the numbers cannot be read the comparison fails, every expected
        // edge being 181 or more.
        std::array<double, 4> box{};
        in >> box[0] >> box[1] >> box[2] >> box[3];
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1.0) << i << "\n" << run.err;
    }
}

// Every font number keeps a base font name of its own: a number past 999
// once lost its first digit and named the base font of another.
TEST(FontNamesGhostscript, BaseFontNamesKeepEveryDigit)
{
    PS_REQUIRE_GS();
    for (const std::string_view procedures :
         {psfont::type1Procedures(), psfont::type3Procedures(), psfont::type42Procedures()}) {
        std::string job = "%!PS\n" + std::string(procedures) + "\n";
        // The initialising procedures take their numbers in different orders: T1InitFont has the
        // font number second, the other two have it first. Each branch therefore describes the
        // same two fonts, 7 with 3 and 1234 with 5.
        if (procedures.find("/T1InitFont") != std::string_view::npos)
            job += "3 7 T1InitFont t1newfontname == 5 1234 T1InitFont t1newfontname ==\n";
        else if (procedures.find("/T3initFont") != std::string_view::npos)
            job += "7 3 10 10 T3initFont t3newfontname == 1234 5 10 10 T3initFont t3newfontname ==\n";
        else
            job += "7 3 initFont t42newfontname == 1234 5 initFont t42newfontname ==\n";
        const pstest::GsRun run = pstest::runGs(job, "-sDEVICE=nullpage");
        // Both numbers are padded to at least three digits and never cut: 7 and 3 give 007003,
        // 1234 and 5 give 1234005.
        EXPECT_NE(run.out.find("/DDL007003\n/DDL1234005\n"), std::string::npos) << run.out << run.err;
    }
}

TEST_F(TextGhostscript, GlyphRecordsCarryEachGlyphOnce)
{
    GTTFont* font = FontPlatform::font(1, glyphHeight);
    pstest::PsPrinter printer;
    ASSERT_EQ(printer.start({{570, 0}}), 0);
    ASSERT_EQ(printer.page(), 0);
    GPostScript* ps = printer.backEnd();
    GPostScriptFontRef record(ps);
    record.setName("9TTDejaVu");
    record.setKind(GDownloadedFont::postScriptTrueTypeFont);
    const std::uint16_t a = font->glyphIndex('A', 16);
    const std::uint16_t eAcute = font->glyphIndex(0xE9, 16);
    ASSERT_NE(a, 0);
    ASSERT_NE(eAcute, 0);
    // The glyphs asked for, as pairs of glyph index and character code, and how many records the
    // call should send.
    struct Step {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> glyphs;
        std::int32_t sent;
    };
    // Glyph 0 goes first, once; then each glyph the record lacks.
    for (const Step& step : {Step{{{a, 'A'}}, 2}, Step{{{a, 'A'}, {eAcute, 0xE9}}, 1}, Step{{{eAcute, 0xE9}}, 0}})
        EXPECT_EQ(ps->downloadGlyphRecords(font, &record, step.glyphs), step.sent);
    EXPECT_TRUE(record.hasCode(0xFFFF));
    // Sent glyphs are recorded as 65536 plus the glyph index, above the range of 16-bit character
    // codes.
    EXPECT_TRUE(record.hasCode(65536u + a));
    EXPECT_TRUE(record.hasCode(65536u + eAcute));
    EXPECT_FALSE(record.hasCode(0x10000)) << "glyph 0 is recorded as 0xFFFF";
    EXPECT_EQ(printer.pageEnd(), 0);
    EXPECT_EQ(printer.end(), 0);
    const std::string out = pstest::postScriptOf(printer.output());
    std::size_t records = 0;
    for (std::size_t at = out.find("FindGlyphIDAddress\r\n<"); at != std::string::npos;
         at = out.find("FindGlyphIDAddress\r\n<", at + 1))
        ++records;
    // The sum of the three steps: 2 + 1 + 0.
    EXPECT_EQ(records, 3u);
    // The accented letter is a composite of a few bytes: its record
    // carries its components' outlines too.
    const std::string head = "%****begin Gylph ";
    const std::size_t e = out.find("1 " + std::to_string(eAcute) + "  /DDL009000 FindGlyphIDAddress");
    ASSERT_NE(e, std::string::npos);
    // Goes back from the glyph's own line to the nearest record header before it; the number after
    // that header is the length. stoul stops at the first character that is not a digit.
    const std::size_t lengthAt = out.rfind(head, e) + head.size();
    EXPECT_GT(std::stoul(out.substr(lengthAt)), 100u);
    // The printer's procset takes every record and leaves its stacks clean.
    EXPECT_TRUE(pstest::runsClean(pstest::runGs(out, "-sDEVICE=nullpage")));
    delete font;
}

TEST_F(TextGhostscript, WholeTablesInHexReadBackWhole)
{
    // Each table as one hex string: Ghostscript reads back its length (padded
    // to four) and the sum of its bytes.
    GTTFont* font = FontPlatform::font(1, glyphHeight);
    pstest::PsPrinter printer;
    GPostScript* ps = printer.backEnd();
    ASSERT_NE(ps, nullptr);
    for (const std::uint32_t table : {1u /* head */, 2u /* glyf, beyond one piece */, 4u /* maxp */}) {
        SCOPED_TRACE(table);
        const std::uint32_t size = font->tableSize(table);
        ASSERT_GT(size, 0u);
        pstest::Capture capture;
        PSLIB w(&capture);
        GDataBuffer* buffer = nullptr;
        // readTable sets `buffer` to the data it read; the unique_ptr below then frees it at the
        // end of each round.
        ASSERT_EQ(font->readTable(table, 1, buffer), size);
        std::unique_ptr<GDataBuffer> bytes(buffer);
        long sum = 0;
        for (std::uint32_t i = 0; i < size; ++i)
            sum += bytes->data()[i];
        w.psWriteString("/T <");
        ASSERT_EQ(GPostScript::writeHexChunked(w, bytes->data(), size, true), 0);
        // The program prints the string's length and then the sum of its bytes, each on a line of
        // its own.
        w.psWriteString("> def T length == 0 T {add} forall ==\n");
        const pstest::GsRun run = pstest::runGs(pstest::allOf(w, capture), "-sDEVICE=nullpage");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Rounds up to a multiple of four: 54 bytes become 56. The sum is taken over the unpadded
        // table, so it matches only if the padding bytes are zero. The line breaks around the
        // numbers keep a longer number from matching.
        const std::string expected = "\n" + std::to_string((size + 3) / 4 * 4) + "\n" + std::to_string(sum) + "\n";
        EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    }
    // The back-end's own form writes the same digits for a table.
    ASSERT_EQ(printer.start({}), 0);
    ASSERT_EQ(printer.page(), 0);
    // Flushed before the size is taken, so that earlier output still in the writer is not counted
    // as part of the table. The second flush brings out the table's last digits.
    ps->writer().psFlush();
    const std::size_t before = printer.output().size();
    ASSERT_EQ(ps->writeTableHex(font, 1, true), 0);
    ps->writer().psFlush();
    std::size_t digits = 0;
    for (std::size_t i = before; i < printer.output().size(); ++i)
        digits += std::isxdigit(static_cast<unsigned char>(printer.output()[i])) ? 1 : 0;
    // Two digits per byte of the padded table, so nothing else containing letters a to f or digits
    // may be written along with it.
    EXPECT_EQ(digits, 2u * ((font->tableSize(1) + 3) / 4 * 4));
    EXPECT_EQ(printer.pageEnd(), 0);
    EXPECT_EQ(printer.end(), 0);
    delete font;
}

TEST_F(TextGhostscript, Type42CompleteDownload)
{
    GTTFont* font = FontPlatform::font(1, glyphHeight);
    // Set before the copies are made, so that the whole-font download and the text after it refer
    // to the same font.
    font->setFontNumber(3);
    const std::string ps =
        job({{570, 0}}, {new GDownloadFace(new GTTFont(*font), 0), run(new GTTFont(*font), latin)});
    delete font;
    expectLikeReference(ps, latin);
}

TEST_F(TextGhostscript, Type1OutlinesMatchTheTrueTypeFont)
{
    expectLikeReference(job({{570, 1}}, {run(FontPlatform::font(1, glyphHeight), wide)}), wide);
}

TEST_F(TextGhostscript, Type3BitmapsMatchTheTrueTypeFont)
{
    // Bitmaps rendered from the same outlines; the whole-font download of
    // a bitmap font rides along.
    fonts_.useDejaVuBitmaps();
    GBitmapFont* font = FontPlatform::bitmapFont(glyphHeight);
    font->setFontNumber(5);
    // The text goes first and the whole font after it, the reverse of the Type 42 test. The
    // download puts no ink on the page, so the reference needs just the text.
    const std::string ps =
        job({{570, 1}}, {run(new GBitmapFont(*font), wide), new GDownloadFace(new GBitmapFont(*font), 0)});
    delete font;
    // Allows a sixth more or less ink rather than a tenth: 100 pixels instead of 60 on a reference
    // of 600.
    expectLikeReference(ps, wide, 6);
}

TEST_F(TextGhostscript, ResidentFontsThroughEveryVector)
{
    pstest::PsPrinter printer;
    // The fonts are added before start(), so the job sees them from its beginning.
    printer.backEnd()->configuration()->append(
        pstest::residentFonts({pstest::residentFont("Times,", "Times-Roman", {4, 5, 6, 12}),
                               pstest::residentFont("Symbol,", "Symbol", {3})}));
    printer.start({});
    printer.page();
    std::int16_t y = 300;
    for (const auto& [encoding, face] : {std::pair{4, "Times"}, std::pair{5, "Times"}, std::pair{6, "Times"},
                                         std::pair{12, "Times"}, std::pair{3, "Symbol"}}) {
        // One ASCII letter and three codes above 0x7F, the range where 8-bit encodings differ from
        // each other.
        EXPECT_EQ(printer.play(textRun(FontPlatform::font(1, 300, encoding, face), encoding,
                                       {'A', 0xC9, 0xD0, 0x8A}, pstest::spaced(4, 300), 300, y)),
                  0);
        y = static_cast<std::int16_t>(y + 400);
    }
    printer.pageEnd();
    printer.end();
    const std::string ps = pstest::postScriptOf(printer.output());
    // Five encodings are printed above, and five mapping vectors, 0 to 4, must appear in the
    // output.
    for (int v = 0; v <= 4; ++v)
        EXPECT_NE(ps.find("mappings " + std::to_string(v) + " ["), std::string::npos) << v;
    Page page;
    std::string log;
    int exitCode = 0;
    ASSERT_TRUE(render(ps, 50, true, page, log, exitCode)) << log;
    EXPECT_TRUE(renderedClean(exitCode, log));
    // Resident fonts have no reference page here, so this just rules out an empty or nearly empty
    // one.
    EXPECT_GT(page.dark(), 500);
    EXPECT_TRUE(pstest::runsClean(pstest::runGs(ps, "-sDEVICE=nullpage")));
}

TEST_F(TextGhostscript, EveryDownloadKindLeavesTheStacksClean)
{
    GTTFont* font = FontPlatform::font(1, 300);
    font->setFontNumber(9);
    for (const std::int16_t mode : {0, 1}) {
        // Mixes three ways of sending a font in one job: glyphs as the text needs them, a whole
        // face, and bitmaps. Anything one procedure left on a stack would still be there for the
        // next.
        const std::string ps = job({{570, mode}}, {run(FontPlatform::font(1, 300), wide),
                                                   new GDownloadFace(new GTTFont(*font), 0),
                                                   run(FontPlatform::bitmapFont(300), latin, 700)});
        EXPECT_TRUE(pstest::runsClean(pstest::runGs(ps, "-sDEVICE=nullpage"))) << mode;
    }
    delete font;
}

TEST_F(TextGhostscript, AFontWhoseTablesSpanSeveralStringsLoads)
{
    // Only glyphs 1 and 2 get outlines; the rest are there for their number. The loca table needs
    // 20,001 entries, which is 80,004 bytes in its long form, more than the 65,535 a PostScript
    // string may hold.
    std::vector<sfnt::Bytes> glyphs(20000);
    glyphs[1] = sfnt::simpleGlyph(4);
    glyphs[2] = sfnt::simpleGlyph(5);
    auto tables = sfnt::fontTables(glyphs, {{'A', 1}, {'B', 2}});
    for (auto& [tag, bytes] : tables)
        if (tag == "head") {
            // The head table keeps this value big-endian at offset 18: 4 * 256 + 0.
            bytes[18] = 0x04; // 1,024 units per em
            bytes[19] = 0x00;
        }
    fonts_.add(5, pstest::sfntBytes(tables));
    GTTFont* font = FontPlatform::font(5, 300, 16, "Many");
    // The second run brings a glyph the first did not use, so a font that is already loaded has to
    // take another one.
    const std::string ps = job({{570, 0}}, {textRun(new GTTFont(*font), 16, {'A'}, {}, 600, 600),
                                            textRun(new GTTFont(*font), 16, {'B'}, {}, 600, 900)});
    delete font;
    EXPECT_TRUE(pstest::runsClean(pstest::runGs(ps, "-sDEVICE=nullpage")));
}

} // namespace
