// Throughput of the row encoders on generated pages, each next to a memcpy
// of the same rows in the same run. Rows reach the encoder through a first
// stage that copies them out of the page, as a bitmap source does.
//
// Pages (see RasterPages.h):
//   text-letter  letter at 600 dpi, 1 bit: running text drawn from glyph shapes
//   text-a4      the same on A4
//   halftone     letter at 600 dpi, 1 bit: a photograph through an ordered dither
//   blank        letter at 600 dpi, 1 bit: all white
//   scaled2x     the letter text at 600 x 300 dpi, every row delivered twice
//   rgb300       letter at 300 dpi, 24 bits: a photograph with grain
//   rgb1000      1000 x 1000, 24 bits, every pixel one of 256 colours at random:
//                colour reduction through the hash, and by linear search
//
// After the usual table a summary gives MB/s, the ratio to memcpy, ms per
// page and the coded size, from the medians when repetitions are asked for.
// Under --benchmark_filter the memcpy runs of the pages shown are added.
// On a busy machine add --benchmark_enable_random_interleaving=true to the
// repetitions: coders and their memcpy then run mixed in time, so drift in
// the machine's speed reaches both alike.

#include "LeftOut.h"
#include "RasterPages.h"

#include "GAdaptiveStage.h"
#include "GColorReducer.h"
#include "GDeltaRowStage.h"
#include "GPackBitsStage.h"
#include "GRGBColor.h"
#include "GUncompressedStage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using rasterpages::Page;

Page colourListPage()
{
    Page p;
    p.name = "rgb1000";
    p.width = 1000;
    p.height = 1000;
    p.bpp = 24;
    p.rowBytes = 3000;
    p.bytes.assign(static_cast<std::size_t>(p.rowBytes) * 1000, 0);
    std::mt19937 rng(7);
    std::uint32_t colours[256];
    for (auto& c : colours)
        c = rng() & 0xFFFFFF;
    for (std::size_t i = 0; i + 2 < p.bytes.size(); i += 3) {
        std::uint32_t c = colours[rng() % 256];
        p.bytes[i] = static_cast<std::uint8_t>(c);
        p.bytes[i + 1] = static_cast<std::uint8_t>(c >> 8);
        p.bytes[i + 2] = static_cast<std::uint8_t>(c >> 16);
    }
    return p;
}

// First stage of the chain: copies the page's rows out, one per readRow,
// each with the page's repeat count.
class PageSource : public GRasterStage {
public:
    explicit PageSource(const Page& page) : page_(page) {}
    std::int32_t readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                         std::uint8_t& repeatCount, std::uint8_t& coveredRows) override
    {
        if (next_ >= page_.height) {
            byteCount = 0;
            return 0;
        }
        std::memcpy(row, page_.row(next_), page_.rowBytes);
        rowNumber = static_cast<std::int16_t>(next_++);
        byteCount = page_.rowBytes;
        repeatCount = page_.repeat;
        coveredRows = 1;
        return 0;
    }
    std::uint32_t maxRowBytes() const override { return page_.rowBytes; }
    GRect bounds() const override { return GRect(0, 0, page_.width, page_.height); }
    std::uint8_t bitsPerPixel() const override { return page_.bpp; }

private:
    const Page& page_;
    int next_ = 0;
};

using Factory = std::function<std::unique_ptr<GRasterStage>()>;

void setPageCounters(benchmark::State& state, const Page& page, std::uint64_t coded)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.bytes.size()));
    state.counters["coded_bytes"] = static_cast<double>(coded);
}

void codePage(benchmark::State& state, const Page& page, const Factory& factory)
{
    std::uint64_t coded = 0;
    for (auto _ : state) {
        PageSource source(page);
        std::unique_ptr<GRasterStage> coder = factory();
        coder->setSource(&source);
        if (!coder->begin()) {
            state.SkipWithError("begin failed");
            return;
        }
        std::vector<std::uint8_t> out(coder->maxRowBytes());
        coded = 0;
        for (int y = 0; y < page.height; ++y) {
            std::int16_t rowNumber;
            std::uint32_t count;
            std::uint8_t repeat = 1, covered = 1;
            coder->readRow(out.data(), rowNumber, count, repeat, covered);
            benchmark::DoNotOptimize(out.data());
            // What the consumer sends: the row once per repeat left.
            coded += static_cast<std::uint64_t>(count) * repeat;
        }
        benchmark::ClobberMemory();
    }
    setPageCounters(state, page, coded);
}

void copyPage(benchmark::State& state, const Page& page)
{
    std::vector<std::uint8_t> out(page.rowBytes);
    for (auto _ : state) {
        for (int y = 0; y < page.height; ++y) {
            std::memcpy(out.data(), page.row(y), page.rowBytes);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    setPageCounters(state, page, static_cast<std::uint64_t>(page.bytes.size()) * page.repeat);
}

void reduceHashed(benchmark::State& state, const Page& page)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(page.width));
    for (auto _ : state) {
        GColorReducer reducer;
        for (int y = 0; y < page.height; ++y) {
            reducer.reduceRow(page.row(y), static_cast<std::uint32_t>(page.width), out.data());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.bytes.size()));
}

// The list searched from the start with equalTo for every pixel.
void reduceLinear(benchmark::State& state, const Page& page)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(page.width));
    for (auto _ : state) {
        std::vector<std::unique_ptr<GRGBColor>> list;
        for (int y = 0; y < page.height; ++y) {
            const std::uint8_t* p = page.row(y);
            for (int x = 0; x < page.width; ++x, p += 3) {
                GRGBColor c(p[2], p[1], p[0], 255);
                std::size_t i = 0;
                while (i < list.size() && !list[i]->equalTo(&c))
                    ++i;
                if (i == list.size() && list.size() < 256)
                    list.push_back(std::make_unique<GRGBColor>(c));
                out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(i < list.size() ? i : 0);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.bytes.size()));
}

std::string pageOf(const std::string& benchmarkName)
{
    std::size_t slash = benchmarkName.find('/');
    return slash == std::string::npos ? std::string() : benchmarkName.substr(slash + 1);
}

// Keeps each run's rate so the summary can set it against memcpy. With
// repetitions only the medians are kept.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        bool medians = false;
        for (const Run& run : runs)
            medians |= run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (medians ? run.run_type != Run::RT_Aggregate || run.aggregate_name != "median"
                        : run.run_type != Run::RT_Iteration)
                continue;
            auto rate = run.counters.find("bytes_per_second");
            auto coded = run.counters.find("coded_bytes");
            if (rate == run.counters.end())
                continue;
            std::string name = run.run_name.function_name;
            results_[name] = {rate->second.value, coded != run.counters.end() ? coded->second.value : -1.0};
        }
    }

    /// Pages with a coder result but no memcpy result.
    std::set<std::string> pagesWithoutMemcpy() const
    {
        std::set<std::string> out;
        for (const auto& [name, result] : results_)
            if (!name.starts_with("memcpy/") && !results_.count("memcpy/" + pageOf(name)))
                out.insert(pageOf(name));
        return out;
    }

    /// One line per benchmark in `order` that ran (the order they were
    /// registered in, whatever order interleaving ran them in).
    void printSummary(const std::map<std::string, const Page*>& pages, const std::vector<std::string>& order) const
    {
        std::printf("\n%-28s %9s %9s %9s %12s %9s\n", "coder/page", "MB/s", "x memcpy", "ms/page", "coded KB",
                    "coded/in");
        for (const std::string& name : order) {
            auto found = results_.find(name);
            if (found == results_.end())
                continue;
            const Result& r = found->second;
            auto page = pages.find(pageOf(name));
            if (page == pages.end())
                continue;
            auto m = results_.find("memcpy/" + page->first);
            double ratio = m != results_.end() && m->second.rate > 0 ? r.rate / m->second.rate : 0.0;
            double bytes = static_cast<double>(page->second->bytes.size());
            std::printf("%-28s %9.0f %9.3f %9.2f ", name.c_str(), r.rate / 1e6, ratio, bytes / r.rate * 1e3);
            if (r.coded >= 0)
                std::printf("%12.1f %9.4f\n", r.coded / 1e3, r.coded / (bytes * page->second->repeat));
            else
                std::printf("%12s %9s\n", "-", "-");
        }
    }

private:
    struct Result {
        double rate;
        double coded; // bytes sent per page, -1 when not counted
    };
    std::map<std::string, Result> results_;
};

} // namespace

int main(int argc, char** argv)
{
    using Invert = GRasterEncoderStage::Invert;
    namespace rp = rasterpages;
    static std::vector<Page> pages;
    pages.push_back(rp::textPage("text-letter", rp::letter, 600));
    pages.push_back(rp::textPage("text-a4", rp::a4, 600));
    pages.push_back(rp::halftonePage("halftone", rp::letter, 600));
    pages.push_back(rp::blankPage("blank", rp::letter, 600));
    pages.push_back(rp::scaledTextPage("scaled2x", rp::letter, 600));
    pages.push_back(rp::photoPage("rgb300", rp::letter, 300));
    pages.push_back(colourListPage());

    const std::vector<std::pair<std::string, Factory>> coders = {
        {"PackBits", [] { return std::make_unique<GPackBitsStage>(1, Invert::No); }},
        {"PackBitsAlign4", [] { return std::make_unique<GPackBitsStage>(4, Invert::No); }},
        {"DeltaRow", [] { return std::make_unique<GDeltaRowStage>(1, Invert::No); }},
        {"Adaptive", [] { return std::make_unique<GAdaptiveStage>(1, Invert::No); }},
        {"Uncompressed", [] { return std::make_unique<GUncompressedStage>(1, Invert::No); }},
    };
    std::map<std::string, const Page*> byName;
    std::vector<std::string> order;
    for (const Page& page : pages) {
        byName[page.name] = &page;
        order.push_back("memcpy/" + page.name);
        benchmark::RegisterBenchmark(order.back().c_str(), copyPage, std::cref(page))
            ->Unit(benchmark::kMillisecond);
        if (page.name == "rgb1000") {
            order.insert(order.end(), {"ColourReduction/rgb1000", "ColourReductionLinear/rgb1000"});
            benchmark::RegisterBenchmark("ColourReduction/rgb1000", reduceHashed, std::cref(page))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("ColourReductionLinear/rgb1000", reduceLinear, std::cref(page))
                ->Unit(benchmark::kMillisecond);
            continue;
        }
        for (const auto& [name, factory] : coders) {
            order.push_back(name + "/" + page.name);
            benchmark::RegisterBenchmark(order.back().c_str(), codePage, std::cref(page), factory)
                ->Unit(benchmark::kMillisecond);
        }
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A filter may leave out the memcpy a ratio needs: time it now, in this run.
    std::set<std::string> missing = reporter.pagesWithoutMemcpy();
    if (!missing.empty()) {
        std::string spec = "^memcpy/(";
        for (const std::string& page : missing)
            spec += (spec.back() == '(' ? "" : "|") + page;
        benchmark::RunSpecifiedBenchmarks(&reporter, spec + ")$");
    }
    reporter.printSummary(byName, order);
    benchmark::Shutdown();
    benchnote::leftOut("the journal, page filters and back-end around the raster encoders, the output channel and process start-up");
    return 0;
}
