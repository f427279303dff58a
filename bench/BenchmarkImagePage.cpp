// The image page path: a 1-bit image of 1200 x 1500 pixels (2 x 2.5 inches
// at 600 dpi, 225 KB of rows) read from a PBM file and printed on a page,
// whole jobs played through the job runner to the PCL XL printer, in order
// and in reverse order, next to the same jobs with a text page in place of
// the image. Each figure is set against a reference in the same run:
//
//   read            the PBM reader, against a plain read() of the same file
//                   into a buffer kept from run to run
//   image|text job  N pages, in order and reversed; the summary gives
//                   reversed over in order for each, and what reverse order
//                   adds to an image page next to what it adds to a text page
//
// Goals: reverse order at most 3x in order; an image page's extra cost in
// reverse order at most a text page's.

#include "JobRunner.h"
#include "LeftOut.h"
#include "PbmImage.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int imageWidth = 1200, imageHeight = 1500;
constexpr int jobPages = 20;

struct Fixture {
    drvtest::TempDir dir{"bench-image"};
    std::string pbm = dir / "image.pbm";
    std::string state = dir / "state";
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void writeImage(const std::string& path)
{
    std::string rows(static_cast<std::size_t>(imageWidth / 8) * imageHeight, '\0');
    // Rings and stripes: runs of both colours, as a drawing has.
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x) {
            const int dx = x - imageWidth / 2, dy = y - imageHeight / 2;
            const bool on = y < imageHeight * 2 / 3 ? (dx * dx + dy * dy) / 576 % 4 < 2 : (x + y) / 16 % 3 == 0;
            if (on)
                rows[static_cast<std::size_t>(y) * (imageWidth / 8) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
    std::ofstream(path, std::ios::binary) << "P4\n" << imageWidth << " " << imageHeight << "\n" << rows;
}

std::string jobText(bool image, bool reversed)
{
    std::string text = reversed ? "set 362/710 1\n" : "";
    text += "document \"bench\"\n";
    for (int p = 0; p < jobPages; ++p) {
        text += "page\n";
        if (image) {
            text += "image pbm " + fixture().pbm + " src 0 0 1200 1500 dst 600 600 1800 2100\n";
        } else {
            text += "font ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 9\n";
            for (int row = 0; row < 80; ++row)
                text += "text enc 16 at 60 " + std::to_string(100 + row * 76) +
                        " \"" + std::to_string(p) + " the quick brown fox jumps over a lazy dog\"\n";
        }
        text += "endpage\n";
    }
    return text + "enddocument\n";
}

void plainRead(benchmark::State& state)
{
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(fixture().pbm.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = 0, total = 0;
        while ((n = ::read(fd, buffer.data() + total, buffer.size() - static_cast<std::size_t>(total))) > 0)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}

void pbmRead(benchmark::State& state)
{
    for (auto _ : state) {
        GBitmap image;
        const std::string why = jobtext::readPbmFile(fixture().pbm, image);
        if (!why.empty())
            state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(image.bits());
    }
}

void job(benchmark::State& state, bool image, bool reversed)
{
    static jobtext::JobEnvironment environment(fixture().state);
    if (!environment.error().empty()) {
        state.SkipWithError(environment.error().c_str());
        return;
    }
    const std::string text = jobText(image, reversed);
    jobtext::JobOptions options;
    options.printer = "mono-pclxl";
    options.outputPath = fixture().dir / "out.pxl";
    for (auto _ : state) {
        const jobtext::JobResult result = environment.run(text, options);
        if (!result.failure.ok())
            state.SkipWithError(("the job failed: " + result.failure.text()).c_str());
    }
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                seconds_[r.benchmark_name()] = r.GetAdjustedCPUTime() / 1e3; // ms unit
    }
    void printSummary() const
    {
        const auto at = [this](const char* name) {
            const auto it = seconds_.find(name);
            return it == seconds_.end() ? 0.0 : it->second;
        };
        const double plain = at("read/plain"), pbm = at("read/pbm");
        if (plain > 0)
            std::printf("\nPBM read: %.3f ms, %.2fx a plain read of the file (%.3f ms)\n", pbm * 1e3, pbm / plain,
                        plain * 1e3);
        double extra[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const std::string kind = k ? "text" : "image";
            const double forward = at((kind + " job/in order").c_str()), back = at((kind + " job/reversed").c_str());
            if (forward <= 0)
                continue;
            extra[k] = (back - forward) / jobPages;
            std::printf("%-5s pages: in order %.3f ms/page, reversed %.3f ms/page, reversed / in order %.2f (at "
                        "most 3)\n",
                        kind.c_str(), forward / jobPages * 1e3, back / jobPages * 1e3, back / forward);
        }
        if (extra[1] > 0)
            std::printf("reverse order adds %.3f ms to an image page, %.3f ms to a text page: %.2fx (at most 1)\n",
                        extra[0] * 1e3, extra[1] * 1e3, extra[0] / extra[1]);
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    writeImage(fixture().pbm);
    benchmark::RegisterBenchmark("read/plain", plainRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/pbm", pbmRead)->Unit(benchmark::kMillisecond);
    for (const bool image : {true, false})
        for (const bool reversed : {false, true})
            benchmark::RegisterBenchmark((std::string(image ? "image" : "text") + " job/" +
                                          (reversed ? "reversed" : "in order")).c_str(),
                                         job, image, reversed)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    benchnote::leftOut("process start-up and the job tool's own work around the job runner; the output is one file "
                       "on the same disk as the spool");
    return 0;
}
