// The reducing filter on spreadsheet-like grids of filled cells, each cell
// overlapping its neighbours by two units, with 1,000 and 10,000 cells in
// the same run. Each run makes every cell, plays it through the filter and
// ends the page (which flushes what is pending).
//
// After the usual table a summary gives the input and output rectangle
// counts and the time of the large grid as a multiple of the small one
// (the fastest of five repetitions of each);
// the goal is at most 12 times, work that grows with the cells and not
// with their square.

#include "LeftOut.h"
#include "GBrush.h"
#include "GClipToPage.h"
#include "GColorPaint.h"
#include "GCommandComposite.h"
#include "GCommandRef.h"
#include "GGraphicBundle.h"
#include "GNoPen.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GRGBColor.h"
#include "GRasterOperation.h"
#include "GRectangleGraphic.h"
#include "GReducingFilter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int columns = 50;
constexpr int cellWidth = 20, cellHeight = 10, overlap = 2;

GCommand* cell(int index)
{
    const int x = (index % columns) * (cellWidth - overlap);
    const int y = (index / columns) * (cellHeight - overlap);
    auto* bundle = new GGraphicBundle;
    bundle->setClip(new GClipToPage(177));
    bundle->setPen(new GNoPen(0u));
    const auto shade = static_cast<std::uint8_t>(index % 2 ? 230 : 250);
    bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(shade, shade, 255, 255)), 0));
    bundle->setRasterOperation(new GRasterOperation(0xF0, 0, 0));
    return new GRectangleGraphic(GRect(x, y, x + cellWidth, y + cellHeight), bundle, 0);
}

std::size_t leaves(const GCommand* command)
{
    if (!command->isComposite())
        return command->isA() == GClassId::GRectangleGraphic ? 1 : 0;
    std::size_t n = 0;
    std::unique_ptr<GObjectIterator> it(command->newIterator());
    while ((*it)())
        n += leaves(static_cast<GCommand*>(it->key()));
    return n;
}

void reduceGrid(benchmark::State& state, int cells)
{
    std::size_t out = 0;
    for (auto _ : state) {
        GReducingFilter filter;
        out = 0;
        // Cells are made one at a time and played at once, as a recording
        // session does.
        for (int i = 0; i <= cells; ++i) {
            GCommandRef command(i < cells ? cell(i) : new GPageEnd(0u));
            GCommandRef result(filter.process(command.get()));
            out += leaves(result.get());
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["cells"] = cells;
    state.counters["output"] = static_cast<double>(out);
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The fastest repetition: the one least disturbed by other work on the machine.
            const Result r{run.GetAdjustedCPUTime(), run.counters.at("cells").value,
                           run.counters.at("output").value};
            auto [it, added] = results_.emplace(run.run_name.function_name, r);
            if (!added && r.time < it->second.time)
                it->second = r;
        }
    }

    void printSummary(const std::string& small, const std::string& large) const
    {
        std::printf("\n%-24s %10s %10s %12s\n", "grid", "cells", "output", "cpu ms");
        for (const auto& [name, r] : results_)
            std::printf("%-24s %10.0f %10.0f %12.3f\n", name.c_str(), r.cells, r.output, r.time);
        const Result* s = find(small);
        const Result* l = find(large);
        if (s != nullptr && l != nullptr && s->time > 0)
            std::printf("\n10,000 cells take %.2f times as long as 1,000 (goal: at most 12)\n",
                        l->time / s->time);
    }

private:
    struct Result {
        double time;
        double cells;
        double output;
    };
    // The run of a registered name (the library may append its options).
    const Result* find(const std::string& name) const
    {
        for (const auto& [runName, r] : results_)
            if (runName == name || runName.rfind(name + "/", 0) == 0)
                return &r;
        return nullptr;
    }
    std::map<std::string, Result> results_;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string small = "reduce/grid/1000";
    const std::string large = "reduce/grid/10000";
    benchmark::RegisterBenchmark(small.c_str(), reduceGrid, 1000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark(large.c_str(), reduceGrid, 10000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(small, large);
    benchmark::Shutdown();
    benchnote::leftOut("the rest of the chain around the reducing filter (other page filters, a back-end, the output channel) and process start-up");
    return 0;
}
