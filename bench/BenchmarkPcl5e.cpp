// Pages of vector drawing through the PCL 5e back-end: 100 Letter pages at
// 600 dpi, each with 50 stroked polylines of 200 points and 20 filled and
// edged polygons of 12 points, into a channel that only counts bytes.
//
// After the usual table a summary gives pages per second and ns per
// polyline point. When Ghostscript (gs) is on the PATH, the same drawing
// as a PostScript document is rendered once by its ljet4 device at 600 dpi
// as a subprocess, and the summary sets its time against ours: the goal is
// to be at least twice as fast.
//
// Text: the same 100 pages with 50 lines of 100 characters each, once in a
// printer-resident font and once in a TrueType soft font (DejaVu Sans, when
// installed), with microseconds and output bytes per character; Ghostscript
// prints the same lines in a PostScript font for the ratio.

#include "LeftOut.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GFontFilePool.h"
#include "GFontImp.h"
#include "GMedia.h"
#include "GOutputChannel.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPcl5e.h"
#include "GPen.h"
#include "GPolyLineGraphic.h"
#include "GPolygonGraphic.h"
#include "GRGBColor.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "SfntMemoryReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The PCL jobs and the PostScript writers loop over the same counts, so a changed count keeps the
// Ghostscript ratio fair. main builds one Drawing and the fonts, and the registered benchmarks
// borrow them by pointer for whole jobs through printJob and printTextJob. After the benchmark
// run, main times the jobs again by wall clock and sets them against ghostscriptSeconds. The font
// pool must be in place before the TrueType font is made and must outlast it.
constexpr int pages = 100;
constexpr int polylinesPerPage = 50;
constexpr int pointsPerPolyline = 200;
constexpr int polygonsPerPage = 20;
constexpr int pointsPerPolygon = 12;
// Divisor for ns/point: 100 * 50 * 200 = 1,000,000. Polygon corners are not counted, though the
// time to draw them is part of the job. The cast comes first so that the whole product is worked
// out in 64 bits.
constexpr std::int64_t polylinePoints =
    static_cast<std::int64_t>(pages) * polylinesPerPage * pointsPerPolyline;

class CountingChannel : public GOutputChannel {
public:
    CountingChannel() : GOutputChannel(u"count") {}
    std::uint16_t write(const std::uint8_t*, std::uint32_t length, std::uint32_t& written) override
    {
        // Reporting the full length as taken leaves the caller no remainder to send again, so the
        // timing holds no output cost beyond this call.
        written = length;
        addToByteCount(length);
        total += length;
        return 0;
    }
    std::uint64_t total = 0;
    std::int32_t isOpen() override { return 1; }
};

// printJob lends these points to the graphics by address, so a Drawing must stay alive and
// unchanged while a job runs.
struct Drawing {
    std::vector<std::vector<GPoint>> polylines; // per page, each polyline's points
    std::vector<std::vector<GPoint>> polygons;
};

// One page's drawing; every page draws the same, as a report would.
Drawing makeDrawing()
{
    Drawing d;
    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // drawing in every run, so timings can be compared.
    std::mt19937 rng(17);
    for (int i = 0; i < polylinesPerPage; ++i) {
        std::vector<GPoint> line;
        int x = 300 + static_cast<int>(rng() % 4000), y = 300 + static_cast<int>(rng() % 5500);
        for (int k = 0; k < pointsPerPolyline; ++k) {
            // Each step is -20 to 20 dots on each axis. The clamp keeps the walk inside the 4800
            // by 6300 area that pageState declares: from x = 4795 a step of 18 gives 4813, which
            // becomes 4799.
            x = std::clamp(x + static_cast<int>(rng() % 41) - 20, 0, 4799);
            y = std::clamp(y + static_cast<int>(rng() % 41) - 20, 0, 6299);
            line.emplace_back(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        }
        d.polylines.push_back(std::move(line));
    }
    for (int i = 0; i < polygonsPerPage; ++i) {
        std::vector<GPoint> polygon;
        // The centre needs no clamp later: x is 500 to 4299 and the radius stays below 300, so
        // corners fall between 201 and 4598; y likewise ends below 6100.
        const int cx = 500 + static_cast<int>(rng() % 3800), cy = 500 + static_cast<int>(rng() % 5300);
        for (int k = 0; k < pointsPerPolygon; ++k) {
            // Corners sit 30 degrees apart, each with its own radius of 100 to 299. As the angle
            // only grows, the outline is jagged but does not cross itself.
            const double a = k * 6.283185307179586 / pointsPerPolygon;
            const double r = 100 + rng() % 200;
            polygon.emplace_back(static_cast<std::int16_t>(cx + r * std::cos(a)),
                                 static_cast<std::int16_t>(cy + r * std::sin(a)));
        }
        // The first corner is repeated, so a polygon holds 13 points and its outline ends where it
        // began.
        polygon.push_back(polygon.front());
        d.polygons.push_back(std::move(polygon));
    }
    return d;
}

// Each call builds a new configuration for one GPcl5e, so jobs do not share one.
GConfiguration* configuration()
{
    auto* config = new GConfiguration(SettingKey::configuration);
    auto* table = new MAssociationList(SettingKey::pageSizeTable);
    // Entry 1 holds the PCL page size command for Letter, the medium pageState names; #1B is the
    // escape byte written out in text.
    table->replace(
        new MPersistentAssociation(new GValueAttribute(1, 0), new GSelectionString("#1B&l2A", 1, 0), 0));
    config->append(table);
    // One scalable printer font for the resident text.
    GSymbolSetVector sets;
    sets.append(16);
    auto* fonts = new GDeviceFontList(1);
    // The face name and the symbol set 16 appear again in textFontInfo("Courier"); keep the two in
    // step, since the resident text job is meant to print in this font.
    fonts->add(GDeviceFontDescription("Courier", "#1B(s0p#PITCHh#HEIGHTv0s0b4099T", 16, sets, 400, 0, 0, 1, 1,
                                      0, 0, 0));
    auto* lists = new GDeviceFontListComposite;
    lists->add(fonts);
    config->append(lists);
    return config;
}

GState* pageState()
{
    // Sizes are in dots at 600 dpi: 8.5 by 11 inches is 5100 by 6600, and a margin of 150 on each
    // side leaves 4800 by 6300.
    auto* state = new GState(SettingKey::pageState);
    state->append(new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(150, 150), 0, 1, 600,
                             600, 259, 0, nullptr, nullptr));
    return state;
}

// The result is 0 when the back-end hands back the very command it was given and 1 when it returns
// another. The jobs here ignore it.
std::uint16_t play(GPcl5e& lang, GCommand* command)
{
    GCommandRef in(command);
    GCommandRef out(lang.process(in.get()));
    return out.get() == in.get() ? 0 : 1;
}

// The whole job; returns the bytes written.
std::uint32_t printJob(const Drawing& d)
{
    // A new back-end for each job means nothing carries over from the job before; its construction
    // is therefore part of the measured time.
    GPcl5e lang("PCL5E", nullptr, configuration(), 101, 64, 6, 2);
    CountingChannel channel;
    (void)channel.startJob(u"bench", 0);
    auto* start = new GDocumentStart(u"bench", u"", nullptr, new GState(SettingKey::documentState), 0);
    // The channel is a local of this function, so the start command must give it back through
    // takeOutputChannel after the document end, before either of them goes away.
    start->setOutputChannel(&channel);
    // This reference keeps the start command alive once play has dropped its own, because the
    // command is used again at the end of the job.
    GCommandRef startRef(start);
    play(lang, start);
    GPen pen(4, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
    GBrush brush(new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
    for (int p = 0; p < pages; ++p) {
        play(lang, new GPageStart(pageState(), 0));
        // The pen is set after every page start and serves both the polylines and the polygon
        // edges; the brush follows only when the polygons need a fill.
        lang.visitPen(&pen);
        for (const auto& line : d.polylines) {
            // The list refers to the drawing's own points. The const_cast only satisfies borrow's
            // signature: every page and iteration reads the same points, so nothing may write
            // through it. The list is declared before the graphic and so outlives it.
            std::unique_ptr<GPointListGraphic::Points> list(GPointListGraphic::Points::borrow(
                const_cast<GPoint*>(line.data()), static_cast<std::uint32_t>(line.size())));
            GPolyLineGraphic graphic(*list, nullptr, 0);
            lang.visitPolyLineGraphic(&graphic);
        }
        lang.visitBrush(&brush);
        for (const auto& polygon : d.polygons) {
            std::unique_ptr<GPointListGraphic::Points> list(GPointListGraphic::Points::borrow(
                const_cast<GPoint*>(polygon.data()), static_cast<std::uint32_t>(polygon.size())));
            GPolygonGraphic graphic(*list, nullptr, 0);
            lang.visitPolygonGraphic(&graphic);
        }
        play(lang, new GPageEnd());
    }
    play(lang, new GDocumentEnd());
    (void)start->takeOutputChannel();
    // The total is read after the document end so that the closing output is counted; the result
    // holds totals below 4 GiB.
    const auto bytes = static_cast<std::uint32_t>(channel.total);
    (void)channel.endJob();
    return bytes;
}

constexpr int linesPerPage = 50;
constexpr int charactersPerLine = 100;
constexpr std::int64_t textCharacters = static_cast<std::int64_t>(pages) * linesPerPage * charactersPerLine;
// main registers the font file under this handle and builds the GTTFont with the same one; the two
// must agree.
constexpr std::uint32_t dejaVuHandle = 77;

GFontInfo textFontInfo(const char* face)
{
    GFontInfo i;
    i.faceName = face;
    // 50 dots at 600 dpi are 50 * 72 / 600 = 6 points, the size writeTextPostScript selects.
    i.height = 50;
    i.ascent = 40;
    i.weight = 400;
    i.xResolution = i.yResolution = 600;
    i.xScale = i.yScale = 1.0f;
    i.averageCharWidth = 25;
    i.maxCharWidth = 50;
    i.firstChar = 32;
    i.lastChar = 255;
    i.characterSet = 16;
    return i;
}

// The text job in `font`; returns the bytes written.
std::uint32_t printTextJob(const GFont& font)
{
    GPcl5e lang("PCL5E", nullptr, configuration(), 101, 64, 6, 2);
    CountingChannel channel;
    (void)channel.startJob(u"bench", 0);
    auto* settings = new GState(SettingKey::documentState);
    settings->append(new GValueAttribute(1, 932));
    auto* start = new GDocumentStart(u"bench", u"", nullptr, settings, 0);
    start->setOutputChannel(&channel);
    GCommandRef startRef(start);
    play(lang, start);
    std::vector<std::uint16_t> codes(charactersPerLine);
    // 30 dots are 3.6 points, the advance of Courier at 6 points. A line takes 3000 dots from x =
    // 150 and so fits the 4800 dot width.
    const std::vector<std::int16_t> advances(charactersPerLine, 30);
    for (int p = 0; p < pages; ++p) {
        play(lang, new GPageStart(pageState(), 0));
        for (int line = 0; line < linesPerPage; ++line) {
            for (int k = 0; k < charactersPerLine; ++k)
                codes[k] = static_cast<std::uint16_t>(33 + (line * 7 + k * 13) % 94);
            // Each line gets its own copy of the font, so the copying is part of the measured
            // time. The last line starts at y = 200 + 120 * 49 = 6080, still on the page.
            GTextStringGraphic text(
                static_cast<GFont*>(font.copy()), 16, codes.data(), advances.data(), charactersPerLine,
                GPoint(150, static_cast<std::int16_t>(200 + 120 * line)), nullptr, nullptr);
            lang.visitTextStringGraphic(&text);
        }
        play(lang, new GPageEnd());
    }
    play(lang, new GDocumentEnd());
    (void)start->takeOutputChannel();
    const auto bytes = static_cast<std::uint32_t>(channel.total);
    (void)channel.endJob();
    return bytes;
}

void BM_Pcl5eText(benchmark::State& state, const GFont* font)
{
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = printTextJob(*font);
        benchmark::DoNotOptimize(bytes);
    }
    // The rate divides by the elapsed seconds and the inversion turns it over. One job in 0.05 s
    // gives 0.5 million characters / 0.05 = 10, inverted 0.1 us per character.
    state.counters["us/char"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * textCharacters / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Every iteration prints the same job, so the bytes of the last one stand for all.
    state.counters["bytes/char"] = static_cast<double>(bytes) / textCharacters;
}

void BM_Pcl5ePaths(benchmark::State& state, const Drawing* d)
{
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = printJob(*d);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pages, benchmark::Counter::kIsRate);
    // Here the value is in seconds, without the 1e6 factor of us/char: one job in 20 ms gives 5e7
    // points per second, inverted 2e-8, which the console shows with an n prefix.
    state.counters["ns/point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * polylinePoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["output"] = static_cast<double>(bytes);
}

// The same drawing in PostScript, device dots mapped onto Letter points.
void writePostScript(const std::string& path, const Drawing& d)
{
    std::ofstream out(path);
    out << "%!PS-Adobe-3.0\n%%Pages: " << pages << "\n%%EndComments\n";
    for (int p = 0; p < pages; ++p) {
        out << "%%Page: " << p + 1 << ' ' << p + 1 << "\n";
        // PostScript has 72 units to the inch, so 0.12 = 72 / 600 turns dots into points; the
        // minus sign makes y grow downwards from the top edge at 792. The line width of 4 matches
        // the pen in printJob.
        out << "gsave 0 792 translate 0.12 -0.12 scale 12.5 12.5 translate 4 setlinewidth 0 setgray\n";
        for (const auto& line : d.polylines) {
            out << "newpath " << line[0].x() << ' ' << line[0].y() << " moveto\n";
            for (std::size_t k = 1; k < line.size(); ++k)
                out << line[k].x() << ' ' << line[k].y() << " lineto\n";
            out << "stroke\n";
        }
        for (const auto& polygon : d.polygons) {
            out << "newpath " << polygon[0].x() << ' ' << polygon[0].y() << " moveto\n";
            for (std::size_t k = 1; k < polygon.size(); ++k)
                out << polygon[k].x() << ' ' << polygon[k].y() << " lineto\n";
            // fill uses up the current path, so gsave and grestore keep a copy of it for the
            // stroke that draws the edge.
            out << "closepath gsave fill grestore stroke\n";
        }
        out << "grestore showpage\n";
    }
    out << "%%EOF\n";
}

// The text pages in PostScript: the same lines in a PostScript font.
void writeTextPostScript(const std::string& path)
{
    std::ofstream out(path);
    out << "%!PS-Adobe-3.0\n%%Pages: " << pages << "\n%%EndComments\n";
    for (int p = 0; p < pages; ++p) {
        out << "%%Page: " << p + 1 << ' ' << p + 1 << "\n/Courier findfont 6 scalefont setfont\n";
        for (int line = 0; line < linesPerPage; ++line) {
            // Baselines go from 768 down to 792 - 24 - 49 * 14 = 82 points, so all 50 lines stay
            // on the page.
            out << "18 " << 792 - 24 - line * 14 << " moveto (";
            for (int k = 0; k < charactersPerLine; ++k) {
                const char c = static_cast<char>(33 + (line * 7 + k * 13) % 94);
                if (c == '(' || c == ')' || c == '\\')
                    out << '\\';
                out << c;
            }
            out << ") show\n";
        }
        out << "showpage\n";
    }
    out << "%%EOF\n";
}

// Seconds Ghostscript's ljet4 device takes for the document `write` makes;
// negative when it cannot run.
template <typename Writer> double ghostscriptSeconds(const Writer& write)
{
    // Asking for the version first avoids writing a large document that nothing would read.
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        return -1;
    // The process id keeps benchmark runs that overlap from using the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qv-bench-pcl5e-" + std::to_string(::getpid()) + ".ps");
    // The writers close their stream on return, so the document is complete before gs opens it,
    // and writing it is not timed.
    write(path.string());
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ljet4 -r600 -sOutputFile=/dev/null '" + path.string() +
        "' > /dev/null 2>&1";
    // The measured span covers the start of the shell and of gs as well as the rendering.
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    // The file goes whether or not gs succeeded; a failed run then yields -1, which the callers'
    // gs > 0 tests turn into "no gs".
    std::filesystem::remove(path);
    return status == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmarks keep pointers to this drawing and to the fonts below, so all of them must
    // live until the last job has run.
    const Drawing drawing = makeDrawing();
    benchmark::RegisterBenchmark("pcl5e.paths.100pages", BM_Pcl5ePaths, &drawing)
        ->Unit(benchmark::kMillisecond);
    GFont resident(new GFontImp(0, textFontInfo("Courier"), GFontRequest{}), nullptr);
    benchmark::RegisterBenchmark("pcl5e.text.resident", BM_Pcl5eText, &resident)
        ->Unit(benchmark::kMillisecond);
    auto* pool = new renderer::StandInFontFilePool;
    GFontFilePool::setInstance(pool);
    std::unique_ptr<GTTFont> dejaVu;
    // Without the font file dejaVu stays null, and both the TrueType benchmark and its summary row
    // are left out.
    if (const renderer::FontBytes file =
            renderer::readFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        pool->registerFont(dejaVuHandle, file);
        dejaVu =
            std::make_unique<GTTFont>(dejaVuHandle, textFontInfo("DejaVu Sans"), GFontRequest{}, nullptr);
        benchmark::RegisterBenchmark("pcl5e.text.truetype", BM_Pcl5eText, dejaVu.get())
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();

    // Best of three whole jobs, measured here so the ratio uses one clock.
    double ours = 1e30;
    // The minimum is taken because interruptions can only lengthen a run; the first run always
    // replaces the 1e30.
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(printJob(drawing));
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("\n%-28s %10s %10s %10s\n", "job", "pages/s", "ns/point", "x gs");
    const double gs = ghostscriptSeconds([&](const std::string& path) { writePostScript(path, drawing); });
    // With ours = 0.02 s and gs = 0.5 s the row shows 5000 pages/s, 20 ns/point and 25.00000. The
    // temporary string behind c_str lives until printf returns.
    std::printf("%-28s %10.1f %10.1f %10s\n", "pcl5e.paths.100pages", pages / ours,
                ours * 1e9 / polylinePoints,
                gs > 0 ? std::to_string(gs / ours).substr(0, 8).c_str() : "no gs");
    if (gs > 0)
        std::printf("%-28s %10.1f %10s %10s  (goal: ours at least 2x faster)\n", "gs ljet4 600 dpi",
                    pages / gs, "", "1");

    // The text jobs against the same lines rendered by Ghostscript.
    const double gsText = ghostscriptSeconds(writeTextPostScript);
    std::printf("\n%-28s %10s %10s %10s\n", "job", "us/char", "bytes/char", "x gs");
    for (const GFont* font :
         {static_cast<const GFont*>(&resident), static_cast<const GFont*>(dejaVu.get())}) {
        if (!font)
            continue;
        double best = 1e30;
        std::uint32_t bytes = 0;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            bytes = printTextJob(*font);
            best =
                std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%-28s %10.3f %10.2f %10s\n",
                    font == &resident ? "pcl5e.text.resident" : "pcl5e.text.truetype",
                    best * 1e6 / textCharacters, static_cast<double>(bytes) / textCharacters,
                    gsText > 0 ? std::to_string(gsText / best).substr(0, 8).c_str() : "no gs");
    }
    if (gsText > 0)
        std::printf("%-28s %10.3f %10s %10s  (goal: ours at least 2x faster)\n", "gs ljet4 600 dpi text",
                    gsText * 1e6 / textCharacters, "", "1");
    benchnote::leftOut((std::string(benchnote::againstGhostscript) +
                        "; and ljet4 renders a 600 dpi raster, a different kind of work from vector PCL 5e")
                           .c_str());
    // The TrueType font is released first because it was built on a handle of the pool that is
    // destroyed next.
    dejaVu.reset();
    GFontFilePool::destroy();
    benchmark::Shutdown();
    return 0;
}
