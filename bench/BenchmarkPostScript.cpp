// The PostScript back-end on its hot paths, each timed against Ghostscript's
// ps2write turning an equivalent document into PostScript in the same run
// (a subprocess, when gs is installed):
//   paths       100 Letter pages of 300 vector shapes each (polylines,
//               Beziers, polygons, rectangles, ellipses, with pen and brush
//               changes): pages per second
//   image.<mode>  one 600-dpi Letter page of 8-bit grey (5100 x 6600) in
//               each data mode: MB/s of image bytes
//   text.<font> 20 Letter pages of 60 lines of 60 characters in a resident
//               font (re-encoded on the printer) or in DejaVu Sans sent as
//               a Type 42 font: pages per second
// After the usual table a summary prints each rate, Ghostscript's rate on
// the same document and the ratio (goal: at least 2).

#include "LeftOut.h"
#include "GBitmap.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GEllipseGraphic.h"
#include "GGrayColor.h"
#include "GMedia.h"
#include "GOutputChannel.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPen.h"
#include "GPolyBezierGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolygonGraphic.h"
#include "GPostScript.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "GState.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "SfntOutlineReader.h"
#include "StandInRenderer.h"
#include "TestPlatformFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the job's bytes when asked, else only counts them.
class SinkChannel : public GOutputChannel {
public:
    SinkChannel() : GOutputChannel(RWWString(u"bench")) {}
    // Off for timed jobs, so that storing megabytes of output does not enter the measurement;
    // summary turns it on to get the document for Ghostscript.
    bool keep = false;
    std::string bytes;
    std::uint64_t total = 0;
    // Accepts the whole block at once and reports it as written, so the back-end is never held up
    // by its output.
    std::uint16_t write(const std::uint8_t* b, std::uint32_t n, std::uint32_t& written) override
    {
        if (keep)
            bytes.append(reinterpret_cast<const char*>(b), n);
        total += n;
        written = n;
        addToByteCount(n);
        return 0;
    }
    std::int32_t isOpen() override { return 1; }
};

struct Mode {
    const char* name;
    std::int16_t binary;   // setting 574: 0 is binary
    std::int16_t encoding; // setting 580: 1 ASCII85 and run-length, 2 run-length, 0 neither
};

// The order matters: BM_Image picks a mode by its index 0 to 4, and pathsJob and textJob use the
// first entry. A new mode also needs a wider DenseRange.
const Mode modes[] = {
    {"hex", 1, 0}, {"hex.rle", 1, 2}, {"ascii85.rle", 1, 1}, {"binary", 0, 0}, {"binary.rle", 0, 2},
};

// A back-end with a document open on `channel`, in `mode`, with the
// TrueType download mode `trueType` (setting 570).
std::unique_ptr<GPostScript> openJob(SinkChannel& channel, const Mode& mode, std::int16_t trueType = 1)
{
    // The first step of every job here. Callers go on with startPage, drawing and endPage for each
    // page, then endJob, all on the returned back-end.
    auto ps = std::make_unique<GPostScript>("PostScript", nullptr, nullptr, 101u, 64u, 6, 2);
    auto* state = new GState(246);
    state->append(new GValueAttribute(mode.binary, 574));
    state->append(new GValueAttribute(mode.encoding, 580));
    state->append(new GValueAttribute(trueType, 570));
    GDocumentStart start(RWWString(u"bench"), RWWString(u""), nullptr, state, 0);
    // The channel belongs to the caller, in this file a local variable, so it is only lent to the
    // start command and taken out again before that command goes out of scope.
    start.setOutputChannel(&channel);
    // The settings are merged before the document start is visited, so that they are in place when
    // the back-end opens the job.
    ps->mergeState(start.state() ? dynamic_cast<GAttribute*>(start.state()) : nullptr);
    ps->visitDocumentStart(&start);
    (void)start.takeOutputChannel();
    return ps;
}

void startPage(GPostScript& ps)
{
    auto* state = new GState(256);
    // 5100 x 6600 units at 600 to the inch make 8.5 x 11 inches. The image, the shapes and the
    // text lines are all laid out within this area.
    state->append(new GMedia("Letter", GPoint(5100, 6600), GPoint(5100, 6600), GPoint(0, 0), 0, 1, 600, 600,
                             259, 0, nullptr, nullptr));
    state->append(new GTransformAttribute(0, GPoint(0, 0), GScaleFactors()));
    GPageStart page(state, 0);
    // As in openJob, the state goes in before the visit, so the page opens with its medium and
    // transform known.
    ps.mergeState(dynamic_cast<GAttribute*>(page.state()));
    ps.visitPageStart(&page);
}

void endPage(GPostScript& ps)
{
    GPageEnd end;
    ps.visitPageEnd(&end);
}

void endJob(GPostScript& ps)
{
    GDocumentEnd end;
    ps.visitDocumentEnd(&end);
}

using Points = GPointListGraphic::Points;

// The shapes of one page, built once and drawn on every page.
struct PageShapes {
    // Commands are built ahead and replayed through accept, so the timed loop measures the
    // back-end and not the making of shapes.
    std::vector<std::unique_ptr<GCommand>> shapes;
    std::vector<std::unique_ptr<GAttribute>> attributes;
};

PageShapes makeShapes()
{
    PageShapes page;
    std::mt19937 rng(7);
    // Gives 300 to range + 299: x runs to 4799 and y to 6299, which keeps every point on the page
    // and within 16 bits.
    auto coordinate = [&rng](int range) { return static_cast<std::int16_t>(300 + rng() % range); };
    for (int i = 0; i < 300; ++i) {
        std::vector<GPoint> points;
        // Yields 4, 7, 10, 13, 16 or 19 points. A chain of Beziers needs one starting point and
        // three more for each curve, so the count must stay of the form 3n + 1.
        const int count = 4 + 3 * static_cast<int>(rng() % 6);
        for (int k = 0; k < count; ++k)
            points.emplace_back(coordinate(4500), coordinate(6000));
        std::unique_ptr<Points> list(
            Points::copyOf(points.data(), static_cast<std::uint32_t>(points.size())));
        switch (i % 5) {
        case 0:
            page.shapes.emplace_back(new GPolyLineGraphic(*list, nullptr, 0));
            break;
        case 1:
            page.shapes.emplace_back(new GPolyBezierGraphic(*list, nullptr, 0));
            break;
        case 2:
            page.shapes.emplace_back(new GPolygonGraphic(*list, nullptr, 0));
            break;
        case 3:
            // The first two points serve as corners in whatever order they were drawn; the minimum
            // of four points makes sure that both exist.
            page.shapes.emplace_back(new GRectangleGraphic(
                GRect(points[0].x(), points[0].y(), points[1].x(), points[1].y()), nullptr, 0));
            break;
        default:
            page.shapes.emplace_back(new GEllipseGraphic(
                GRect(points[0].x(), points[0].y(), points[1].x(), points[1].y()), 2, nullptr, 0));
            break;
        }
        // Every tenth shape adds a pen and then a brush, 30 pairs in all. drawPage relies on this
        // order and on the same step of ten. The colour is cut to eight bits, so shape 260 gets
        // the value 4.
        if (i % 10 == 0) {
            page.attributes.emplace_back(
                new GPen(static_cast<std::int16_t>(1 + i % 7),
                         new GColorPaint(new GRGBColor(static_cast<std::uint8_t>(i), 0, 0, 255)), 0));
            page.attributes.emplace_back(
                new GBrush(new GColorPaint(new GGrayColor(static_cast<std::uint8_t>(i), 255)), 0));
        }
    }
    return page;
}

void drawPage(GPostScript& ps, PageShapes& page)
{
    std::size_t attribute = 0;
    for (std::size_t i = 0; i < page.shapes.size(); ++i) {
        // Shape 0 takes attributes 0 and 1, shape 10 takes 2 and 3, and so on up to 58 and 59 for
        // shape 290. A pair is sent before its shape and so applies to that one and the nine after
        // it. The second test guards the end of the list.
        if (i % 10 == 0 && attribute + 2 <= page.attributes.size()) {
            page.attributes[attribute]->accept(&ps);
            page.attributes[attribute + 1]->accept(&ps);
            attribute += 2;
        }
        page.shapes[i]->accept(&ps);
    }
}

// Sets both the length of the job and the factor in the rates, so the two cannot drift apart.
constexpr int pathPages = 100;

std::string pathsJob(SinkChannel& channel, PageShapes& page)
{
    // The back-end is new for each job, so the cost of opening and closing a document is spread
    // over its 100 pages.
    auto ps = openJob(channel, modes[0]);
    for (int n = 0; n < pathPages; ++n) {
        startPage(*ps);
        drawPage(*ps, page);
        endPage(*ps);
    }
    endJob(*ps);
    // Empty unless the channel keeps its bytes; the timed callers ignore it and look at the total.
    return channel.bytes;
}

// The bitmap describes memory held in bytes, so bytes must keep its size and outlive the bitmap's
// use.
struct ImagePage {
    std::vector<std::uint8_t> bytes;
    GBitmap bitmap;
};

// The same size as the medium in startPage, so the image fills the page at one pixel to a unit.
constexpr std::int16_t imageWidth = 5100;
constexpr std::int16_t imageHeight = 6600;

std::unique_ptr<ImagePage> makeImage()
{
    auto image = std::make_unique<ImagePage>();
    // One byte a pixel, 33,660,000 in all. Rows are white where (y / 200) % 3 is 0, that is 0 to
    // 199, 600 to 799 and so on, which gives the run-length modes something to shorten. The noisy
    // rows between them hardly compress.
    image->bytes.resize(static_cast<std::size_t>(imageWidth) * imageHeight);
    std::mt19937 rng(3);
    // Shading with noise and flat bands, as scanned pages have both.
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
            image->bytes[static_cast<std::size_t>(y) * imageWidth + static_cast<std::size_t>(x)] =
                (y / 200) % 3 == 0 ? 255 : static_cast<std::uint8_t>(x / 24 + y / 30 + rng() % 4);
    GBitmapDescription d;
    d.bits = image->bytes.data();
    d.byteSize = static_cast<std::uint32_t>(image->bytes.size());
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, imageWidth, imageHeight);
    d.bitsPerPixel = 8;
    d.channelOrder = 1;
    image->bitmap = GBitmap(d);
    return image;
}

std::string imageJob(SinkChannel& channel, const Mode& mode, ImagePage& image)
{
    auto ps = openJob(channel, mode);
    startPage(*ps);
    GPostScript::RasterDescription d;
    d.bitmap = &image.bitmap;
    // Source and destination are the same rectangle, so no scaling enters the measurement.
    d.source = image.bitmap.bounds();
    d.destination = image.bitmap.bounds();
    ps->writeRaster(d);
    endPage(*ps);
    endJob(*ps);
    return channel.bytes;
}

void BM_Paths(benchmark::State& state)
{
    // Built before the loop and shared by all iterations; only whole jobs, from openJob to endJob,
    // are timed.
    PageShapes page = makeShapes();
    for (auto _ : state) {
        // A fresh channel for each job starts the count at zero. Reading its total afterwards
        // keeps the work from being optimised away.
        SinkChannel channel;
        pathsJob(channel, page);
        benchmark::DoNotOptimize(channel.total);
    }
    state.SetItemsProcessed(state.iterations() * pathPages);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pathPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Paths)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Image(benchmark::State& state)
{
    // Static because the library calls this function several times, for each mode and while it
    // looks for an iteration count. The picture is made once, outside the timed loop.
    static std::unique_ptr<ImagePage> image = makeImage();
    const Mode& mode = modes[state.range(0)];
    state.SetLabel(mode.name);
    for (auto _ : state) {
        SinkChannel channel;
        imageJob(channel, mode, *image);
        benchmark::DoNotOptimize(channel.total);
    }
    // Counts the image bytes going in, not the PostScript coming out, so the modes compare on the
    // same amount of work however large their output is.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image->bytes.size()));
}
BENCHMARK(BM_Image)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- Text ----------------------------------------------------------------------------------

constexpr int textPages = 20;
constexpr int textLines = 60;
constexpr int lineLength = 60;

// Fonts over DejaVu Sans and the runs of one page, built once.
struct TextPage {
    // Members are destroyed in reverse order: the runs and the font go first, the registration and
    // the platform last. Keep the platform and the registration at the top so that they outlast
    // the fonts.
    drvtest::TestPlatformFactory platform;
    renderer::RendererRegistration registration;
    std::unique_ptr<GTTFont> font;
    std::vector<std::unique_ptr<GTextStringGraphic>> runs;
    bool usable = false;
};

std::unique_ptr<TextPage> makeText(bool resident)
{
    auto page = std::make_unique<TextPage>();
    // The pool becomes the process-wide instance, so only one TextPage can be in use at a time.
    // Callers must call GFontFilePool::destroy when they are done, before the next makeText.
    auto* pool = new renderer::OutlineFontFilePool;
    GFontFilePool::setInstance(pool);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // A missing file reads as an empty vector, which clears usable. Callers have to test that
    // before they run a job.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                   std::istreambuf_iterator<char>());
    page->usable = !bytes->empty();
    // The number 1 ties the file to the font: the GTTFont below is made with the same number,
    // after the file has been registered.
    pool->registerFont(1, bytes);
    GFontInfo info;
    info.height = 50;
    // Character set 4 and the face Times are what textJob's device font list offers. The two
    // places have to agree for the resident font to be matched.
    info.characterSet = resident ? 4 : 16;
    info.faceName = resident ? "Times" : "DejaVu Sans";
    info.weight = 400;
    info.xScale = info.yScale = 1.0f;
    GFontRequest request;
    request.requestedWeight = 400;
    page->font = std::make_unique<GTTFont>(1, info, request, nullptr);
    std::mt19937 rng(11);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:";
    // With 70 units a character a line is 60 x 70 = 4200 wide and runs from x = 300 to 4500. The
    // last line sits at y = 400 + 59 x 100 = 6300, still on the page.
    std::vector<std::int16_t> advances(lineLength, 70);
    for (int line = 0; line < textLines; ++line) {
        std::vector<std::uint16_t> wide(lineLength);
        std::vector<std::uint8_t> narrow(lineLength);
        // Positions 5, 18, 31, 44 and 57 get 0xE9, a letter outside ASCII, so that the encoding of
        // accented characters is exercised as well. Every code is below 256 and fits the narrow
        // buffer unchanged.
        for (int i = 0; i < lineLength; ++i) {
            const std::uint16_t c =
                i % 13 == 5 ? 0xE9 : static_cast<std::uint8_t>(letters[rng() % letters.size()]);
            wide[static_cast<std::size_t>(i)] = c;
            narrow[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c);
        }
        // The resident font takes one byte a character and the other takes 16 bits, both through
        // the same untyped pointer, so the character set must go with the buffer chosen. The
        // length counts characters in both cases.
        auto* run = new GTextStringGraphic(new GTTFont(*page->font), info.characterSet,
                                           resident ? static_cast<const void*>(narrow.data()) : wide.data(),
                                           advances.data(), lineLength, GPoint(300, 400 + 100 * line),
                                           nullptr, nullptr);
        // Called while the two buffers still exist: they are local to this pass of the loop, but
        // the run is drawn long after it.
        run->ownData();
        page->runs.emplace_back(run);
    }
    return page;
}

std::string textJob(SinkChannel& channel, TextPage& page, bool resident)
{
    // The third argument is the TrueType download mode: 1 for the resident case, 0 for the font
    // that is sent along.
    auto ps = openJob(channel, modes[0], resident ? 1 : 0);
    if (resident) {
        // The printer's Times, matched by face, weight and character set.
        GSymbolSetVector sets;
        sets.append(4);
        // The list is added after the job is open and before the first page, so it is there when
        // the first run looks for its font. If the back-end's own list is not a composite, nothing
        // takes the new one over and it is deleted here.
        auto* list = new GDeviceFontList(424);
        list->add(GDeviceFontDescription("Times,", "Times-Roman", 4, sets, 400, 0, 0x10, 0, 1, 0, 0, 0));
        if (auto* lists = dynamic_cast<GDeviceFontListComposite*>(ps->deviceFontList()))
            lists->add(list);
        else
            delete list;
    }
    for (int n = 0; n < textPages; ++n) {
        startPage(*ps);
        for (auto& run : page.runs)
            run->accept(ps.get());
        endPage(*ps);
    }
    endJob(*ps);
    return channel.bytes;
}

void BM_Text(benchmark::State& state)
{
    // Range value 0 is the resident font and 1 the downloaded one; summary goes through them in
    // the same order.
    const bool resident = state.range(0) == 0;
    state.SetLabel(resident ? "resident" : "type42");
    std::unique_ptr<TextPage> page = makeText(resident);
    // Without the font file the benchmark is reported as skipped and the loop is never entered;
    // the pool is taken down on this path too.
    if (!page->usable) {
        state.SkipWithError("DejaVu Sans is missing");
        GFontFilePool::destroy();
        return;
    }
    for (auto _ : state) {
        SinkChannel channel;
        textJob(channel, *page, resident);
        benchmark::DoNotOptimize(channel.total);
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * textPages, benchmark::Counter::kIsRate);
    // The fonts go before the pool they were registered with.
    page.reset();
    GFontFilePool::destroy();
}
BENCHMARK(BM_Text)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- The same documents through Ghostscript's ps2write -----------------------------------

std::string tbcpDecoded(const std::string& job)
{
    std::string out;
    // Decoding never makes the text longer, so one allocation is enough.
    out.reserve(job.size());
    for (std::size_t i = 0; i < job.size(); ++i) {
        // Byte 0x01 marks the next character as quoted, and flipping bit 0x40 restores it: 0x01
        // followed by D (0x44) becomes 0x04. The pair 0x01 M is a protocol mark, not data, and is
        // dropped. A lone 0x01 at the very end is kept as it is.
        if (job[i] == '\x01' && i + 1 < job.size()) {
            const char next = job[++i];
            if (next != 'M')
                out += static_cast<char>(next ^ 0x40);
        } else {
            out += job[i];
        }
    }
    return out;
}

// Seconds ps2write takes to rewrite `job`, or a negative value without gs.
double ps2writeSeconds(const std::string& job)
{
    // Asks for the version first, so a machine without gs costs one failed command and no files.
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        return -1;
    // The process number in the name keeps two runs at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("psbench." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string input = (dir / "job.ps").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before gs opens it.
    std::ofstream(input, std::ios::binary) << job;
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile='" +
                                (dir / "out.ps").string() + "' '" + input + "' >/dev/null 2>&1";
    // The time covers the start of the shell and of gs as well as reading and writing the files,
    // while our own jobs run in this process and write to memory.
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The folder goes whether gs succeeded or not. A failed conversion also returns -1, and the
    // summary then shows it as "no gs".
    std::filesystem::remove_all(dir);
    return status == 0 ? seconds : -1;
}

double oursSeconds(const std::function<void()>& run, int repeats)
{
    // Gives the mean of the repeats, which must be at least 1. In summary the same kind of job has
    // already run once to produce the document, so the first timed pass is not the very first run.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void summary()
{
    std::printf("\n%-22s %14s %14s %8s\n", "document", "ours", "ps2write", "ratio");
    PageShapes page = makeShapes();
    // This channel keeps its bytes for the one job that becomes Ghostscript's input. The timed
    // jobs use channels of their own that only count.
    SinkChannel kept;
    kept.keep = true;
    // The decoding takes out the transport quoting, so that gs reads plain PostScript.
    const std::string paths = tbcpDecoded(pathsJob(kept, page));
    const double ours = oursSeconds(
        [&] {
            SinkChannel channel;
            pathsJob(channel, page);
        },
        3);
    const double gs = ps2writeSeconds(paths);
    // Both rates cover the same pages, so the ratio is just gs time over our time: 0.5 s against 2
    // s gives 200 and 50 pages a second and a ratio of 4.
    const double oursRate = pathPages / ours;
    if (gs > 0)
        std::printf("%-22s %10.1f p/s %10.1f p/s %8.2f\n", "paths (100 pages)", oursRate, pathPages / gs,
                    oursRate / (pathPages / gs));
    else
        std::printf("%-22s %10.1f p/s %14s\n", "paths (100 pages)", oursRate, "no gs");

    std::unique_ptr<ImagePage> image = makeImage();
    // Megabytes of 10^6 bytes, 33.66 for this image, counted on the source as BM_Image does.
    const double megabytes = static_cast<double>(image->bytes.size()) / 1e6;
    for (const Mode& mode : modes) {
        SinkChannel job;
        job.keep = true;
        // Each mode hands gs its own document, so gs also decodes the data form that is being
        // measured.
        const std::string text = tbcpDecoded(imageJob(job, mode, *image));
        const double t = oursSeconds(
            [&] {
                SinkChannel channel;
                imageJob(channel, mode, *image);
            },
            2);
        const double g = ps2writeSeconds(text);
        const std::string name = std::string("image.") + mode.name;
        if (g > 0)
            std::printf("%-22s %9.1f MB/s %9.1f MB/s %8.2f\n", name.c_str(), megabytes / t, megabytes / g,
                        g / t);
        else
            std::printf("%-22s %9.1f MB/s %14s\n", name.c_str(), megabytes / t, "no gs");
    }

    for (const bool resident : {true, false}) {
        std::unique_ptr<TextPage> text = makeText(resident);
        // Without the font file no line is printed, but the clean-up below still runs.
        if (text->usable) {
            SinkChannel job;
            job.keep = true;
            const std::string document = tbcpDecoded(textJob(job, *text, resident));
            const double t = oursSeconds(
                [&] {
                    SinkChannel channel;
                    textJob(channel, *text, resident);
                },
                3);
            const double g = ps2writeSeconds(document);
            const char* name = resident ? "text.resident (20 p)" : "text.type42 (20 p)";
            if (g > 0)
                std::printf("%-22s %10.1f p/s %10.1f p/s %8.2f\n", name, textPages / t, textPages / g, g / t);
            else
                std::printf("%-22s %10.1f p/s %14s\n", name, textPages / t, "no gs");
        }
        // The page goes first, then the pool, before the next pass installs a new one through
        // makeText.
        text.reset();
        GFontFilePool::destroy();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the benchmarks whatever filter was given on the command line, and does its own
    // timing instead of using their results.
    summary();
    benchnote::leftOut(benchnote::againstGhostscript);
    return 0;
}
