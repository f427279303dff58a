// Recording shapes: a million polylines built over borrowed 10-point arrays
// and then made to own their points, next to a plain copy of the same
// points in the same run.
//
// Cases (each one pass over a million arrays):
//   copy.points          new[] of 10 points, copy, delete[]: the reference
//   polyline.borrowed    a polyline on the stack borrowing the array
//   polyline.owndata     the same, then ownData
//   polyline.heap        a polyline made with new, ownData, deleted: what a
//                        recorder that keeps its commands pays
//
// After the usual table a summary gives ns per command and the ratio to
// copy.points (the goal for polyline.owndata is at most 2).

#include "LeftOut.h"
#include "GArrayBuffer.h"
#include "GPoint.h"
#include "GPolyLineGraphic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t commandsPerPass = 1'000'000;
constexpr std::size_t arrayCount = 4096; // distinct arrays, cycled through
constexpr std::uint32_t pointsPerArray = 10;

using Points = GPointListGraphic::Points;

struct Recorder {
    std::vector<GPoint> points;
    std::vector<std::unique_ptr<Points>> lists;
};

const Recorder& recorder()
{
    static const Recorder r = [] {
        Recorder made;
        std::mt19937 rng(5);
        made.points.resize(arrayCount * pointsPerArray);
        for (GPoint& p : made.points)
            p = GPoint(static_cast<int>(rng() % 5000), static_cast<int>(rng() % 7000));
        for (std::size_t i = 0; i < arrayCount; ++i)
            made.lists.emplace_back(Points::borrow(made.points.data() + i * pointsPerArray, pointsPerArray));
        return made;
    }();
    return r;
}

void copyPoints(benchmark::State& state)
{
    const Recorder& r = recorder();
    for (auto _ : state) {
        for (std::size_t i = 0; i < commandsPerPass; ++i) {
            const GPoint* source = r.lists[i % arrayCount]->data();
            auto* copy = new GPoint[pointsPerArray];
            std::copy_n(source, pointsPerArray, copy);
            benchmark::DoNotOptimize(copy);
            delete[] copy;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * commandsPerPass));
}

void polylineBorrowed(benchmark::State& state)
{
    const Recorder& r = recorder();
    for (auto _ : state) {
        for (std::size_t i = 0; i < commandsPerPass; ++i) {
            GPolyLineGraphic line(*r.lists[i % arrayCount], nullptr, 0);
            benchmark::DoNotOptimize(line.pointAt(0));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * commandsPerPass));
}

void polylineOwnData(benchmark::State& state)
{
    const Recorder& r = recorder();
    for (auto _ : state) {
        for (std::size_t i = 0; i < commandsPerPass; ++i) {
            GPolyLineGraphic line(*r.lists[i % arrayCount], nullptr, 0);
            line.ownData();
            benchmark::DoNotOptimize(line.pointAt(0));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * commandsPerPass));
}

void polylineHeap(benchmark::State& state)
{
    const Recorder& r = recorder();
    for (auto _ : state) {
        for (std::size_t i = 0; i < commandsPerPass; ++i) {
            auto* line = new GPolyLineGraphic(*r.lists[i % arrayCount], nullptr, 0);
            line->ownData();
            benchmark::DoNotOptimize(line->pointAt(0));
            delete line;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * commandsPerPass));
}

// Keeps each run's rate so the summary can set it against the plain copy.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                results_.emplace_back(run.benchmark_name(), rate->second.value);
        }
    }
    void printSummary() const
    {
        double reference = 0;
        for (const auto& [name, rate] : results_)
            if (name == "copy.points")
                reference = rate;
        std::printf("\n%-24s %12s %12s\n", "case", "ns/command", "x copy");
        for (const auto& [name, rate] : results_)
            std::printf("%-24s %12.2f %12.2f\n", name.c_str(), 1e9 / rate,
                        reference > 0 ? reference / rate : 0.0);
    }

private:
    std::vector<std::pair<std::string, double>> results_;
};

} // namespace

int main(int argc, char** argv)
{
    (void)recorder();
    benchmark::RegisterBenchmark("copy.points", copyPoints)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("polyline.borrowed", polylineBorrowed)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("polyline.owndata", polylineOwnData)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("polyline.heap", polylineHeap)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    benchnote::leftOut("playing the commands through page filters and a back-end, the output channel and process start-up");
    return 0;
}
