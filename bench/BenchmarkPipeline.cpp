// Whole images through the raster pipeline, each next to a memcpy of the
// output page's bytes in the same run.
//
// The source is a 24-bit 300-dpi A4 photograph (2480 x 3508, smooth shading
// with noise); the destination a 600-dpi A4 page (4960 x 7016):
//   scale.dither.deltarow   grey, enlarged twice, 16 x 16 dither, delta-row
//   scale.dither.packbits   the same into PackBits
//   scale.grey              grey, enlarged twice, no dither, uncoded (8 bits)
//   clip.scale.dither.deltarow  as the first under a clip with a 3-bit shift
//
// After the usual table a summary gives pages per second, the ratio of the
// pipeline's output rate to the memcpy rate of the same output bytes (above
// 1 is faster than copying), its inverse (how many memcpy times one page
// takes), ms per page and the coded size.

#include "LeftOut.h"
#include "GBitmap.h"
#include "GClipToSingleRectangle.h"
#include "GDeltaRowStage.h"
#include "GDitherMatrix.h"
#include "GPackBitsStage.h"
#include "GRasterPipeline.h"
#include "GUncompressedStage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The page is exactly twice the source each way (2 x 2480 = 4960, 2 x 3508 = 7016), and that is
// where the twofold enlargement comes from. Change the two pairs together or the scale factor
// changes with them.
constexpr std::int16_t sourceWidth = 2480;
constexpr std::int16_t sourceHeight = 3508;
constexpr std::int16_t pageWidth = 4960;
constexpr std::int16_t pageHeight = 7016;

// The bitmap is described by a pointer into bytes, so the two travel together and bytes must not
// be resized once the bitmap is set.
struct Image {
    std::vector<std::uint8_t> bytes;
    GBitmap bitmap;
};

std::unique_ptr<Image> makeImage()
{
    auto image = std::make_unique<Image>();
    // Rows are packed without padding, 3 x 2480 = 7440 bytes each, which is what rowAlignment 1
    // below tells the bitmap.
    const std::uint32_t rowBytes = 3u * sourceWidth;
    image->bytes.assign(static_cast<std::size_t>(rowBytes) * sourceHeight, 0);
    // The fixed seed gives the same picture on every run, so coded sizes can be compared between
    // runs.
    std::mt19937 rng(5);
    for (int y = 0; y < sourceHeight; ++y) {
        std::uint8_t* r = image->bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        // The sum is cut to eight bits and wraps: at x = 2479, y = 0, k = 2 it is 247 + 80 = 327
        // plus noise, stored as 71 or a little more. The shading therefore has some hard edges
        // too.
        for (int x = 0; x < sourceWidth; ++x)
            for (int k = 0; k < 3; ++k)
                r[x * 3 + k] = static_cast<std::uint8_t>(x / 10 + y / 14 + k * 40 + rng() % 4);
    }
    GBitmapDescription d;
    d.bits = image->bytes.data();
    d.byteSize = static_cast<std::uint32_t>(image->bytes.size());
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, sourceWidth, sourceHeight);
    d.bitsPerPixel = 24;
    d.planes = 1;
    image->bitmap = GBitmap(d);
    return image;
}

GDitherMatrix makeMatrix()
{
    // The step 167 shares no factor with 255, so the first 255 entries run through 1 to 255 once
    // each in scattered order (14, 181, 93, ...). The last entry repeats the first, 14, and no
    // threshold is 0.
    std::uint8_t thresholds[256];
    for (int i = 0; i < 256; ++i)
        thresholds[i] = static_cast<std::uint8_t>((i * 167 + 13) % 255 + 1);
    return GDitherMatrix(16, 16, thresholds, 600, 0);
}

enum class Final { deltaRow, packBits, uncompressed };

struct Setup {
    std::int32_t policy;
    Final final;
    bool clip;
    // Must agree with what the chosen policy puts out: outputPageBytes relies on this number and
    // does not ask the pipeline.
    std::uint32_t outputBitsPerPixel;
};

std::uint32_t outputPageBytes(const Setup& s)
{
    // The clip in runPipeline starts at x = 3, so three columns drop out. Each row is rounded up
    // to whole bytes before the multiplication by the height: 4960 and 4957 one-bit pixels both
    // need 620 bytes, 4960 grey pixels need 4960.
    const std::int32_t width = s.clip ? pageWidth - 3 : pageWidth;
    return (s.outputBitsPerPixel * static_cast<std::uint32_t>(width) + 7) / 8 * pageHeight;
}

void runPipeline(benchmark::State& state, const Image* image, const GDitherMatrix* matrix, Setup s)
{
    // The left edge of 3 puts the first visible pixel inside an output byte, which forces the
    // shift. The clip stands outside the loop because each description holds its address.
    const GClipToSingleRectangle clip(GRect(3, 0, pageWidth, pageHeight), 0, 0, 0);
    std::vector<std::uint8_t> row;
    std::uint64_t coded = 0;
    for (auto _ : state) {
        // The pipeline gets this rectangle through a non-const pointer and the row loop reads its
        // height afterwards, so each iteration starts with a fresh one.
        GRect destination(0, 0, pageWidth, pageHeight);
        GRasterPipelineDescription d;
        d.sourceRectangle = GRect(0, 0, sourceWidth, sourceHeight);
        d.destinationRectangle = &destination;
        d.clip = s.clip ? &clip : nullptr;
        d.bitmap = image->bitmap;
        d.scalingPolicy = static_cast<GScalingPolicy>(s.policy);
        d.forceScaling = GForceScaling::yes;
        // The matrix is set for scale.grey as well; what sets that entry apart is its policy and
        // its final stage.
        d.ditherMatrix = matrix;
        if (s.final == Final::deltaRow)
            d.finalStage.reset(new GDeltaRowStage(1, GRasterEncoderStage::Invert::No));
        else if (s.final == Final::packBits)
            d.finalStage.reset(new GPackBitsStage(1, GRasterEncoderStage::Invert::No));
        else
            d.finalStage.reset(new GUncompressedStage(1, GRasterEncoderStage::Invert::No));
        // The description is moved away here, so it and its final stage are built anew for each
        // page. That set-up is part of the measured time.
        GRasterPipeline pipeline(std::move(d));
        row.resize(pipeline.maxRowBytes());
        // Starting from zero each time makes the counter the size of one page, not the sum over
        // the iterations.
        coded = 0;
        // One call may stand for several page rows, so the loop counts rows covered, not calls. A
        // repeat of 0 counts as 1, which keeps the loop moving to its end.
        for (std::int32_t rows = 0; rows < destination.height();) {
            std::int16_t number = 0;
            std::uint32_t count = 0;
            std::uint8_t repeat = 1, covered = 1;
            pipeline.readRow(row.data(), number, count, repeat, covered);
            // A row of 620 bytes with repeat 2 adds 1240 bytes here and two rows below.
            coded += static_cast<std::uint64_t>(count) * (repeat ? repeat : 1);
            rows += repeat ? repeat : 1;
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.counters["coded"] = static_cast<double>(coded);
    // The rate uses the uncoded page size, not the coded one, so that it can be set against
    // copyOutput, which moves the same number of bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * outputPageBytes(s));
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void copyOutput(benchmark::State& state, std::uint32_t rowBytes)
{
    std::vector<std::uint8_t> page(static_cast<std::size_t>(rowBytes) * pageHeight, 0x5A);
    std::vector<std::uint8_t> out(rowBytes);
    for (auto _ : state) {
        // Copies row by row into one small buffer, as runPipeline reuses its row buffer.
        // ClobberMemory makes each copy count as seen, so that the compiler cannot drop copies
        // that the next one overwrites.
        for (int y = 0; y < pageHeight; ++y) {
            std::memcpy(out.data(), page.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * rowBytes * pageHeight);
}

// Keeps each run's rates so the summary can set them against memcpy of the
// same output bytes.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean and median, and failed runs, stay out of the summary.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto rate = run.counters.find("bytes_per_second");
            auto pages = run.counters.find("pages/s");
            auto coded = run.counters.find("coded");
            // A run without a byte rate has nothing to compare and is not kept; the other two
            // counters fall back to 0.
            if (rate != run.counters.end())
                results_.push_back({run.benchmark_name(), rate->second.value,
                                    pages != run.counters.end() ? pages->second.value : 0.0,
                                    coded != run.counters.end() ? coded->second.value : 0.0});
        }
    }

    void printSummary(const std::map<std::string, std::string>& reference) const
    {
        std::printf("\n%-34s %8s %10s %10s %10s %12s\n", "pipeline", "pages/s", "x memcpy", "t/memcpy",
                    "ms/page", "coded bytes");
        for (const Result& r : results_) {
            // Only names in the reference map get a line, which leaves the memcpy runs themselves
            // out.
            auto ref = reference.find(r.name);
            if (ref == reference.end())
                continue;
            // Stays 0 if the memcpy run was filtered out, and both ratios then print as 0. With
            // repetitions the last matching run wins.
            double memcpyRate = 0;
            for (const Result& other : results_)
                if (other.name == ref->second)
                    memcpyRate = other.rate;
            std::printf("%-34s %8.2f %10.5f %10.1f %10.1f %12.0f\n", r.name.c_str(), r.pages,
                        memcpyRate > 0 ? r.rate / memcpyRate : 0.0, r.rate > 0 ? memcpyRate / r.rate : 0.0,
                        r.pages > 0 ? 1e3 / r.pages : 0.0, r.coded);
        }
    }

private:
    struct Result {
        std::string name;
        double rate;
        double pages;
        double coded;
    };
    std::vector<Result> results_;
};

} // namespace

int main(int argc, char** argv)
{
    // The registered benchmarks hold plain pointers to the image and the matrix, so both must live
    // until RunSpecifiedBenchmarks returns.
    const std::unique_ptr<Image> image = makeImage();
    const GDitherMatrix matrix = makeMatrix();

    struct Entry {
        const char* name;
        Setup setup;
    };
    const Entry entries[] = {
        {"scale.dither.deltarow", {1, Final::deltaRow, false, 1}},
        {"scale.dither.packbits", {1, Final::packBits, false, 1}},
        {"scale.grey", {0, Final::uncompressed, false, 8}},
        {"clip.scale.dither.deltarow", {1, Final::deltaRow, true, 1}},
    };
    std::map<std::string, std::string> reference;
    std::map<std::uint32_t, std::string> copies;
    for (const Entry& e : entries) {
        // The division is exact, since outputPageBytes multiplies whole row bytes by the same
        // height.
        const std::uint32_t rowBytes = outputPageBytes(e.setup) / pageHeight;
        std::string copy = "memcpy/" + std::to_string(rowBytes) + "x" + std::to_string(pageHeight);
        // The insertion succeeds only for a new row size, so the three one-bit entries share
        // memcpy/620x7016 and the grey one gets memcpy/4960x7016.
        if (copies.emplace(rowBytes, copy).second)
            benchmark::RegisterBenchmark(copy.c_str(), copyOutput, rowBytes)->Unit(benchmark::kMillisecond);
        std::string name = std::string("pipeline/") + e.name;
        // The key must equal the name the library reports. Options that add a suffix to it, such
        // as MinTime, would make printSummary pass over the entry.
        reference[name] = copy;
        benchmark::RegisterBenchmark(name.c_str(), runPipeline, image.get(), &matrix, e.setup)
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Reads what ReportRuns gathered, so it has to come after the run.
    reporter.printSummary(reference);
    benchmark::Shutdown();
    benchnote::leftOut("the journal, page filters and printer language around the raster pipeline, the output channel and process start-up");
    return 0;
}
