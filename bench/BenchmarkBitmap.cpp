// Row extraction and dithering on whole A4 pages at 600 dpi, each next to
// a memcpy of the same rows in the same run.
//
// Pages (4960 x 7016 pixels):
//   rgb24    24 bits, smooth shading with noise, blue-first
//   rgb16    16 bits, 5-5-5, the same picture
//   grey8    8 bits, the same picture as grey levels
//   mono1    1 bit, random bits
//   index4   4 bits, sixteen-grey palette
//
// After the usual table a summary gives MB/s of source bytes, the ratio to
// memcpy of that page and ms per page.

#include "LeftOut.h"
#include "GBitmap.h"
#include "GDitherMatrix.h"
#include "GDitherStage.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "RWTPtrOrderedVector.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds synthetic page bitmaps in memory and times row-by-row extraction and dithering of them
// with Google Benchmark. main makes the pages first and registers the timed functions with raw
// pointers to them, so the pages have to outlive the run. Every timed function that completes
// reports whole source pages as bytes processed, which gives operations on the same page
// comparable rates. The reporter collects those rates while the usual table prints, and afterwards
// matches them by the page name that ends each benchmark name.
constexpr std::int16_t pageWidth = 4960;
constexpr std::int16_t pageHeight = 7016;

struct Page {
    std::string name;
    std::uint8_t bpp;
    std::uint32_t rowBytes;
    std::vector<std::uint8_t> bytes;
    GBitmap bitmap;
};

// Spreads the greys evenly from 0 to 255: with 16 entries the step is 17, so entry 1 is 17 and
// entry 15 is 255. Needs at least two entries, since the divisor is entries - 1.
GPaletteTable* greyPalette(int entries)
{
    std::vector<GRGBColor> colours;
    for (int i = 0; i < entries; ++i) {
        auto v = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        colours.emplace_back(v, v, v, 255);
    }
    RWTPtrOrderedVector<GColor> list;
    // Addresses are taken after the vector has stopped growing; taken during the first loop, they
    // could be left dangling by a reallocation.
    for (GRGBColor& c : colours)
        list.append(&c);
    return new GPaletteTable(list);
}

std::unique_ptr<Page> makePage(const std::string& name, std::uint8_t bpp)
{
    auto p = std::make_unique<Page>();
    p->name = name;
    p->bpp = bpp;
    // Rounds up to whole bytes with no further padding, which is what rowAlignment = 1 declares
    // below: 620 bytes a row at 1 bit, 2480 at 4 bits, 14880 at 24 bits.
    p->rowBytes = (static_cast<std::uint32_t>(bpp) * pageWidth + 7) / 8;
    p->bytes.assign(static_cast<std::size_t>(p->rowBytes) * pageHeight, 0);
    // The fixed seed makes runs repeatable. The colour loop draws three numbers a pixel whatever
    // the depth, so the non-mono pages get the same noise and hence the same picture.
    std::mt19937 rng(11);
    for (int y = 0; y < pageHeight; ++y) {
        std::uint8_t* r = p->bytes.data() + static_cast<std::size_t>(y) * p->rowBytes;
        if (bpp == 1) {
            for (std::uint32_t i = 0; i < p->rowBytes; ++i)
                r[i] = static_cast<std::uint8_t>(rng());
            continue;
        }
        for (int x = 0; x < pageWidth; ++x) {
            std::uint8_t c[3];
            // The sum can pass 255 and wraps in the cast, so the shading restarts from dark
            // instead of saturating.
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<std::uint8_t>(x / 20 + y / 28 + k * 40 + rng() % 4);
            if (bpp == 24) {
                std::memcpy(r + x * 3, c, 3);
            } else if (bpp == 16) {
                // Keeps the top five bits of each channel, with c[0] lowest, and stores the low
                // byte first. For c = {8, 16, 24} the value is 3 << 10 | 2 << 5 | 1 = 0x0C41,
                // stored as 41 0C.
                auto v = static_cast<std::uint16_t>((c[2] >> 3) << 10 | (c[1] >> 3) << 5 | (c[0] >> 3));
                r[x * 2] = static_cast<std::uint8_t>(v);
                r[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else if (bpp == 8) {
                r[x] = c[1];
            } else if (bpp == 4) {
                // Even columns take the high nibble and odd ones the low. The OR relies on the
                // buffer having been zeroed; at x = 5 a level of 0xB7 puts 0xB in the low nibble
                // of byte 2.
                r[x / 2] = static_cast<std::uint8_t>(r[x / 2] | ((c[1] >> 4) << ((x & 1) ? 0 : 4)));
            }
        }
    }
    GBitmapDescription d;
    d.bits = p->bytes.data();
    d.byteSize = static_cast<std::uint32_t>(p->bytes.size());
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, pageWidth, pageHeight);
    d.bitsPerPixel = bpp;
    d.planes = 1;
    d.palette = bpp == 4 ? greyPalette(16) : nullptr;
    p->bitmap = GBitmap(d);
    return p;
}

void copyPage(benchmark::State& state, const Page* page)
{
    std::vector<std::uint8_t> out(page->rowBytes);
    for (auto _ : state) {
        for (int y = 0; y < pageHeight; ++y) {
            std::memcpy(out.data(), page->bytes.data() + static_cast<std::size_t>(y) * page->rowBytes,
                        page->rowBytes);
            // Together these two calls keep the compiler from dropping copies whose result is
            // never read.
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page->bytes.size()));
}

void extractPage(benchmark::State& state, const Page* page, std::int16_t first, std::int32_t mode)
{
    std::vector<std::uint8_t> out(page->bitmap.rowBytesFor(first, pageWidth));
    for (auto _ : state) {
        for (std::int16_t y = 0; y < pageHeight; ++y) {
            page->bitmap.extractRow(out.data(), first, pageWidth, y, mode);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    // Counts the full stored page even when extraction starts at column 3, so the rate stays
    // relative to the same bytes as memcpy.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page->bytes.size()));
}

// The first stage of a dither chain: rows of a page bitmap as they are.
class PageRows : public GRasterStage {
public:
    explicit PageRows(const Page* page) : page_(page) {}
    std::int32_t readRow(std::uint8_t* row, std::int16_t& number, std::uint32_t& count, std::uint8_t& repeat,
                         std::uint8_t& covered) override
    {
        // Past the last row the count is 0. The position never rewinds, so one object serves a
        // single pass and ditherPage makes a new one for each iteration.
        count = next_ < pageHeight ? page_->bitmap.extractRow(row, 0, pageWidth, next_, 3) : 0;
        number = next_++;
        repeat = covered = 1;
        return 0;
    }
    std::uint32_t maxRowBytes() const override { return page_->rowBytes; }
    GRect bounds() const override { return GRect(0, 0, pageWidth, pageHeight); }
    std::uint8_t bitsPerPixel() const override { return page_->bpp; }
    GPaletteTable* palette() const override { return page_->bitmap.palette(); }

private:
    const Page* page_;
    std::int16_t next_ = 0;
};

void ditherPage(benchmark::State& state, const Page* page)
{
    // A 16 x 16 dispersed-dot matrix.
    std::uint8_t thresholds[256];
    for (int i = 0; i < 256; ++i) {
        int x = i % 16, y = i / 16, v = 0;
        // Interleaves the bits of x ^ y and y in reverse order, so the lowest coordinate bits
        // weigh most and neighbours get distant thresholds. The top left 2 x 2 cells come out as
        // 0, 128 over 192, 64.
        for (int bit = 0; bit < 4; ++bit)
            v |= (((x ^ y) >> bit & 1) << (2 * (3 - bit) + 1)) | ((y >> bit & 1) << (2 * (3 - bit)));
        thresholds[i] = static_cast<std::uint8_t>(v);
    }
    // Built before the loop, so making the matrix is not timed, while setting up the stage and its
    // output buffer is.
    GDitherMatrix matrix(16, 16, thresholds, 600, 0);
    for (auto _ : state) {
        PageRows rows(page);
        GDitherStage dither(GRect(0, 0, pageWidth, pageHeight), &matrix);
        dither.setSource(&rows);
        if (!dither.begin()) {
            state.SkipWithError("begin failed");
            return;
        }
        std::vector<std::uint8_t> out(dither.maxRowBytes());
        for (int y = 0; y < pageHeight; ++y) {
            std::int16_t number;
            std::uint32_t count;
            std::uint8_t repeat = 1, covered = 1;
            dither.readRow(out.data(), number, count, repeat, covered);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page->bytes.size()));
}

// Keeps each run's rate so the summary can set it against memcpy of its page.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Leaves out the mean and median rows that repetitions add, and failed runs, which
            // have no usable rate.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                results_.push_back({run.benchmark_name(), rate->second.value});
        }
    }

    void printSummary(const std::map<std::string, double>& pageBytes) const
    {
        std::printf("\n%-32s %10s %10s %10s\n", "operation/page", "MB/s", "x memcpy", "ms/page");
        for (const auto& [name, rate] : results_) {
            std::string page = name.substr(name.rfind('/') + 1);
            double memcpyRate = 0;
            // Without a break the last memcpy run of the page wins. If a filter excluded memcpy,
            // the rate stays 0 and the ratio prints as 0.
            for (const auto& [other, otherRate] : results_)
                if (other == "memcpy/" + page)
                    memcpyRate = otherRate;
            // Bytes over bytes per second gives seconds, times 1e3 for ms: grey8 has 34,799,360
            // bytes, so 10,000 MB/s shows as 3.48 ms.
            std::printf("%-32s %10.0f %10.3f %10.2f\n", name.c_str(), rate / 1e6,
                        memcpyRate > 0 ? rate / memcpyRate : 0.0, pageBytes.at(page) / rate * 1e3);
        }
    }

private:
    std::vector<std::pair<std::string, double>> results_;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::unique_ptr<Page>> pages;
    pages.push_back(makePage("rgb24", 24));
    pages.push_back(makePage("rgb16", 16));
    pages.push_back(makePage("grey8", 8));
    pages.push_back(makePage("index4", 4));
    pages.push_back(makePage("mono1", 1));

    std::map<std::string, double> pageBytes;
    auto add = [](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(name.c_str(), args...)->Unit(benchmark::kMillisecond);
    };
    for (const auto& page : pages) {
        const Page* p = page.get();
        pageBytes[p->name] = static_cast<double>(p->bytes.size());
        add("memcpy/" + p->name, copyPage, p);
        if (p->bpp >= 16) {
            add("extract.grey/" + p->name, extractPage, p, std::int16_t{0}, std::int32_t{0});
            add("extract.bgr/" + p->name, extractPage, p, std::int16_t{0}, std::int32_t{2});
            add("extract.rgb/" + p->name, extractPage, p, std::int16_t{0}, std::int32_t{3});
        } else {
            add("extract/" + p->name, extractPage, p, std::int16_t{0}, std::int32_t{3});
        }
        // Column 3 falls inside a byte at these depths (bit 3 at 1 bit, bit 12 at 4 bits), so this
        // times a start off a byte boundary.
        if (p->bpp == 1 || p->bpp == 4)
            add("extract.from3/" + p->name, extractPage, p, std::int16_t{3}, std::int32_t{3});
        if (p->bpp <= 8)
            add("dither16x16/" + p->name, ditherPage, p);
    }

    // Removes the flags the library knows from argv, so whatever remains is reported as
    // unrecognised and ends the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(pageBytes);
    benchmark::Shutdown();
    benchnote::leftOut("the commands, page filters and back-ends that use these bitmap operations, the output channel and process start-up");
    return 0;
}
