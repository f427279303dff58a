// Reverse page order against the same job in order, through the job tool's
// pipeline in this process, per printer language and kind of page:
//   text    80 lines a page, three TrueType faces (DejaVu Sans, Serif and
//           Sans Mono) in four sizes, a font line before each text line
//   vector  300 shapes a page: ellipses, polygons and closed Bezier paths,
//           each with a grey brush of its own
//   image   a 1-bit picture of 1200 x 1500 pixels (2 x 2.5 in at 600 dpi)
//   colour  60 shapes in six colours without a pen, 24 lines of text in
//           three colours (each shape's state differs in its brush, and
//           on the way back the reducing filter writes back the merged
//           rectangles for the back-end; the back-end, playing last, does not)
// Reverse order spools every page to a file of its own with its font state
// and reads it back at the end; the goal is a reversed job costing at most
// two and a half times the same job in order.
//
// The table times each job of `pages` pages reversed and in order. The
// summary then gives, per language and kind, the CPU of the two (medians of
// paired runs, reversed then in order, in the same run) and their ratio.
//
// BM_SpoolVectorPage times the spool alone: one page of 300 shapes whose
// states share a pen and a cap, each with a brush of its own (as a vector
// page records them), written into a page file and read back.

#include "GBrush.h"
#include "GCap.h"
#include "GColorPaint.h"
#include "GCommandCompositeOnDisk.h"
#include "GGraphicBundle.h"
#include "GObjectIterator.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "JobBench.h"
#include "JobRunner.h"
#include "RWFile.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using jobbench::cpuSeconds;
using jobbench::fixture;

constexpr int pages = 40;
constexpr int pairedRuns = 5;

const char* const faces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
const char* const printers[] = {"mono-pclxl", "colour-pcl5e", "postscript"};
const char* const kinds[] = {"text", "vector", "image", "colour"};

// A 1-bit picture: stripes and a frame, so its rows differ.
std::string pictureFile()
{
    const std::string path = fixture().folder / "picture.pbm";
    if (std::filesystem::exists(path))
        return path;
    constexpr int w = 1200, h = 1500;
    std::string out = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 8) {
            unsigned char bits = 0;
            for (int b = 0; b < 8; ++b)
                if ((x + b + y) % 37 < 9 || y < 20 || y >= h - 20 || x + b < 20 || x + b >= w - 20)
                    bits |= static_cast<unsigned char>(0x80 >> b);
            out += static_cast<char>(bits);
        }
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

// The job text (600 units an inch); reverse order set or not.
std::string jobText(int kind, bool reverse)
{
    std::string out = reverse ? "set 362/710 1\n" : "";
    out += "document \"bench\"\n";
    for (int p = 1; p <= pages; ++p) {
        out += "page\n";
        if (kind == 0) {
            for (int row = 0; row < 80; ++row)
                out += "font ttf " + std::string(faces[row % 3]) + " " + std::to_string(6 + (row / 3) % 4) +
                       "\ntext enc 16 at 300 " + std::to_string(400 + row * 75) + " \"" + std::to_string(p) + "." +
                       std::to_string(row) + " the quick brown fox jumps over a lazy dog\"\n";
        } else if (kind == 1) {
            for (int k = 0; k < 300; ++k) {
                const int x = 300 + (k % 15) * 300 + (p % 5) * 4, y = 300 + (k / 15) * 300;
                const std::string g = std::to_string((k * 37 + p * 11) % 230);
                out += "brush rgb " + g + " " + g + " " + g + "\n";
                char line[256];
                if (k % 3 == 0)
                    std::snprintf(line, sizeof line, "ellipse %d %d %d %d\n", x, y, x + 260, y + 200);
                else if (k % 3 == 1)
                    std::snprintf(line, sizeof line, "polygon %d %d %d %d %d %d %d %d %d %d\n", x, y + 200,
                                  x + 130, y, x + 260, y + 200, x + 200, y + 250, x + 60, y + 250);
                else
                    std::snprintf(line, sizeof line,
                                  "path begin\nbezier %d %d %d %d %d %d %d %d %d %d %d %d %d %d\npath end close\n", x,
                                  y + 120, x + 60, y - 40, x + 200, y + 280, x + 260, y + 120, x + 200, y + 20,
                                  x + 60, y + 260, x, y + 120);
                out += line;
            }
        } else if (kind == 2) {
            out += "image pbm " + pictureFile() + " src 0 0 1200 1500 dst 600 600 1800 2100\n";
        } else {
            static const char* const colours[] = {"200 20 20",  "0 110 40", "255 225 60",
                                                  "160 220 255", "120 0 120", "0 0 160"};
            for (int k = 0; k < 60; ++k) {
                const int x = 200 + (k % 10) * 380, y = 200 + (k / 10) * 350;
                out += "nopen\nbrush rgb " + std::string(colours[k % 6]) + "\n" + (k % 2 ? "ellipse " : "rect ") +
                       std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 330) + " " +
                       std::to_string(y + 300) + "\n";
            }
            out += "font ttf " + std::string(faces[0]) + " 12\n";
            for (int row = 0; row < 24; ++row)
                out += "textcolor rgb " + std::string(colours[(row % 3) * 2 % 6]) + "\ntext enc 16 at 200 " +
                       std::to_string(2400 + row * 105) + " \"" + std::to_string(p) + "." + std::to_string(row) +
                       " the quick brown fox jumps over a lazy dog\"\n";
        }
        out += "endpage\n";
    }
    return out + "enddocument\n";
}

std::string jobFile(int kind, bool reverse)
{
    const std::string path =
        fixture().folder / (std::string(kinds[kind]) + (reverse ? "-reversed" : "") + ".job");
    if (!std::filesystem::exists(path))
        std::ofstream(path, std::ios::binary) << jobText(kind, reverse);
    return path;
}

// Plays a job file as the job tool does; false when refused or failed.
bool play(const std::string& path, const char* printer)
{
    return jobbench::play(path, printer) >= 0;
}

void BM_Job(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const char* printer = printers[state.range(1)];
    const bool reverse = state.range(2) != 0;
    const std::string job = jobFile(kind, reverse);
    bool ok = true;
    for (auto _ : state)
        ok = play(job, printer) && ok;
    if (!ok)
        state.SkipWithError("the job failed");
    state.SetLabel(std::string(kinds[kind]) + " " + printer + (reverse ? " reversed" : " in order"));
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Job)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);

void BM_SpoolVectorPage(benchmark::State& state)
{
    constexpr int shapes = 300;
    auto* pen = new GPen(4, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen);
    GCountedPtr heldPen(pen);
    GCountedPtr cap(new GCap(2, SettingKey::lineCap));
    // A spool folder, as the job's temporary files are: held in memory.
    const std::string folder = fixture().folder / "spool";
    std::filesystem::create_directories(folder);
    RWFile::addPrivateDirectory(folder);
    const std::string path = folder + "/page.rpg";
    const std::u16string wide(path.begin(), path.end());
    std::int64_t read = 0;
    for (auto _ : state) {
        GCommandCompositeOnDisk page(RWWString(wide.c_str()), 1, 0u);
        for (int i = 0; i < shapes; ++i) {
            auto* bundle = new GGraphicBundle;
            bundle->setPen(pen);
            bundle->setCap(static_cast<GAttribute*>(cap.get()));
            const auto grey = static_cast<std::uint8_t>(40 + 30 * (i % 6));
            bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(grey, grey, grey, 0)), SettingKey::brush));
            const auto x = static_cast<std::int16_t>(10 * (i % 40));
            page.appendRef(GCountedPtr(new GRectangleGraphic(GRect(x, 0, static_cast<std::int16_t>(x + 8), 8), bundle,
                                                             static_cast<std::uint32_t>(i))));
        }
        page.detach();
        std::unique_ptr<GObjectIterator> it(page.newIterator());
        while ((*it)())
            read += it->current() ? 1 : 0;
    }
    RWFile::removePrivateDirectory(folder);
    if (read != static_cast<std::int64_t>(shapes) * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the page did not read back whole");
    state.counters["shapes/s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpoolVectorPage)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void summary()
{
    std::printf("\nReversed against in order, %d pages, median of %d paired runs, CPU ms of the job:\n", pages,
                pairedRuns);
    std::printf("%-8s %-14s %10s %10s %7s\n", "page", "printer", "in order", "reversed", "ratio");
    for (int kind = 0; kind < static_cast<int>(std::size(kinds)); ++kind) {
        const std::string forward = jobFile(kind, false), reversed = jobFile(kind, true);
        for (const char* printer : printers) {
            std::vector<double> inOrder, backwards;
            (void)play(reversed, printer); // warm-up
            for (int run = 0; run < pairedRuns; ++run) {
                const double t0 = cpuSeconds();
                const bool a = play(reversed, printer);
                const double t1 = cpuSeconds();
                const bool b = play(forward, printer);
                const double t2 = cpuSeconds();
                if (a && b) {
                    backwards.push_back(t1 - t0);
                    inOrder.push_back(t2 - t1);
                }
            }
            const double f = median(inOrder) * 1e3, r = median(backwards) * 1e3;
            std::printf("%-8s %-14s %10.1f %10.1f %7.2f\n", kinds[kind], printer, f, r, f > 0 ? r / f : 0.0);
        }
    }
    std::printf("\nWhole jobs in this process (start-up left out); the figures move on a loaded machine.\n");
}

} // namespace

int main(int argc, char** argv)
{
    return jobbench::runMain(argc, argv, summary);
}
