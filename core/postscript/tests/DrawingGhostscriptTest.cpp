// Drawing, images and patterns judged by Ghostscript: jobs played through
// the fixture's printer in every data mode render cleanly, their page
// boxes match the geometry, and low-resolution pixel probes read back the
// grey levels, colours, negative and mirrored pages and pattern fills.

#include "DscChecker.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GDashedPen.h"
#include "GEndScanLine.h"
#include "GGraphicBundle.h"
#include "GGrayColor.h"
#include "GMiterJoint.h"
#include "GNoPen.h"
#include "GPen.h"
#include "GPolyLineGraphic.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GStartScanLine.h"
#include "PsDrawingSupport.h"
#include "TestBitmaps.h"
#include "TestPlatformFactory.h"

#include <array>
#include <functional>
#include <sstream>

using pstest::bitmapOf;
using pstest::PsPrinter;
using pstest::Setting;

namespace {

using Draw = std::function<void(PsPrinter&)>;

// A null brush leaves the bundle without one, which is how images are drawn here. A null pen
// becomes an explicit GNoPen, so shapes get no outline that would widen the page boxes the tests
// measure.
GGraphicBundle* bundleWith(GAttribute* brush, GAttribute* pen = nullptr)
{
    auto* bundle = new GGraphicBundle();
    if (brush)
        bundle->setBrush(brush);
    bundle->setPen(pen ? pen : new GNoPen(0u));
    return bundle;
}

GBrush* greyBrush(std::uint8_t level)
{
    return new GBrush(new GColorPaint(new GGrayColor(level, 255)), 0);
}

GBrush* rgbBrush(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return new GBrush(new GColorPaint(new GRGBColor(r, g, b, 255)), 0);
}

// The square of 600 to 1,200 dots every probe page draws into.
const GRect square(600, 600, 1200, 1200);

// Calls make on each play, so the returned draw can go into several jobs, as the mode loops need.
// The full bitmap is stretched to the square: 64 pixels over 600 dots, each quadrant 300 dots
// wide.
Draw imageOf(std::function<GBitmap()> make)
{
    return [make](PsPrinter& p) {
        GBitmap bitmap = make();
        p.play(new GRasterGraphic(bitmap, bundleWith(nullptr), bitmap.bounds(), square, GBitmap()));
    };
}

Draw rectangleWith(GBrush* brush, GRect where = square)
{
    // A std::function must be copyable, which rules out capturing a unique_ptr; the shared_ptr
    // lets all copies of the draw share one brush. Each play hands over a fresh copy of that
    // brush, so one draw can serve several jobs, as in GreyNegativeAndMirroredPages.
    std::shared_ptr<GBrush> held(brush);
    return [held, where](PsPrinter& p) {
        p.play(new GRectangleGraphic(where, bundleWith(static_cast<GBrush*>(held->copy())), 0));
    };
}

// A 64 x 64 bitmap of four flat quadrants (top left, top right, bottom
// left, bottom right), each pixel `bytes` bytes taken from `quadrants`.
std::vector<std::uint8_t> quadrantRows(std::size_t bytesPerPixel,
                                       const std::array<std::vector<std::uint8_t>, 4>& q)
{
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The lower half adds 2 and the right half adds 1: pixel (40, 10) takes q[1], pixel
            // (40, 50) takes q[3]. The chosen vector must hold at least bytesPerPixel bytes,
            // because the insert below copies that many.
            const auto& pixel = q[static_cast<std::size_t>((y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0))];
            rows.insert(rows.end(), pixel.begin(),
                        pixel.begin() + static_cast<std::ptrdiff_t>(bytesPerPixel));
        }
    return rows;
}

// 4-bit quadrants: indices 0, 1, 2, 3 of a four-colour palette.
GBitmap fourBit(const std::vector<std::array<std::uint8_t, 3>>& colours)
{
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; x += 2) {
            // One byte holds two pixels, and the boundary at 32 is even, so both pixels belong to
            // the same quadrant and share the index. Bottom left gives index 2 and the byte 0x22.
            const std::uint8_t index = static_cast<std::uint8_t>((y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0));
            rows.push_back(static_cast<std::uint8_t>(index << 4 | index));
        }
    return bitmapOf(64, 64, 4, rows, drvtest::paletteOf(colours));
}

// 1-bit quadrants: black, white / white, black (0 is black in DeviceGray).
GBitmap oneBit()
{
    std::vector<std::uint8_t> rows;
    // Each byte spans eight pixels, so b < 4 is the left half. The two comparisons agree at top
    // left and bottom right, which gives 0x00 there and 0xFF in the other two quadrants.
    for (int y = 0; y < 64; ++y)
        for (int b = 0; b < 8; ++b)
            rows.push_back((y < 32) == (b < 4) ? 0x00 : 0xFF);
    return bitmapOf(64, 64, 1, rows);
}

struct Mode {
    const char* name;
    std::vector<Setting> settings;
    // The hex mode and the plain ascii85 mode have the same settings, so this flag is all that
    // tells them apart; jobOf applies it to the writer directly.
    bool ascii85WithoutRunLength = false;
};

// The colour and pattern tests pick modes by position (0, 3, 4 and 5), so a new mode belongs at
// the end.
const Mode modes[] = {
    {"hex", {{580, 0}}},
    {"hex, run-length", {{580, 2}}},
    {"ascii85", {{580, 0}}, true},
    {"ascii85, run-length", {{580, 1}}},
    {"binary", {{574, 0}, {580, 0}}},
    {"binary, run-length", {{574, 0}, {580, 2}}},
};

// Plays every draw on a page of its own, so page n of the output belongs to pages[n - 1]; the
// tests rely on that order when they index rasters and boxes. A failed step is reported by EXPECT
// and the job goes on, so the text returned can then be incomplete.
std::string jobOf(std::vector<Setting> settings, const std::vector<Draw>& pages, bool ascii85 = false)
{
    PsPrinter p;
    EXPECT_EQ(p.start(settings), 0);
    if (ascii85)
        p.backEnd()->writer().psSetAscii85(true);
    for (const Draw& draw : pages) {
        GState* page = pstest::stateWith(256, {}, pstest::letter());
        page->append(new GTransformAttribute(0, GPoint(0, 0), GScaleFactors()));
        EXPECT_EQ(p.play(new GPageStart(page, 0)), 0);
        draw(p);
        EXPECT_EQ(p.pageEnd(), 0);
    }
    EXPECT_EQ(p.end(), 0);
    const std::string out = p.output();
    // A job in the tagged binary protocol has the bytes 0x01 M ahead of %!. It is decoded here
    // because the DSC checker and Ghostscript are to be given plain PostScript.
    return out.find("\x01M%!") != std::string::npos ? drvtest::decodeTbcp(out) : out;
}

struct Raster {
    int width = 0;
    int height = 0;
    std::string rgb;
    std::array<int, 3> at(int x, int y) const
    {
        // On a letter page at 20 dpi, 170 pixels wide, pixel (25, 25) starts at (25 * 170 + 25) *
        // 3 = 12825. Negative coordinates wrap to a meaningless offset here, which does no harm
        // because the range test comes before any access.
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        if (x < 0 || y < 0 || x >= width || y >= height || i + 2 >= rgb.size())
            return {-1, -1, -1};
        // Plain char may be signed, so without the cast a full-intensity byte, 0xFF, could come
        // out as -1.
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

// Every page as an RGB raster at `dpi`, with the run's report.
std::vector<Raster> renderRgb(const std::string& job, int dpi, pstest::GsRun& run)
{
    drvtest::TempDir dir("probe");
    run = pstest::runGs(job, "-r" + std::to_string(dpi) + " -sDEVICE=ppmraw -sOutputFile='" +
                                 (dir / "p%03d.ppm") + "'");
    std::vector<Raster> pages;
    // The files are numbered from 1, and the first missing or empty one ends the loop, so a job
    // that fails part way gives fewer rasters. The tests therefore assert the count before they
    // index.
    for (int n = 1;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.ppm", n);
        const std::string ppm = pstest::readFile(dir / name);
        if (ppm.empty())
            break;
        std::istringstream in(ppm);
        std::string magic;
        Raster r;
        int maxValue = 0;
        in >> magic;
        while (in >> std::ws && in.peek() == '#')
            std::getline(in, magic);
        in >> r.width >> r.height >> maxValue;
        // Exactly one whitespace byte separates the maximum value from the pixels. Skipping
        // whitespace with ws instead could swallow pixel bytes of value 9 to 13 or 32 and shift
        // the picture.
        in.get();
        r.rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
        pages.push_back(std::move(r));
    }
    return pages;
}

// Page boxes in points from the bbox device, one per page.
std::vector<std::array<double, 4>> boxesOf(const std::string& job)
{
    const pstest::GsRun run = pstest::runGs(job, "-sDEVICE=bbox");
    std::vector<std::array<double, 4>> boxes;
    const std::string tag = "%%HiResBoundingBox: ";
    // The bounding boxes are read from the error output, one tagged line per page, so they come
    // out in page order. Each box holds left, bottom, right and top.
    for (std::size_t at = run.err.find(tag); at != std::string::npos; at = run.err.find(tag, at + 1)) {
        std::istringstream in(run.err.substr(at + tag.size(), 80));
        std::array<double, 4> box{};
        in >> box[0] >> box[1] >> box[2] >> box[3];
        boxes.push_back(box);
    }
    return boxes;
}

::testing::AssertionResult near(std::array<int, 3> got, std::array<int, 3> want, int tolerance = 12)
{
    // The test for a negative value matters when black is wanted: -1 differs from 0 by only 1, so
    // a probe off the page would otherwise pass as black.
    for (int i = 0; i < 3; ++i)
        if (got[static_cast<std::size_t>(i)] < 0 ||
            std::abs(got[static_cast<std::size_t>(i)] - want[static_cast<std::size_t>(i)]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel " << got[0] << " " << got[1] << " " << got[2] << ", wanted " << want[0] << " "
                   << want[1] << " " << want[2];
    return ::testing::AssertionSuccess();
}

std::array<int, 3> grey(int level)
{
    return {level, level, level};
}

class DrawingInGhostscript : public ::testing::Test {
protected:
    drvtest::TestPlatformFactory platform_;
};

// The square spans pixels 20 to 40 at 20 dpi; quadrant centres lie 5 pixels in.
constexpr int lo = 25;
constexpr int hi = 35;

TEST_F(DrawingInGhostscript, ImagesInEveryDataModeAndDepth)
{
    PS_REQUIRE_GS();
    struct Page {
        const char* what;
        Draw draw;
        std::array<std::array<int, 3>, 4> quadrants;
    };
    // Each quadrant list runs top left, top right, bottom left, bottom right, the order that
    // quadrantRows and fourBit use too, and the four probes compare in that order.
    const std::vector<Page> pages = {
        {"8-bit grey",
         imageOf([] {
             return bitmapOf(64, 64, 8, quadrantRows(1, {{{0x00}, {0x40}, {0x80}, {0xC0}}}));
         }),
         {grey(0x00), grey(0x40), grey(0x80), grey(0xC0)}},
        {"1-bit", imageOf(oneBit), {grey(0), grey(255), grey(255), grey(0)}},
        {"4-bit grey palette",
         imageOf([] {
             // Index order is not brightness order (index 1 is white, index 3 dark grey), so
             // output that took the raw indices as grey levels would fail the probes.
             return fourBit({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {64, 64, 64}});
         }),
         {grey(0), grey(255), grey(128), grey(64)}},
        {"24-bit as grey",
         imageOf([] {
             return bitmapOf(
                 64, 64, 24,
                 quadrantRows(3, {{{0, 0, 0}, {255, 255, 255}, {100, 100, 100}, {200, 200, 200}}}));
         }),
         {grey(0), grey(255), grey(100), grey(200)}},
    };
    std::vector<Draw> draws;
    for (const Page& page : pages)
        draws.push_back(page.draw);
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // All pages go into one job per mode, so an image that reads too much or too little of its
        // inline data also upsets what follows it.
        const std::string job = jobOf(mode.settings, draws, mode.ascii85WithoutRunLength);
        EXPECT_TRUE(drvtest::checkDsc(job).ok()) << drvtest::checkDsc(job).text();
        pstest::GsRun run;
        const std::vector<Raster> rasters = renderRgb(job, 20, run);
        EXPECT_TRUE(pstest::runsClean(run));
        ASSERT_EQ(rasters.size(), pages.size()) << run.out << run.err;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(pages[i].what);
            EXPECT_TRUE(near(rasters[i].at(lo, lo), pages[i].quadrants[0]));
            EXPECT_TRUE(near(rasters[i].at(hi, lo), pages[i].quadrants[1]));
            EXPECT_TRUE(near(rasters[i].at(lo, hi), pages[i].quadrants[2]));
            EXPECT_TRUE(near(rasters[i].at(hi, hi), pages[i].quadrants[3]));
            // Nothing outside the destination.
            EXPECT_TRUE(near(rasters[i].at(15, 15), grey(255)));
            EXPECT_TRUE(near(rasters[i].at(45, 45), grey(255)));
        }
        const auto boxes = boxesOf(job);
        ASSERT_EQ(boxes.size(), pages.size());
        for (const auto& box : boxes) {
            // 600 to 1,200 dots at 600 dpi: 72 to 144 points, y from the top.
            EXPECT_NEAR(box[0], 72, 1.5);
            EXPECT_NEAR(box[2], 144, 1.5);
            // PostScript measures y upward from the bottom of the 792-point page, so the lower
            // edge of the square, 144 points from the top, lies at 648.
            EXPECT_NEAR(box[1], 792 - 144, 1.5);
            EXPECT_NEAR(box[3], 792 - 72, 1.5);
        }
    }
}

TEST_F(DrawingInGhostscript, ColourImagesAndFills)
{
    PS_REQUIRE_GS();
    const std::vector<Draw> draws = {
        imageOf([] {
            return bitmapOf(64, 64, 24,
                            quadrantRows(3, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}}));
        }),
        imageOf([] {
            return fourBit({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}});
        }),
        rectangleWith(rgbBrush(0, 0, 255)),
        // Without a palette a 1-bit image keeps the polarity it has in grey
        // output and on the PCL printers: 0 black, 1 white.
        imageOf(oneBit),
    };
    for (const Mode& mode : {modes[0], modes[5], modes[3]}) {
        SCOPED_TRACE(mode.name);
        std::vector<Setting> settings = mode.settings;
        settings.push_back({296, 0});
        pstest::GsRun run;
        const std::vector<Raster> r =
            renderRgb(jobOf(settings, draws, mode.ascii85WithoutRunLength), 20, run);
        EXPECT_TRUE(pstest::runsClean(run));
        ASSERT_EQ(r.size(), 4u) << run.out << run.err;
        EXPECT_TRUE(near(r[0].at(lo, lo), {255, 0, 0}));
        EXPECT_TRUE(near(r[0].at(hi, lo), {0, 255, 0}));
        EXPECT_TRUE(near(r[0].at(lo, hi), {0, 0, 255}));
        EXPECT_TRUE(near(r[0].at(hi, hi), {255, 255, 0}));
        EXPECT_TRUE(near(r[1].at(lo, lo), {255, 0, 0}));
        EXPECT_TRUE(near(r[1].at(hi, hi), {0, 0, 0}));
        EXPECT_TRUE(near(r[2].at(30, 30), {0, 0, 255}));
        EXPECT_TRUE(near(r[3].at(lo, lo), grey(0)));
        EXPECT_TRUE(near(r[3].at(hi, lo), grey(255)));
        EXPECT_TRUE(near(r[3].at(hi, hi), grey(0)));
    }
}

TEST_F(DrawingInGhostscript, GreyNegativeAndMirroredPages)
{
    PS_REQUIRE_GS();
    const std::vector<Draw> draws = {rectangleWith(greyBrush(128)), rectangleWith(greyBrush(0))};
    pstest::GsRun run;
    const std::vector<Raster> plain = renderRgb(jobOf({}, draws), 20, run);
    EXPECT_TRUE(pstest::runsClean(run));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_TRUE(near(plain[0].at(30, 30), grey(128)));
    EXPECT_TRUE(near(plain[0].at(60, 60), grey(255)));

    // Negative: the paper turns black, black turns white.
    const std::vector<Raster> negative = renderRgb(jobOf({{576, 1}}, draws), 20, run);
    EXPECT_TRUE(pstest::runsClean(run));
    ASSERT_EQ(negative.size(), 2u);
    EXPECT_TRUE(near(negative[1].at(30, 30), grey(255)));
    EXPECT_TRUE(near(negative[1].at(60, 60), grey(0)));
    EXPECT_TRUE(near(negative[0].at(30, 30), grey(127)));

    // Mirrored: the square moves to the other side of the page.
    const std::string mirrored = jobOf({{575, 1}}, draws);
    const auto boxes = boxesOf(mirrored);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(boxes[0][0], 612 - 144, 1.5);
    EXPECT_NEAR(boxes[0][2], 612 - 72, 1.5);
    const std::vector<Raster> flipped = renderRgb(mirrored, 20, run);
    ASSERT_EQ(flipped.size(), 2u);
    // The page is 8.5 * 20 = 170 pixels wide, so the centre of the square moves from column 30 to
    // column 140, and column 30 must now be blank paper.
    EXPECT_TRUE(near(flipped[1].at(170 - 30, 30), grey(0)));
    EXPECT_TRUE(near(flipped[1].at(30, 30), grey(255)));
}

TEST_F(DrawingInGhostscript, PatternFillsTileTheirCell)
{
    PS_REQUIRE_GS();
    // Left half black, right half white; 8 x 8 becomes a 32-dot cell.
    auto pattern = [](bool colour) {
        // 0x0F has its four high bits clear, and the high bit is the leftmost pixel, so each row
        // is four black pixels and then four white ones.
        GBitmap bitmap = bitmapOf(8, 8, 1, std::vector<std::uint8_t>(8, 0x0F));
        return new GBrush(new GRasterPaint(bitmap, colour ? 0 : 1, 0), 0);
    };
    // Pattern blocks in hexadecimal, ASCII85 and binary data.
    const std::pair<bool, Mode> cases[] = {
        {false, modes[0]}, {true, modes[0]}, {false, modes[3]}, {true, modes[4]}, {false, modes[5]}};
    for (const auto& [colour, mode] : cases) {
        SCOPED_TRACE(colour ? "colour output" : "grey output");
        SCOPED_TRACE(mode.name);
        std::vector<Setting> settings = mode.settings;
        settings.push_back({277, 1});
        if (colour)
            settings.push_back({296, 0});
        const std::string job = jobOf(settings, {rectangleWith(pattern(colour), GRect(600, 600, 2400, 2400))},
                                      mode.ascii85WithoutRunLength);
        pstest::GsRun run;
        // 150 dpi: a 32-dot cell is 8 pixels, 4 dark and 4 light.
        const std::vector<Raster> r = renderRgb(job, 150, run);
        EXPECT_TRUE(pstest::runsClean(run));
        ASSERT_EQ(r.size(), 1u);
        int dark = 0;
        int light = 0;
        int transitions = 0;
        bool wasDark = false;
        // The scan stays inside the fill, which runs from pixel 150 to 600 at 150 dpi. It covers
        // 280 / 8 = 35 whole cells, so dark and light should each come to about 140.
        for (int x = 160; x < 440; ++x) {
            const bool isDark = r[0].at(x, 300)[0] < 128;
            (isDark ? dark : light) += 1;
            transitions += x > 160 && isDark != wasDark ? 1 : 0;
            wasDark = isDark;
        }
        EXPECT_NEAR(dark, light, 20);
        EXPECT_GE(transitions, 60); // 280 pixels of 4-pixel runs
        EXPECT_TRUE(near(r[0].at(100, 100), grey(255)));
    }

    // A 24-bit pattern of 48 KB arrives in blocks and is made once whole:
    // red left, blue right, in a 512-dot cell (128 pixels at 150 dpi).
    for (const Mode& mode : {modes[0], modes[4]}) {
        SCOPED_TRACE(mode.name);
        std::vector<std::uint8_t> rows;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                rows.insert(rows.end(), {static_cast<std::uint8_t>(x < 64 ? 255 : 0), 0,
                                         static_cast<std::uint8_t>(x < 64 ? 0 : 255)});
        std::vector<Setting> settings = mode.settings;
        settings.push_back({296, 0});
        auto* brush = new GBrush(new GRasterPaint(bitmapOf(128, 128, 24, rows), 1, 0), 0);
        const std::string job = jobOf(settings, {rectangleWith(brush, GRect(0, 0, 2048, 2048))});
        // Each block of rows is announced by its own AN, so three or more of them show that the
        // data was really split.
        EXPECT_GE(pstest::countOf(job, "AN\r\n"), 3u);
        pstest::GsRun run;
        const std::vector<Raster> r = renderRgb(job, 150, run);
        EXPECT_TRUE(pstest::runsClean(run));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(near(r[0].at(30, 30), {255, 0, 0}));
        EXPECT_TRUE(near(r[0].at(100, 100), {0, 0, 255}));
        // Column 158 lies 158 - 128 = 30 pixels into the second cell, so red here shows that the
        // pattern repeats.
        EXPECT_TRUE(near(r[0].at(158, 230), {255, 0, 0}));
    }
}

TEST_F(DrawingInGhostscript, LineStylesThatEndedJobsNowRender)
{
    PS_REQUIRE_GS();
    // Unlike rectangleWith, this puts the pen and joint into the bundle uncopied, so each draw it
    // makes is good for one play only; the single jobOf call below keeps to that.
    auto stroke = [](GAttribute* joint, GPen* pen) {
        return [joint, pen](PsPrinter& p) {
            auto* bundle = new GGraphicBundle();
            bundle->setPen(pen);
            bundle->setJoint(joint);
            // At 20 dpi a pixel is 30 dots, so the first segment passes through (900, 650), which
            // is pixel position (30, 21.7) and is probed at (30, 21).
            std::vector<GPoint> points = {GPoint(600, 600), GPoint(1200, 700), GPoint(600, 800)};
            std::unique_ptr<GPointListGraphic::Points> list(
                GPointListGraphic::Points::copyOf(points.data(), static_cast<std::uint32_t>(points.size())));
            p.play(new GPolyLineGraphic(*list, bundle, 0));
        };
    };
    // PostScript's setdash rejects a pattern of only zeros and one with a negative length, and
    // setmiterlimit rejects a limit below 1. The three pages try these in turn: first the limit
    // 0.5, then the zeros, then 30 and -5.
    auto* zeros = new std::int16_t[2]{0, 0};
    auto* negative = new std::int16_t[2]{30, -5};
    const std::string job =
        jobOf({}, {stroke(new GMiterJoint(0.5f, 0), new GPen(20, new GColorPaint(new GGrayColor(0, 255)), 0)),
                   stroke(new GMiterJoint(3.0f, 0),
                          new GDashedPen(zeros, 2, 20, new GColorPaint(new GGrayColor(0, 255)), 0, 0)),
                   stroke(new GMiterJoint(3.0f, 0),
                          new GDashedPen(negative, 2, 20, new GColorPaint(new GGrayColor(0, 255)), 0, 0))});
    pstest::GsRun run;
    const std::vector<Raster> r = renderRgb(job, 20, run);
    EXPECT_TRUE(pstest::runsClean(run));
    ASSERT_EQ(r.size(), 3u);
    // The stroke is there, solid, on each page.
    for (const Raster& page : r)
        EXPECT_TRUE(near(page.at(30, 21), grey(0), 100));
}

TEST_F(DrawingInGhostscript, ScanLinesFillTheirRuns)
{
    PS_REQUIRE_GS();
    const Draw runs = [](PsPrinter& p) {
        p.play(new GStartScanLine(bundleWith(greyBrush(0)), 0));
        for (std::int16_t y = 600; y < 1200; ++y) {
            // The first point gives the line's y, and the other two are runs from start to end:
            // 600 to 900 and 1000 to 1200. At 20 dpi these are pixels 20 to 30 and 33.3 to 40, so
            // column 32 falls in the gap.
            std::vector<GPoint> points = {GPoint(0, y), GPoint(600, 900), GPoint(1000, 1200)};
            std::unique_ptr<GPointListGraphic::Points> list(
                GPointListGraphic::Points::copyOf(points.data(), static_cast<std::uint32_t>(points.size())));
            p.play(new GScanLineGraphic(*list, bundleWith(greyBrush(0)), 0));
        }
        p.play(new GEndScanLine(bundleWith(greyBrush(0)), 0));
    };
    const std::string job = jobOf({}, {runs});
    pstest::GsRun run;
    const std::vector<Raster> r = renderRgb(job, 20, run);
    EXPECT_TRUE(pstest::runsClean(run));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(near(r[0].at(25, 30), grey(0)));
    EXPECT_TRUE(near(r[0].at(32, 30), grey(255)));
    EXPECT_TRUE(near(r[0].at(37, 30), grey(0)));
    const auto boxes = boxesOf(job);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0][0], 72, 1.5);
    EXPECT_NEAR(boxes[0][2], 144, 1.5);
}

} // namespace
