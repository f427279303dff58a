// A watermarked page against the same page without it, through the job
// tool's whole pipeline (job-text reading, the driver server, the page
// filters, the watermark the rendering module draws and the back-end), in
// this process, on each printer, on two kinds of page:
//   letter  a ruled heading box and 24 lines of 11-point resident Arial
//   box     one rectangle, next to nothing: what the watermark itself costs
// The watermarks are the kinds a sheet chooses: "CONFIDENTIAL" in Arial
// Bold along the page's diagonal (a printer font the printer turns, or on
// PCL 5e glyphs the driver turns), and "ΠΡΟΣΧΕΔΙΟ" in Times New Roman
// Italic at 30 degrees (text no printer font carries: a TrueType face sent
// with the job).
//
// The table times a letter job of `letterPages` pages per printer and
// watermark. The summary gives each its CPU per added page (a job of many
// pages less one of a few, medians of paired runs, the plain job in the
// same pairs), the ratio of a watermarked page to a plain one, the output
// bytes each adds per page and what a 20,000-page job of such pages takes
// at that rate.

#include "JobBench.h"
#include "JobRunner.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using jobbench::cpuSeconds;
using jobbench::fixture;
using jobbench::jobFile;
using jobbench::play;

constexpr int pagesSmall = 10;
constexpr int letterPages = 210;
constexpr int boxPages = 2010;
constexpr int pairedRuns = 7;

const char* const printers[] = {"mono-pclxl", "colour-pcl5e", "postscript"};

struct Watermark {
    const char* label;
    const char* settings; ///< the job text's lines selecting it ("" for none)
};

std::string definition(const char* text, const char* face, int style, int points, int angleMode, int angle)
{
    const std::string d = "set 366/378/380/";
    return "set 364/379/382 0 ; set 364/379/381 0 ; set 364/379/383 \"Bench\"\n" + d + "384 \"Bench\" ; " +
           d + "385 \"" + text + "\" ; " + d + "386 \"" + face + "\" ; " + d + "387 0 ; " + d + "388 " +
           std::to_string(style) + "\n" + d + "390 " + std::to_string(points) + " ; " + d + "392 0 ; " + d +
           "393 " + std::to_string(angleMode) + " ; " + d + "394 " + std::to_string(angle) + " ; " + d +
           "396 0 ; " + d + "397 0\n" + d + "398 0 ; " + d + "399 0 ; " + d + "400 0 ; " + d + "403 192\n";
}

const std::vector<Watermark>& watermarks()
{
    static const std::vector<Watermark> all = [] {
        static const std::string diagonal = definition("CONFIDENTIAL", "Arial", 1, 72, 1, 0);
        static const std::string greek = definition("\u03a0\u03a1\u039f\u03a3\u03a7\u0395\u0394\u0399\u039f",
                                                    "Times New Roman", 2, 60, 4, 30);
        return std::vector<Watermark>{{"none", ""},
                                      {"Arial Bold, diagonal", diagonal.c_str()},
                                      {"Times Italic, Greek, 30 deg", greek.c_str()}};
    }();
    return all;
}

// The job text (600 units an inch, y down, a letter page).
std::string jobText(const Watermark& watermark, bool letter, int pages)
{
    std::string out = std::string(watermark.settings) + "document \"bench\"\n";
    for (int p = 1; p <= pages; ++p) {
        out += "page\nrect 300 300 4800 700\n";
        if (letter) {
            out += "font resident \"Arial\" 11\n";
            for (int row = 0; row < 24; ++row)
                out += "text enc 1 at 300 " + std::to_string(900 + row * 110) + " \"Page " +
                       std::to_string(p) + ", line " + std::to_string(row + 1) +
                       ": the quick brown fox jumps over the lazy dog.\"\n";
        }
        out += "endpage\n";
    }
    return out + "enddocument\n";
}

void BM_WatermarkJob(benchmark::State& state)
{
    const Watermark& watermark = watermarks()[static_cast<std::size_t>(state.range(0))];
    const char* printer = printers[state.range(1)];
    const std::string job = jobFile("job.txt", jobText(watermark, true, letterPages));
    long long bytes = 0;
    for (auto _ : state)
        bytes = play(job, printer);
    if (bytes < 0)
        state.SkipWithError("the job failed");
    state.SetLabel(std::string(printer) + ", " + watermark.label);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(letterPages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WatermarkJob)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Added {
    double seconds = 0; ///< CPU per added page
    double bytes = 0;   ///< output bytes per added page
};

// One paired run of a watermark's small and large jobs (`pages` pages).
Added addedPage(const std::string& small, const std::string& large, const char* printer, int pages)
{
    const double t0 = cpuSeconds();
    const long long b0 = play(small, printer);
    const double t1 = cpuSeconds();
    const long long b1 = play(large, printer);
    const double t2 = cpuSeconds();
    return {((t2 - t1) - (t1 - t0)) / (pages - pagesSmall),
            static_cast<double>(b1 - b0) / (pages - pagesSmall)};
}

void summary()
{
    std::printf("\nPer added page (a job of N pages less one of %d, median of %d paired runs, the plain job\n"
                "in the same pairs), CPU ms; the ratio of a watermarked page to a plain one:\n",
                pagesSmall, pairedRuns);
    std::printf("%-7s %-14s %-28s %9s %9s %9s %13s\n", "page", "printer", "watermark", "ms/page", "ratio",
                "B/page", "20,000 pages");
    const std::vector<Watermark>& all = watermarks();
    for (const bool letter : {true, false}) {
        const int pages = letter ? letterPages : boxPages;
        std::vector<std::string> small, large;
        for (std::size_t w = 0; w < all.size(); ++w) {
            small.push_back(
                jobFile("small" + std::to_string(w) + ".txt", jobText(all[w], letter, pagesSmall)));
            large.push_back(jobFile("large" + std::to_string(w) + ".txt", jobText(all[w], letter, pages)));
        }
        for (const char* printer : printers) {
            std::vector<std::vector<double>> seconds(all.size()), ratios(all.size());
            std::vector<double> bytes(all.size());
            for (int run = 0; run < pairedRuns; ++run) {
                const Added plain = addedPage(small[0], large[0], printer, pages);
                seconds[0].push_back(plain.seconds);
                bytes[0] = plain.bytes;
                for (std::size_t w = 1; w < all.size(); ++w) {
                    const Added marked = addedPage(small[w], large[w], printer, pages);
                    seconds[w].push_back(marked.seconds);
                    ratios[w].push_back(plain.seconds > 0 ? marked.seconds / plain.seconds : 0.0);
                    bytes[w] = marked.bytes;
                }
            }
            for (std::size_t w = 0; w < all.size(); ++w) {
                const double ms = median(seconds[w]) * 1e3;
                char ratio[16] = "-";
                if (w > 0)
                    std::snprintf(ratio, sizeof ratio, "%.3f", median(ratios[w]));
                std::printf("%-7s %-14s %-28s %9.4f %9s %9.0f %11.1f s\n", letter ? "letter" : "box", printer,
                            all[w].label, ms, ratio, bytes[w], ms * 20000 / 1e3);
            }
        }
    }
    std::printf("\nLeft out of these figures: process start-up (differences of two jobs) and the first\n"
                "page's drawing and sending of the watermark's font, which a job pays once; the\n"
                "per-run figures move on a loaded machine (the ratio is taken within each pair).\n");
}

} // namespace

int main(int argc, char** argv)
{
    return jobbench::runMain(argc, argv, summary);
}
