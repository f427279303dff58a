// Every glyph outline of DejaVuSans taken from the TrueType reader (glyf
// bytes through loca, composites walked, reader caching off, decoded to
// points) next to FreeType loading the same glyphs unscaled and unhinted
// in the same run. The summary prints the reader's time per font as a
// ratio to FreeType's; the goal is a ratio of 2 or less.
//
// Then DejaVuSans with its table directory padded to the 65,535 records it
// can hold (as the fuzz corpus's padded seed) is opened and two characters
// measured and outlined, next to a copy of the same bytes and to the same
// work on the unpadded file: the directory is read once, in n log n, so the
// padded file costs a small multiple of copying it (budget 100x).
//
// Last, the glyph index of every code of U+0020..U+04FF through the
// reader (caching on, as the fonts use it) next to FreeType's character
// map lookup of the same codes: the reader parses its character map once
// and answers each code from it.

#include "GDataBuffer.h"
#include "GlyfOutline.h"
#include "LeftOut.h"
#include "SfntDirectory.h"
#include "SfntFont.h"
#include "SfntMemoryReader.h"
#include "SfntSubset.h"
#include "StandInRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

const char* const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void readerGlyphs(benchmark::State& state, renderer::SfntMemoryReader* reader, std::uint16_t glyphs)
{
    const glyf::Fetch fetch = [reader](std::uint16_t glyph, std::vector<std::uint8_t>& bytes) {
        GDataBuffer* raw = nullptr;
        const std::uint32_t n = reader->glyphData(0, 0, glyph, raw);
        const std::unique_ptr<GDataBuffer> b(raw);
        if (!b)
            return false;
        bytes.assign(b->data(), b->data() + n);
        return true;
    };
    glyf::Outline outline;
    for (auto _ : state) {
        std::size_t points = 0;
        for (std::uint16_t g = 0; g < glyphs; ++g) {
            if (!glyf::decode(fetch, g, outline)) {
                state.SkipWithError("a glyph could not be read");
                return;
            }
            points += outline.points.size();
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * glyphs);
}

void freeTypeGlyphs(benchmark::State& state, FT_Face face, std::uint16_t glyphs)
{
    for (auto _ : state) {
        std::size_t points = 0;
        for (std::uint16_t g = 0; g < glyphs; ++g) {
            if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
                state.SkipWithError("FreeType could not load a glyph");
                return;
            }
            points += static_cast<std::size_t>(face->glyph->outline.n_points);
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * glyphs);
}

// `font` with its directory padded to 65,535 records by empty tables.
renderer::FontBytes paddedCopy(const std::vector<std::uint8_t>& font)
{
    const sfntdirectory::Directory own = sfntdirectory::parse(font);
    if (!own.ok())
        return nullptr;
    std::vector<sfntsubset::Table> tables;
    for (std::uint32_t i = 0; tables.size() + own.tables.size() < 0xFFFF; ++i)
        tables.push_back({0x7A000000u | i, {}, sfntsubset::Listing::tagOnly});
    for (const sfntdirectory::Table& t : own.tables)
        tables.push_back({t.tag, own.bytes(font, t.tag)});
    return std::make_shared<const std::vector<std::uint8_t>>(sfntsubset::build(tables).bytes);
}

// Opens `file` and measures and outlines 'A' and 'B', as a job printing
// two characters in a downloaded font does.
void openAndTwoCharacters(benchmark::State& state, const renderer::FontBytes* file)
{
    for (auto _ : state) {
        const renderer::ParsedFont font = renderer::SfntFont::parse(*file);
        const std::unique_ptr<renderer::SfntGlyphSource> source(
            renderer::SfntGlyphSource::fromMetrics(font, 50, 'A', 'B'));
        const renderer::SfntMemoryReader reader(1, font);
        std::size_t bytes = 0;
        for (const std::uint16_t code : {'A', 'B'})
            bytes += font->outline(font->glyphOf(code)).size();
        if (!source || bytes == 0) {
            state.SkipWithError("the font cannot be read");
            return;
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void copyOf(benchmark::State& state, const renderer::FontBytes* file)
{
    std::vector<std::uint8_t> to((*file)->size());
    for (auto _ : state) {
        std::memcpy(to.data(), (*file)->data(), to.size());
        benchmark::ClobberMemory();
    }
}

constexpr std::uint16_t firstCode = 0x20, lastCode = 0x4FF;

void readerGlyphIndexes(benchmark::State& state, renderer::SfntMemoryReader* reader)
{
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint32_t code = firstCode; code <= lastCode; ++code)
            sum += reader->glyphIndex(0, 0, static_cast<std::uint16_t>(code), 16);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (lastCode - firstCode + 1));
}

void freeTypeGlyphIndexes(benchmark::State& state, FT_Face face)
{
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint32_t code = firstCode; code <= lastCode; ++code)
            sum += FT_Get_Char_Index(face, code);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (lastCode - firstCode + 1));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void printRatio() const
    {
        auto ours = times_.find("reader/DejaVuSans");
        auto theirs = times_.find("freetype/DejaVuSans");
        if (ours == times_.end() || theirs == times_.end() || theirs->second <= 0)
            return;
        std::printf("\nreader / FreeType, all DejaVuSans glyphs: %.2fx (goal: 2.00x or less)\n",
                    ours->second / theirs->second);
    }
    void printPadded() const
    {
        auto padded = times_.find("font/padded-65535");
        auto plain = times_.find("font/DejaVuSans");
        auto copy = times_.find("copy/padded-65535");
        if (padded == times_.end() || plain == times_.end() || copy == times_.end() || copy->second <= 0 ||
            plain->second <= 0)
            return;
        std::printf("65,535-record directory, open and two characters: %.3f ms, %.1fx a copy of the file "
                    "(budget: 100x or less), %.0fx the unpadded file\n",
                    padded->second / 1e3, padded->second / copy->second, padded->second / plain->second);
    }

    void printGlyphIndexes() const
    {
        auto ours = times_.find("glyphIndex/DejaVuSans");
        auto theirs = times_.find("freetype-charmap/DejaVuSans");
        if (ours == times_.end() || theirs == times_.end() || theirs->second <= 0)
            return;
        std::printf("glyph indexes of U+0020..U+04FF, reader / FreeType: %.2fx\n",
                    ours->second / theirs->second);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    renderer::FontBytes bytes = renderer::readFontFile(fontPath);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!bytes || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "%s cannot be read\n", fontPath);
        return 1;
    }
    renderer::SfntMemoryReader reader(1, bytes);
    reader.setCachingAllowed(false);
    std::uint16_t glyphs = 0;
    reader.glyphCount(0, glyphs);

    benchmark::RegisterBenchmark("reader/DejaVuSans", readerGlyphs, &reader, glyphs)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("freetype/DejaVuSans", freeTypeGlyphs, face, glyphs)
        ->Unit(benchmark::kMillisecond);
    const renderer::FontBytes plain = bytes;
    const renderer::FontBytes padded = paddedCopy(*bytes);
    if (!padded) {
        std::fprintf(stderr, "%s cannot be padded\n", fontPath);
        return 1;
    }
    benchmark::RegisterBenchmark("font/padded-65535", openAndTwoCharacters, &padded)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("copy/padded-65535", copyOf, &padded)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("font/DejaVuSans", openAndTwoCharacters, &plain)
        ->Unit(benchmark::kMicrosecond);
    renderer::SfntMemoryReader mapped(2, bytes);
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        std::fprintf(stderr, "%s has no Unicode character map\n", fontPath);
        return 1;
    }
    benchmark::RegisterBenchmark("glyphIndex/DejaVuSans", readerGlyphIndexes, &mapped)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("freetype-charmap/DejaVuSans", freeTypeGlyphIndexes, face)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    reporter.printPadded();
    reporter.printGlyphIndexes();
    benchmark::Shutdown();
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    benchnote::leftOut("the fonts, page filters and back-ends around the reader, the output channel and process start-up");
    return 0;
}
