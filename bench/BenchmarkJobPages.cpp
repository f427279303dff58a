// Whole jobs through the job tool's pipeline (job-text reading, the driver
// server, the page filters and the back-end), in this process, per printer
// language, on two kinds of page:
//   text    80 lines a page, three TrueType faces (DejaVu Sans, Serif and
//           Sans Mono) in four sizes, a font line before each text line
//   vector  300 shapes a page: ellipses, polygons and closed Bezier paths,
//           each with a grey brush of its own
// The pages of a job are alike but not the same (numbers and words move).
//
// The table times a job file of `pagesLarge` pages per language and kind,
// played as the job tool plays it (checked whole, then read and played a
// page at a time), the job-text reading alone (one pass) and the check
// alone (one pass keeping no entries); a first summary
// sets that reading against a plain scan of the same text (lines cut,
// numbers converted by std::from_chars). The summary then gives each side's CPU per
// added page (a job of `pagesLarge` less one of `pagesSmall`, medians of
// paired runs), next to Ghostscript (when installed) converting a
// PostScript document with the same shapes and lines (its own Helvetica,
// Times and Courier in place of the TrueType faces) with `pxlmono` (the
// reference for PCL XL and PCL 5e) and `ps2write` (for PostScript), at
// 600 dpi, in the same run, and the output bytes per page of both.

#include "JobBench.h"
#include "JobRunner.h"
#include "JobText.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using jobbench::cpuSeconds;
using jobbench::fixture;
using jobbench::jobFile;
using jobbench::play;

constexpr int pagesSmall = 2;
constexpr int pagesLarge = 42;
constexpr int pairedRuns = 5;

const char* const faces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
const char* const psFaces[] = {"Helvetica", "Times-Roman", "Courier"};
constexpr int sizes[] = {7, 8, 9, 10};

const char* const words[] = {"the",    "quick", "brown", "fox",   "jumps",  "over",    "a",     "lazy",
                             "dog",    "while", "pages", "of",    "text",   "and",     "shapes", "go",
                             "to",     "every", "kind",  "of",    "printer", "measured", "page",  "by"};

std::string lineText(int page, int row)
{
    std::string s = std::to_string(page) + "." + std::to_string(row);
    for (int k = 0; k < 11; ++k) {
        s += ' ';
        s += words[(page * 7 + row * 3 + k) % std::size(words)];
    }
    return s;
}

struct Shape {
    int kind; // 0 ellipse, 1 polygon, 2 Bezier path
    int grey;
    std::vector<int> xy;
};

std::vector<Shape> pageShapes(int page)
{
    std::vector<Shape> shapes;
    for (int k = 0; k < 300; ++k) {
        const int col = k % 15, row = k / 15;
        const int x = 300 + col * 300 + (page % 5) * 4, y = 300 + row * 300;
        Shape s{k % 3, (k * 37 + page * 11) % 230, {}};
        if (s.kind == 0)
            s.xy = {x, y, x + 260, y + 200};
        else if (s.kind == 1)
            s.xy = {x, y + 200, x + 130, y, x + 260, y + 200, x + 200, y + 250, x + 60, y + 250};
        else
            s.xy = {x, y + 120, x + 60, y - 40, x + 200, y + 280, x + 260, y + 120,
                    x + 200, y + 20, x + 60, y + 260, x, y + 120};
        shapes.push_back(std::move(s));
    }
    return shapes;
}

// The job text (600 units an inch, y down, a letter page).
std::string jobText(bool text, int pages)
{
    std::string out = "document \"bench\"\n";
    for (int p = 1; p <= pages; ++p) {
        out += "page\n";
        if (text) {
            for (int row = 0; row < 80; ++row) {
                out += "font ttf " + std::string(faces[row % 3]) + " " + std::to_string(sizes[(row / 3) % 4]) +
                       "\ntext enc 16 at 300 " + std::to_string(400 + row * 75) + " \"" + lineText(p, row) +
                       "\"\n";
            }
        } else {
            for (const Shape& s : pageShapes(p)) {
                const std::string g = std::to_string(s.grey);
                out += "brush rgb " + g + " " + g + " " + g + "\n";
                std::string xy;
                for (const int v : s.xy)
                    xy += " " + std::to_string(v);
                if (s.kind == 0)
                    out += "ellipse" + xy + "\n";
                else if (s.kind == 1)
                    out += "polygon" + xy + "\n";
                else
                    out += "path begin\nbezier" + xy + "\npath end close\n";
            }
        }
        out += "endpage\n";
    }
    return out + "enddocument\n";
}

// The same pages for Ghostscript, in points on a letter page.
std::string postScript(bool text, int pages)
{
    std::string out = "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(pages) +
                      "\n%%EndComments\n/P { 0 792 translate 0.12 -0.12 scale } bind def\n";
    char buffer[256];
    for (int p = 1; p <= pages; ++p) {
        out += "%%Page: " + std::to_string(p) + " " + std::to_string(p) + "\nsave P 1 setlinewidth\n";
        if (text) {
            out += "1 -1 scale\n";
            for (int row = 0; row < 80; ++row) {
                std::snprintf(buffer, sizeof buffer, "/%s findfont %d scalefont setfont 300 %d moveto (",
                              psFaces[row % 3], sizes[(row / 3) % 4] * 600 / 72, -(400 + row * 75));
                out += buffer + lineText(p, row) + ") show\n";
            }
        } else {
            for (const Shape& s : pageShapes(p)) {
                const std::vector<int>& v = s.xy;
                if (s.kind == 0)
                    std::snprintf(buffer, sizeof buffer,
                                  "matrix currentmatrix newpath %d %d translate %d %d scale 0 0 1 0 360 arc "
                                  "closepath setmatrix ",
                                  (v[0] + v[2]) / 2, (v[1] + v[3]) / 2, (v[2] - v[0]) / 2, (v[3] - v[1]) / 2);
                else if (s.kind == 1)
                    std::snprintf(buffer, sizeof buffer,
                                  "newpath %d %d moveto %d %d lineto %d %d lineto %d %d lineto %d %d lineto "
                                  "closepath ",
                                  v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
                else
                    std::snprintf(buffer, sizeof buffer,
                                  "newpath %d %d moveto %d %d %d %d %d %d curveto %d %d %d %d %d %d curveto "
                                  "closepath ",
                                  v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                  v[13]);
                out += buffer;
                std::snprintf(buffer, sizeof buffer, "gsave %.4f setgray fill grestore 0 setgray stroke\n",
                              s.grey / 255.0);
                out += buffer;
            }
        }
        out += "restore showpage\n";
    }
    return out + "%%EOF\n";
}

const char* const printers[] = {"mono-pclxl", "colour-pcl5e", "postscript"};

bool haveGhostscript()
{
    static const bool have = std::system("gs --version > /dev/null 2>&1") == 0;
    return have;
}

// Converts a PostScript file with gs; its output bytes, or -1.
long long ghostscript(const std::string& input, const char* device)
{
    const std::string output = fixture().folder / "gs.out";
    const std::string command = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -r600 -sDEVICE=") + device +
                                " -sOutputFile='" + output + "' '" + input + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    std::error_code ec;
    const auto size = std::filesystem::file_size(output, ec);
    return ec ? -1 : static_cast<long long>(size);
}

void BM_Job(benchmark::State& state)
{
    const bool text = state.range(0) == 0;
    const char* printer = printers[state.range(1)];
    const std::string job = jobFile("job.txt", jobText(text, pagesLarge));
    long long bytes = 0;
    for (auto _ : state)
        bytes = play(job, printer);
    if (bytes < 0)
        state.SkipWithError("the job failed");
    state.SetLabel(std::string(text ? "text " : "vector ") + printer);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pagesLarge) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Job)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_ReadJobText(benchmark::State& state)
{
    const bool text = state.range(0) == 0;
    const std::string job = jobText(text, pagesLarge);
    std::vector<jobtext::JobEntry> entries;
    for (auto _ : state) {
        // Read a page at a time, as the job tool reads a job file.
        std::istringstream in(job);
        jobtext::JobTextStream stream(in);
        while (stream.next(entries))
            benchmark::DoNotOptimize(entries.data());
    }
    state.SetLabel(text ? "text" : "vector");
    state.SetBytesProcessed(static_cast<std::int64_t>(job.size()) * state.iterations());
}
BENCHMARK(BM_ReadJobText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The job tool's first pass over a file: every line checked, no entries kept.
void BM_CheckJobText(benchmark::State& state)
{
    const bool text = state.range(0) == 0;
    const std::string job = jobText(text, pagesLarge);
    for (auto _ : state) {
        std::istringstream in(job);
        jobtext::JobTextStream stream(in);
        if (!stream.checkRest())
            state.SkipWithError("the job text was refused");
    }
    state.SetLabel(text ? "text" : "vector");
    state.SetBytesProcessed(static_cast<std::int64_t>(job.size()) * state.iterations());
}
BENCHMARK(BM_CheckJobText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor the job-text reading is set against: the same text cut into
// lines and words, every number in it converted by std::from_chars.
std::size_t referenceScan(const std::string& job)
{
    std::size_t numbers = 0;
    std::int64_t sum = 0;
    const char* p = job.data();
    const char* const end = p + job.size();
    while (p < end) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!stop)
            stop = end;
        while (p < stop) {
            while (p < stop && *p == ' ')
                ++p;
            const char* word = p;
            while (p < stop && *p != ' ')
                ++p;
            int v = 0;
            if (const auto r = std::from_chars(word, p, v); r.ec == std::errc() && r.ptr == p) {
                sum += v;
                ++numbers;
            }
        }
        p = stop + 1;
    }
    benchmark::DoNotOptimize(sum);
    return numbers;
}

// Job-text reading (one pass, a page at a time) against the reference scan,
// both timed in this run: CPU ms per page and their ratio.
void readingSummary()
{
    constexpr int repeats = 9;
    std::printf("\nJob-text reading, one pass, CPU ms per page (median of %d runs of %d pages):\n", repeats,
                pagesLarge);
    std::printf("%-8s %10s %10s %9s\n", "page", "reading", "reference", "ratio");
    for (const bool text : {true, false}) {
        const std::string job = jobText(text, pagesLarge);
        std::vector<double> reading, reference;
        std::vector<jobtext::JobEntry> entries;
        for (int run = 0; run < repeats; ++run) {
            double t0 = cpuSeconds(RUSAGE_SELF);
            std::istringstream in(job);
            jobtext::JobTextStream stream(in);
            while (stream.next(entries))
                benchmark::DoNotOptimize(entries.data());
            double t1 = cpuSeconds(RUSAGE_SELF);
            // The clock's grain is coarse: the scan is repeated and divided.
            for (int k = 0; k < 4; ++k)
                benchmark::DoNotOptimize(referenceScan(job));
            double t2 = cpuSeconds(RUSAGE_SELF);
            reading.push_back((t1 - t0) / pagesLarge);
            reference.push_back((t2 - t1) / 4 / pagesLarge);
        }
        const double r = median(reading) * 1e3, f = median(reference) * 1e3;
        std::printf("%-8s %10.4f %10.4f %9.2f\n", text ? "text" : "vector", r, f, f > 0 ? r / f : 0.0);
    }
}

void summary()
{
    const bool gs = haveGhostscript();
    std::printf("\nPer added page (a %d-page job less a %d-page one, median of %d paired runs), CPU ms:\n",
                pagesLarge, pagesSmall, pairedRuns);
    std::printf("%-8s %-14s %9s %9s %9s %11s %11s %7s\n", "page", "printer", "ours", "gs", "ratio", "our B/page",
                "gs B/page", "B ratio");
    for (const bool text : {true, false}) {
        const std::string small = jobFile("small.txt", jobText(text, pagesSmall));
        const std::string large = jobFile("large.txt", jobText(text, pagesLarge));
        const std::string psSmall = fixture().folder / "small.ps", psLarge = fixture().folder / "large.ps";
        std::ofstream(psSmall, std::ios::binary) << postScript(text, pagesSmall);
        std::ofstream(psLarge, std::ios::binary) << postScript(text, pagesLarge);
        for (const char* printer : printers) {
            const char* device = std::string(printer) == "postscript" ? "ps2write" : "pxlmono";
            std::vector<double> ours, theirs;
            long long ourBytes[2] = {0, 0}, gsBytes[2] = {0, 0};
            for (int run = 0; run < pairedRuns; ++run) {
                double t0 = cpuSeconds(RUSAGE_SELF);
                ourBytes[0] = play(small, printer);
                double t1 = cpuSeconds(RUSAGE_SELF);
                ourBytes[1] = play(large, printer);
                double t2 = cpuSeconds(RUSAGE_SELF);
                ours.push_back(((t2 - t1) - (t1 - t0)) / (pagesLarge - pagesSmall));
                if (!gs)
                    continue;
                t0 = cpuSeconds(RUSAGE_CHILDREN);
                gsBytes[0] = ghostscript(psSmall, device);
                t1 = cpuSeconds(RUSAGE_CHILDREN);
                gsBytes[1] = ghostscript(psLarge, device);
                t2 = cpuSeconds(RUSAGE_CHILDREN);
                theirs.push_back(((t2 - t1) - (t1 - t0)) / (pagesLarge - pagesSmall));
            }
            const double o = median(ours) * 1e3, g = median(theirs) * 1e3;
            const double ob = static_cast<double>(ourBytes[1] - ourBytes[0]) / (pagesLarge - pagesSmall);
            const double gb = static_cast<double>(gsBytes[1] - gsBytes[0]) / (pagesLarge - pagesSmall);
            std::printf("%-8s %-14s %9.3f %9.3f %9.3f %11.0f %11.0f %7.2f\n", text ? "text" : "vector", printer,
                        o, g, g > 0 ? o / g : 0.0, ob, gb, gb > 0 ? ob / gb : 0.0);
        }
        std::filesystem::remove(psSmall);
        std::filesystem::remove(psLarge);
    }
    std::printf("gs: %s; reference for PCL XL and PCL 5e: pxlmono, for PostScript: ps2write.\n",
                gs ? "installed" : "not installed (no reference)");
    std::printf("\nLeft out of these figures: process start-up on both sides (differences of two jobs);\n"
                "Ghostscript draws its own Helvetica, Times and Courier where our jobs download\n"
                "the TrueType faces; the per-run figures move on a loaded machine (take medians).\n");
}

} // namespace

int main(int argc, char** argv)
{
    return jobbench::runMain(argc, argv, readingSummary, summary);
}
