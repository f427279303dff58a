// The PCL XL back-end on a job of 100 pages of vector paths and text,
// played into a channel that only counts bytes, in pages per second.
//
// Each page holds 400 polyline commands of 40 points after their start
// (small steps, so most go out as byte runs, every fifth with a long jump
// inside) and 100 polygons, played through the back-end as the chain plays
// them: NewPath, SetCursor, LineRelPath runs, (CloseSubPath,) PaintPath.
// Then 40 text lines of 80 characters in a printer-resident font and 40 in
// a downloaded TrueType font (DejaVu Sans when installed): the header goes
// once per job and each glyph once, the selection only on a change of font.
//
// When Ghostscript is on the PATH, the same run also converts an equivalent
// PostScript document (the same polylines, stroked and filled) to PCL XL with
// its pxlmono device at 600 dpi into /dev/null, timed as a subprocess, and
// prints how many times faster the back-end is (goal: at least 2).
//
// pclxl/text-faces: three TrueType faces line by line under the default
// printer memory, against the same lines in one face (see facesJob).

#include "LeftOut.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GFontFilePool.h"
#include "GRangeAttribute.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "SfntMemoryReader.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GOutputChannel.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPolyLineGraphic.h"
#include "GPolygonGraphic.h"
#include "GState.h"
#include "GZephrin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int pages = 100;
constexpr int openLines = 400;
constexpr int closedLines = 100;
constexpr int pointsPerLine = 40;
constexpr int textLines = 40;
constexpr int lineLength = 80;
const char* const dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
bool withText = false;

class CountingChannel : public GOutputChannel {
public:
    CountingChannel() : GOutputChannel(RWWString()) {}
    std::int32_t isOpen() override { return 1; }
    std::uint16_t write(const std::uint8_t*, std::uint32_t length, std::uint32_t& written) override
    {
        written = length;
        bytes += length;
        addToByteCount(length);
        return 0;
    }
    std::uint16_t status() override { return 0; }
    std::uint64_t bytes = 0;
};

struct Figure {
    GPoint start;
    std::vector<GPoint> points;
    bool closed = false;
};

// The figures of one page, the same on every page.
std::vector<Figure> pageFigures()
{
    std::vector<Figure> figures;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < openLines + closedLines; ++i) {
        Figure f;
        f.closed = i >= openLines;
        int x = 300 + next(4000), y = 300 + next(6000);
        f.start = GPoint(x, y);
        for (int k = 0; k < pointsPerLine; ++k) {
            const bool jump = i % 5 == 0 && k == pointsPerLine / 2;
            x += jump ? 300 : next(41) - 20;
            y += jump ? -250 : next(41) - 20;
            f.points.emplace_back(x, y);
        }
        figures.push_back(std::move(f));
    }
    return figures;
}

// The commands of one page, made once: polylines borrow their points.
std::vector<GCommandRef> pageCommands(std::vector<Figure>& figures, std::vector<std::vector<GPoint>>& lists)
{
    std::vector<GCommandRef> commands;
    lists.clear();
    lists.reserve(figures.size());
    for (Figure& f : figures) {
        std::vector<GPoint>& list = lists.emplace_back();
        list.push_back(f.start);
        list.insert(list.end(), f.points.begin(), f.points.end());
        const std::unique_ptr<GPointListGraphic::Points> points(
            GPointListGraphic::Points::borrow(list.data(), static_cast<std::uint32_t>(list.size())));
        if (f.closed)
            commands.emplace_back(new GPolygonGraphic(*points, nullptr, 0));
        else
            commands.emplace_back(new GPolyLineGraphic(*points, nullptr, 0));
    }
    return commands;
}

std::string lineText(int line)
{
    static const char words[] = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN JUGS! ";
    std::string text;
    for (int i = 0; i < lineLength; ++i)
        text += words[(i + line * 7) % (sizeof words - 1)];
    return text;
}

GFontInfo fontInfo(const char* face)
{
    GFontInfo info;
    info.faceName = face;
    info.height = 50;
    info.weight = 400;
    info.characterSet = 16;
    info.xScale = info.yScale = 1.0f;
    info.xResolution = info.yResolution = 600;
    info.firstChar = 0x20;
    info.lastChar = 0xFF;
    return info;
}

// The text lines of one page: half in the resident font, half downloaded.
// Without DejaVu Sans the page has no text.
std::vector<GCommandRef> textCommands()
{
    std::vector<GCommandRef> commands;
    if (!GFontFilePool::instance())
        return commands;
    GFontRequest request;
    request.requestedWeight = 400;
    const GTTFont resident(1, fontInfo("Sans"), request, nullptr);
    const GTTFont download(1, fontInfo("DejaVu Sans"), request, nullptr);
    for (int line = 0; line < 2 * textLines; ++line) {
        const std::string text = lineText(line);
        const GPoint at(300, static_cast<std::int16_t>(300 + 75 * line));
        if (line % 2 == 0) {
            const std::vector<std::int16_t> advances(text.size(), 28);
            auto* graphic = new GTextStringGraphic(new GTTFont(resident), 12, text.data(), advances.data(),
                                                   static_cast<std::uint16_t>(text.size()), at, nullptr, nullptr);
            graphic->ownData();
            commands.emplace_back(graphic);
        } else {
            auto* codes = new std::uint16_t[text.size()];
            std::vector<GPoint> positions;
            for (std::size_t i = 0; i < text.size(); ++i) {
                codes[i] = static_cast<unsigned char>(text[i]);
                positions.emplace_back(static_cast<std::int16_t>(at.x() + 28 * static_cast<int>(i)), at.y());
            }
            commands.emplace_back(new GTextStringGraphic(new GTTFont(download), codes, 1, 16, positions.data(),
                                                         static_cast<std::uint16_t>(text.size()), nullptr));
        }
    }
    return commands;
}

// A resident "Sans" and 20 MB of printer memory.
GConfiguration* textConfiguration()
{
    auto* configuration = new GConfiguration(SettingKey::configuration);
    configuration->append(new GRangeAttribute(0, 32767, 1, 2000, SettingKey::printerMemory));
    auto* list = new GDeviceFontList(SettingKey::deviceFontList);
    GSymbolSetVector sets;
    sets.append(12);
    sets.append(16);
    list->add(GDeviceFontDescription("Sans", "Sans-Resident", 12, sets, 400, 0, 0x20, 0, 1, 0, 0, 0));
    configuration->append(list);
    return configuration;
}

std::uint64_t playJob(GZephrin& z, const std::vector<GCommandRef>& commands)
{
    CountingChannel channel;
    (void)channel.startJob(u"bench", 0);
    auto* start = new GDocumentStart(u"bench", u"", nullptr, new GState(246), 0);
    start->setOutputChannel(&channel);
    GCommandRef startRef(start);
    z.visitDocumentStart(start);
    for (int p = 0; p < pages; ++p) {
        GCommandRef page(new GPageStart(new GState(256), 0));
        z.visitPageStart(static_cast<GPageStart*>(page.get()));
        for (const GCommandRef& command : commands)
            const GCommandRef result(z.process(command.get()));
        GCommandRef end(new GPageEnd());
        z.visitPageEnd(static_cast<GPageEnd*>(end.get()));
    }
    GCommandRef end(new GDocumentEnd());
    z.visitDocumentEnd(static_cast<GDocumentEnd*>(end.get()));
    (void)start->takeOutputChannel();
    return channel.bytes;
}

double backEndSeconds = 0.0;
std::uint64_t backEndBytes = 0;

void pathsJob(benchmark::State& state)
{
    std::vector<Figure> figures = pageFigures();
    std::vector<std::vector<GPoint>> lists;
    std::vector<GCommandRef> commands = pageCommands(figures, lists);
    for (GCommandRef& text : textCommands())
        commands.push_back(std::move(text));
    GZephrin z("PCLXL", nullptr, textConfiguration(), 101, 64, 6, 2);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        backEndBytes = playJob(z, commands);
        backEndSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(backEndBytes);
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = static_cast<double>(backEndBytes) / pages;
}

// Text pages of 80 lines, each line in a TrueType font of its own object,
// with the printer's default memory (1 MB) and download overhead (1,024 KB
// a font): a font's estimate is more than the printer has. "faces in turn"
// cycles three faces line by line; "one face" sets the same lines in one,
// the reference (nothing there is ever unloaded). Unloading a font the page
// still draws with used to resend a font and its glyphs on every line (5x
// the reference); now the two run alike.
const char* const dejaVuFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
constexpr int faceLines = 80;
double oneFaceSeconds = 0.0;

std::vector<GCommandRef> faceCommands(bool inTurn)
{
    std::vector<GCommandRef> commands;
    GFontRequest request;
    request.requestedWeight = 400;
    const char* const names[] = {"Sans", "Serif", "Mono"};
    for (int line = 0; line < faceLines; ++line) {
        const int face = inTurn ? line % 3 : 0;
        GFontInfo info = fontInfo(names[face]);
        info.height = static_cast<std::int16_t>(50 + 8 * ((line / 3) % 4));
        const std::string text = lineText(line).substr(0, 60);
        auto* codes = new std::uint16_t[text.size()];
        std::vector<GPoint> positions;
        const GPoint at(300, static_cast<std::int16_t>(300 + 75 * line));
        for (std::size_t i = 0; i < text.size(); ++i) {
            codes[i] = static_cast<unsigned char>(text[i]);
            positions.emplace_back(static_cast<std::int16_t>(at.x() + 28 * static_cast<int>(i)), at.y());
        }
        commands.emplace_back(new GTextStringGraphic(new GTTFont(10 + face, info, request, nullptr), codes, 1, 16,
                                                     positions.data(), static_cast<std::uint16_t>(text.size()),
                                                     nullptr));
    }
    return commands;
}

void facesJob(benchmark::State& state)
{
    const bool inTurn = state.range(0) == 1;
    const std::vector<GCommandRef> commands = faceCommands(inTurn);
    std::uint64_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        GZephrin z("PCLXL", nullptr, new GConfiguration(SettingKey::configuration), 101, 64, 6, 2);
        const auto t0 = std::chrono::steady_clock::now();
        bytes = playJob(z, commands);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(bytes);
    }
    seconds /= static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (!inTurn)
        oneFaceSeconds = seconds;
    state.SetLabel(inTurn ? "faces in turn" : "one face (reference)");
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
    if (inTurn && oneFaceSeconds > 0)
        state.counters["x reference"] = seconds / oneFaceSeconds;
}

void appendNumber(std::string& out, int value)
{
    out += std::to_string(value);
}

std::string postScriptDocument(const std::vector<Figure>& figures)
{
    std::string ps = "%!PS-Adobe-3.0\n%%Pages: ";
    appendNumber(ps, pages);
    ps += "\n%%EndComments\n/m {moveto} bind def /l {lineto} bind def\n";
    // Device pixels at 600 dpi, y down as the back-end draws.
    std::string page = "72 600 div dup scale 0 6600 translate 1 -1 scale 0 setgray\n";
    for (const Figure& f : figures) {
        appendNumber(page, f.start.x());
        page += ' ';
        appendNumber(page, f.start.y());
        page += " m\n";
        for (const GPoint& p : f.points) {
            appendNumber(page, p.x());
            page += ' ';
            appendNumber(page, p.y());
            page += " l\n";
        }
        page += f.closed ? "closepath fill\n" : "stroke\n";
    }
    if (withText) {
        // Both halves in one font here: the interpreter has no resident match.
        page += "/Helvetica findfont [50 0 0 -50 0 0] makefont setfont\n";
        for (int line = 0; line < 2 * textLines; ++line) {
            page += "300 ";
            appendNumber(page, 300 + 75 * line);
            page += " m (" + lineText(line) + ") show\n";
        }
    }
    for (int p = 1; p <= pages; ++p) {
        ps += "%%Page: ";
        appendNumber(ps, p);
        ps += ' ';
        appendNumber(ps, p);
        ps += "\ngsave\n";
        ps += page;
        ps += "grestore showpage\n";
    }
    ps += "%%EOF\n";
    return ps;
}

// Seconds Ghostscript's pxlmono device takes for the document; negative when
// Ghostscript is missing or fails.
double ghostscriptSeconds(const std::vector<Figure>& figures)
{
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        return -1.0;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bench-pclxl-" + std::to_string(::getpid()) + ".ps");
    {
        std::ofstream out(file, std::ios::binary);
        out << postScriptDocument(figures);
    }
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlmono -r600 -sOutputFile=/dev/null \"" + file.string() +
        "\" > /dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return status == 0 ? seconds : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::ifstream(dejaVuPath).good()) {
        auto* pool = new renderer::StandInFontFilePool;
        pool->registerFont(1, renderer::readFontFile(dejaVuPath));
        GFontFilePool::setInstance(pool);
        withText = true;
    } else {
        std::printf("DejaVu Sans not installed: paths only\n");
    }
    benchmark::RegisterBenchmark("pclxl/paths/100pages", pathsJob)->Unit(benchmark::kMillisecond);
    bool faces = withText;
    for (int f = 0; f < 3 && faces; ++f) {
        if (!std::ifstream(dejaVuFaces[f]).good()) {
            faces = false;
            break;
        }
        static_cast<renderer::StandInFontFilePool*>(GFontFilePool::instance())
            ->registerFont(static_cast<std::uint32_t>(10 + f), renderer::readFontFile(dejaVuFaces[f]));
    }
    if (faces)
        benchmark::RegisterBenchmark("pclxl/text-faces/100pages", facesJob)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GFontFilePool::destroy();

    std::printf("\nPCL XL back-end: %d pages in %.1f ms, %.0f pages/s, %.0f bytes/page\n", pages,
                backEndSeconds * 1000.0, backEndSeconds > 0 ? pages / backEndSeconds : 0.0,
                static_cast<double>(backEndBytes) / pages);
    const double gs = ghostscriptSeconds(pageFigures());
    if (gs < 0) {
        std::printf("Ghostscript (pxlmono): not available, no ratio\n");
        benchnote::leftOut("the job tool, driver server, page filters and job-text reading, and process start-up");
        return 0;
    }
    std::printf("Ghostscript (pxlmono): %d pages in %.1f ms\n", pages, gs * 1000.0);
    std::printf("ratio (Ghostscript time / back-end time): %.1fx (goal: at least 2x)\n",
                backEndSeconds > 0 ? gs / backEndSeconds : 0.0);
    benchnote::leftOut(benchnote::againstGhostscript);
    return 0;
}
