// A reverse-order job: every page spooled to a temporary page file with its
// font state, then replayed last to first into a printer that only counts.
// Each page holds 200 mixed commands: rectangles, polylines of 20 points and
// text runs in a TrueType font (DejaVu Sans when installed, else text
// without a font).
//
// The same job runs at 50 and at 500 pages. For each it reports commands
// per second, the process's peak resident memory while the job ran and the
// peak of the heap in use while the job ran, above what was in use before
// it. The pages' commands live on disk, so the peak memory should not grow
// with the page count: the goal is a peak resident memory at 500 pages
// within 10% of the one at 50. What still grows is the small object every
// listed page keeps in memory (its page composite and the state naming its
// font-state file); the heap peaks show it.
//
// Both sizes are measured alike: the font is read once for the process
// (read again per size, the second copy landed in a heap the first run had
// already spread, and the second size paid about 0.5 MB for the first),
// each size starts with the same short warm-up job, and the resident peak
// is reset before the measured job where the kernel allows it, so each
// figure is the whole process's peak while that job ran.

#include "LeftOut.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GFontFilePool.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GGraphicBundle.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheralComposite.h"
#include "GPolyLineGraphic.h"
#include "GRectangleGraphic.h"
#include "GReverseFilter.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GValueAttribute.h"
#include "SfntMemoryReader.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <sys/resource.h>

// ---- Heap in use -------------------------------------------------------------------

namespace {

std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

void* take(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const std::int64_t now = heapInUse += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

void give(void* p) noexcept
{
    if (!p)
        return;
    heapInUse -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

void* operator new(std::size_t size)
{
    return take(size);
}
void* operator new[](std::size_t size)
{
    return take(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return take(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return take(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    give(p);
}
void operator delete[](void* p) noexcept
{
    give(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    give(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    give(p);
}

// ---- The job -----------------------------------------------------------------------

namespace {

constexpr int commandsPerPage = 200;
const char* const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The printer: takes every command and counts it.
class CountingPrinter : public GPeripheral {
public:
    RWCollectable* newSpecies() const override { return new CountingPrinter; }
    RWCollectable* copy() const override { return new CountingPrinter(*this); }
    RWClassID isA() const override { return 0x7E70; }
    std::uint32_t effectFlags() const override { return 0; }
    GCommand* process(GCommand* command) override
    {
        ++played;
        return GPeripheral::process(command);
    }
    std::uint64_t played = 0;
};

struct Environment {
    Environment()
    {
        pool = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(pool);
        if (std::filesystem::exists(fontPath))
            pool->registerFont(1, renderer::readFontFile(fontPath));
    }
    ~Environment() { GFontFilePool::destroy(); }
    std::unique_ptr<drvtest::TestPlatformFactory> platform = std::make_unique<drvtest::TestPlatformFactory>();
    renderer::TrueTypeRegistration registration;
    renderer::StandInFontFilePool* pool = nullptr;
};

GGraphicBundle* bundle()
{
    return new GGraphicBundle();
}

// Plays one document of `pages` pages; the commands the printer took.
std::uint64_t runJob(int pages, drvtest::TestRenderSession& session, bool withFont)
{
    GPeripheralComposite chain;
    chain.append(new GReverseFilter());
    auto* printer = new CountingPrinter();
    chain.append(printer);
    auto play = [&chain](GCommand* c) {
        GCommandRef in(c);
        GCommandRef out(chain.process(in.get()));
    };

    auto* state = new GState(246);
    state->append(new GValueAttribute(1, SettingKey::reverseOrder));
    play(new GDocumentStart(u"bench", u"out", &session, state, 0u));

    GFontInfo info{};
    info.height = 40;
    info.ascent = 32;
    info.characterSet = 16;
    GFontRequest request{};
    request.requestValue1 = 16;
    std::unique_ptr<GTTFont> font(withFont ? new GTTFont(1, info, request, &session) : nullptr);
    static const char text[] = "Spooled text";
    GPoint points[20];
    for (int i = 0; i < 20; ++i)
        points[i] = GPoint(100 + i * 37, 200 + (i % 5) * 41);

    for (int p = 1; p <= pages; ++p) {
        play(new GPageStart(static_cast<std::uint32_t>(p)));
        for (int i = 0; i < commandsPerPage; ++i) {
            const auto y = static_cast<std::int16_t>(100 + (i % 50) * 60);
            switch (i % 3) {
            case 0:
                play(new GRectangleGraphic(GRect(100, y, 900, static_cast<std::int16_t>(y + 40)), bundle(),
                                           0u));
                break;
            case 1: {
                std::unique_ptr<GPolyLineGraphic::Points> list(GPolyLineGraphic::Points::borrow(points, 20));
                play(new GPolyLineGraphic(*list, bundle(), 0u));
                break;
            }
            default:
                play(new GTextStringGraphic(font ? new GTTFont(*font) : nullptr, 0, text, nullptr,
                                            sizeof text - 1, GPoint(120, y), nullptr, bundle()));
                break;
            }
        }
        play(new GPageEnd(static_cast<std::uint32_t>(p)));
    }
    play(new GDocumentEnd());
    font.reset();
    session.clearFontDatabase();
    return printer->played;
}

std::map<int, double> peaks;
std::map<int, double> residentPeaks;
Environment* environment = nullptr;
bool peakResets = false;

// The peak resident set of the process in KB: since the last reset when
// the kernel allows resetting it, else since the start.
double peakResidentKB()
{
    if (peakResets) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::strtod(line.c_str() + 6, nullptr);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss); // kilobytes on Linux
}

// Starts a new resident peak at the present resident set; false when the
// kernel refuses.
bool resetPeakResident()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

void reverseJob(benchmark::State& state)
{
    const bool withFont = std::filesystem::exists(fontPath);
    const int pages = static_cast<int>(state.range(0));
    {
        drvtest::TestRenderSession session;
        (void)runJob(5, session, withFont);
    }
    peakResets = resetPeakResident();
    std::uint64_t commands = 0;
    std::int64_t jobPeak = 0;
    for (auto _ : state) {
        drvtest::TestRenderSession session;
        const std::int64_t before = heapInUse.load();
        heapPeak.store(before);
        commands += runJob(pages, session, withFont);
        jobPeak = std::max(jobPeak, heapPeak.load() - before);
    }
    const double recorded = static_cast<double>(state.iterations()) * pages * (commandsPerPage + 2);
    state.counters["commands/s"] = benchmark::Counter(recorded, benchmark::Counter::kIsRate);
    state.counters["peak_heap_KB"] = static_cast<double>(jobPeak) / 1024.0;
    state.counters["played"] = static_cast<double>(commands) / static_cast<double>(state.iterations());
    state.counters["peak_rss_KB"] = peakResidentKB();
    residentPeaks[pages] = peakResidentKB();
    state.SetLabel(withFont ? "TrueType text" : "text without font");
    peaks[pages] = static_cast<double>(jobPeak);
}

BENCHMARK(reverseJob)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    environment = new Environment;
    benchmark::RunSpecifiedBenchmarks();
    delete environment;
    benchmark::Shutdown();
    if (residentPeaks.count(50) && residentPeaks.count(500) && residentPeaks[50] > 0) {
        std::printf(
            "peak resident memory: 50 pages %.0f KB, 500 pages %.0f KB, ratio %.3f (goal: at most 1.10)\n",
            residentPeaks[50], residentPeaks[500], residentPeaks[500] / residentPeaks[50]);
    }
    if (peaks.count(50) && peaks.count(500) && peaks[50] > 0) {
        std::printf("peak heap of the job: 50 pages %.0f KB, 500 pages %.0f KB (%.2f KB more per page)\n",
                    peaks[50] / 1024.0, peaks[500] / 1024.0, (peaks[500] - peaks[50]) / 1024.0 / 450.0);
    }
    benchnote::leftOut("the back-end (a printer that only counts), the job tool and its job-text reading, the output channel and process start-up; the platform here keeps its temporary files on the disk as the tests' does");
    return 0;
}
