// Throughput of the row encoders on whole synthetic pages, each next to a
// memcpy of the same rows in the same run. Rows reach the encoder through a
// first stage that copies them out of the page, as a bitmap source does.
//
// Pages:
//   text      A4 at 600 dpi, 1 bit: lines of type-like marks, white margins
//   halftone  A4 at 600 dpi, 1 bit: a dithered photograph (random bits)
//   blank     A4 at 600 dpi, 1 bit: all white
//   rgb300    A4 at 300 dpi, 24 bits: smooth shading with noise (PCL XL's path)
//   rgb1000   1000 x 1000, 24 bits, every pixel one of 256 colours at random:
//             colour reduction through the hash, and by linear search
//
// After the usual table a summary gives MB/s, the ratio to memcpy, ms per
// page and the coded size as a fraction of the input.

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
#include <string>
#include <vector>

namespace {

struct Page {
    std::string name;
    std::int16_t width;  // pixels
    std::int16_t height; // rows
    std::uint8_t bpp;
    std::uint32_t rowBytes;
    std::vector<std::uint8_t> bytes;
};

Page makePage(const std::string& name)
{
    Page p;
    p.name = name;
    bool colour = name == "rgb300" || name == "rgb1000";
    p.width = name == "rgb1000" ? 1000 : colour ? 2480 : 4960;
    p.height = name == "rgb1000" ? 1000 : colour ? 3508 : 7016;
    p.bpp = colour ? 24 : 1;
    p.rowBytes = (static_cast<std::uint32_t>(p.bpp) * static_cast<std::uint32_t>(p.width) + 7) / 8;
    p.bytes.assign(static_cast<std::size_t>(p.rowBytes) * static_cast<std::size_t>(p.height), 0);
    std::mt19937 rng(7);
    auto row = [&](int y) { return p.bytes.data() + static_cast<std::size_t>(y) * p.rowBytes; };

    if (name == "text") {
        // One-inch margins; 100-row lines of which 60 rows carry strokes.
        // Strokes continue from row to row with small changes, as glyphs do.
        const std::uint32_t left = 75, right = p.rowBytes - 75;
        for (int y = 600; y < p.height - 600; ++y) {
            int inLine = (y - 600) % 100;
            if (inLine >= 60)
                continue;
            std::uint8_t* r = row(y);
            if (inLine > 0) {
                std::memcpy(r, row(y - 1), p.rowBytes);
                for (int k = 0; k < 12; ++k)
                    r[left + rng() % (right - left)] = static_cast<std::uint8_t>(rng());
                continue;
            }
            for (std::uint32_t x = left; x < right;) {
                std::uint32_t word = 2 + rng() % 7;
                for (std::uint32_t k = 0; k < word && x < right; ++k, ++x)
                    r[x] = static_cast<std::uint8_t>(rng() & rng());
                x += 1 + rng() % 3;
            }
        }
    } else if (name == "halftone") {
        for (auto& b : p.bytes)
            b = static_cast<std::uint8_t>(rng());
    } else if (name == "rgb1000") {
        std::uint32_t colours[256];
        for (auto& c : colours)
            c = rng() & 0xFFFFFF;
        for (std::size_t i = 0; i + 2 < p.bytes.size(); i += 3) {
            std::uint32_t c = colours[rng() % 256];
            p.bytes[i] = static_cast<std::uint8_t>(c);
            p.bytes[i + 1] = static_cast<std::uint8_t>(c >> 8);
            p.bytes[i + 2] = static_cast<std::uint8_t>(c >> 16);
        }
    } else if (name == "rgb300") {
        for (int y = 0; y < p.height; ++y) {
            std::uint8_t* r = row(y);
            for (int x = 0; x < p.width; ++x)
                for (int c = 0; c < 3; ++c)
                    r[x * 3 + c] = static_cast<std::uint8_t>((x / 10 + y / 14 + c * 40) + (rng() % 4));
        }
    }
    return p;
}

// First stage of the chain: copies the page's rows out, one per readRow.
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
        std::memcpy(row, page_.bytes.data() + static_cast<std::size_t>(next_) * page_.rowBytes,
                    page_.rowBytes);
        rowNumber = static_cast<std::int16_t>(next_++);
        byteCount = page_.rowBytes;
        repeatCount = 1;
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
            coded += count;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.bytes.size()));
    state.counters["coded/input"] = static_cast<double>(coded) / static_cast<double>(page.bytes.size());
}

void copyPage(benchmark::State& state, const Page& page)
{
    std::vector<std::uint8_t> out(page.rowBytes);
    for (auto _ : state) {
        for (int y = 0; y < page.height; ++y) {
            std::memcpy(out.data(), page.bytes.data() + static_cast<std::size_t>(y) * page.rowBytes,
                        page.rowBytes);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.bytes.size()));
    state.counters["coded/input"] = 1.0;
}

void reduceHashed(benchmark::State& state, const Page& page)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(page.width));
    for (auto _ : state) {
        GColorReducer reducer;
        for (int y = 0; y < page.height; ++y) {
            reducer.reduceRow(page.bytes.data() + static_cast<std::size_t>(y) * page.rowBytes,
                              static_cast<std::uint32_t>(page.width), out.data());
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
            const std::uint8_t* p = page.bytes.data() + static_cast<std::size_t>(y) * page.rowBytes;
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

// Keeps each run's rate so the summary can set it against memcpy.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto rate = run.counters.find("bytes_per_second");
            auto ratio = run.counters.find("coded/input");
            if (rate != run.counters.end())
                results_.push_back({run.benchmark_name(), rate->second.value,
                                    ratio != run.counters.end() ? ratio->second.value : -1.0});
        }
    }

    void printSummary(const std::map<std::string, double>& pageBytes) const
    {
        std::printf("\n%-30s %10s %10s %10s %12s\n", "coder/page", "MB/s", "x memcpy", "ms/page",
                    "coded/input");
        for (const Result& r : results_) {
            std::string page = r.name.substr(r.name.find('/') + 1);
            double memcpyRate = 0;
            for (const Result& m : results_)
                if (m.name == "memcpy/" + page)
                    memcpyRate = m.rate;
            double bytes = pageBytes.at(page);
            std::printf("%-30s %10.0f %10.3f %10.2f ", r.name.c_str(), r.rate / 1e6,
                        memcpyRate > 0 ? r.rate / memcpyRate : 0.0, bytes / r.rate * 1e3);
            if (r.ratio >= 0)
                std::printf("%12.4f\n", r.ratio);
            else
                std::printf("%12s\n", "-");
        }
    }

private:
    struct Result {
        std::string name;
        double rate;
        double ratio;
    };
    std::vector<Result> results_;
};

} // namespace

int main(int argc, char** argv)
{
    using Invert = GRasterEncoderStage::Invert;
    static std::vector<Page> pages;
    for (const char* name : {"text", "halftone", "blank", "rgb300", "rgb1000"})
        pages.push_back(makePage(name));

    const std::vector<std::pair<std::string, Factory>> coders = {
        {"PackBits", [] { return std::make_unique<GPackBitsStage>(1, Invert::No); }},
        {"PackBitsAlign4", [] { return std::make_unique<GPackBitsStage>(4, Invert::No); }},
        {"DeltaRow", [] { return std::make_unique<GDeltaRowStage>(1, Invert::No); }},
        {"Adaptive", [] { return std::make_unique<GAdaptiveStage>(1, Invert::No); }},
        {"Uncompressed", [] { return std::make_unique<GUncompressedStage>(1, Invert::No); }},
    };
    std::map<std::string, double> pageBytes;
    for (const Page& page : pages) {
        pageBytes[page.name] = static_cast<double>(page.bytes.size());
        benchmark::RegisterBenchmark(("memcpy/" + page.name).c_str(), copyPage, std::cref(page))
            ->Unit(benchmark::kMillisecond);
        if (page.name == "rgb1000") {
            benchmark::RegisterBenchmark("ColourReduction/rgb1000", reduceHashed, std::cref(page))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("ColourReductionLinear/rgb1000", reduceLinear, std::cref(page))
                ->Unit(benchmark::kMillisecond);
            continue;
        }
        for (const auto& [name, factory] : coders)
            benchmark::RegisterBenchmark((name + "/" + page.name).c_str(), codePage, std::cref(page), factory)
                ->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(pageBytes);
    benchmark::Shutdown();
    return 0;
}
