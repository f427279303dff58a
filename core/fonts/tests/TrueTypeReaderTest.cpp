// The TrueType reader over fonts built in memory: which tables it needs,
// when it caches (counted through the stand-in's platform calls), how it
// finds outlines and metrics, and how it treats damaged glyph data.

#include "GDataBuffer.h"
#include "GFontInfo.h"
#include "GTTTableCache.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using renderer::SfntMemoryReader;
using T = GTrueTypeReader::Table;

renderer::FontBytes bytesOf(const std::vector<std::pair<std::string, sfnt::Bytes>>& tables)
{
    return std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(tables));
}

// The reader locked for the test's whole life, as GTTFontFile would hold it.
class ReaderTest : public ::testing::Test {
protected:
    // The counters are reset after construction, so a test sees only the platform calls made by
    // the methods it runs itself. The id 7 has no meaning to the tests, since no pool is involved.
    std::unique_ptr<SfntMemoryReader> open(const std::vector<std::pair<std::string, sfnt::Bytes>>& tables)
    {
        auto r = std::make_unique<SfntMemoryReader>(7, bytesOf(tables));
        r->calls().reset();
        return r;
    }
    // Glyph 0 is empty, 1 and 2 are simple with different lengths, and 3 is a composite of both.
    // The space maps to the empty glyph. longOffsets picks the form of the loca table, which a
    // reader must handle without any change in its results.
    static std::vector<std::pair<std::string, sfnt::Bytes>> smallFont(bool longOffsets = false)
    {
        return sfnt::fontTables(
            {sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::simpleGlyph(5), sfnt::compositeGlyph({1, 2})},
            {{'A', 1}, {'B', 2}, {'C', 3}, {' ', 0}}, longOffsets);
    }
    drvtest::TestPlatformFactory platform_;
    GFontInfo info_{};
};

TEST_F(ReaderTest, TagsAreFileOrderBytesReadLittleEndian)
{
    // The letters c, m, a, p are the bytes 63 6D 61 70 in the file. Read with the low byte first
    // they give 0x70616D63, the reverse of the usual big-endian notation.
    EXPECT_EQ(GTrueTypeReader::tagOf(T::cmap), 0x70616D63u);
    EXPECT_EQ(GTrueTypeReader::tagOf(T::os2), 0x322F534Fu);
    EXPECT_EQ(GTrueTypeReader::tagOf(T::pclt), 0x544C4350u);
    EXPECT_EQ(GTrueTypeReader::tagOf(25), 0u) << "the tag table ends with a zero word";
}

TEST_F(ReaderTest, EveryRequiredTableIsNeeded)
{
    EXPECT_EQ(open(smallFont())->hasRequiredTables(0), 1);
    for (const char* missing :
         {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"}) {
        SCOPED_TRACE(missing);
        auto tables = smallFont();
        std::erase_if(tables, [missing](const auto& t) { return t.first == missing; });
        EXPECT_EQ(open(tables)->hasRequiredTables(0), 0);
    }
}

// loads counts reads of a whole table and partLoads reads of a range, so the pair shows which way
// the bytes came. result is the number of bytes delivered, 0 for a refused range.
struct PartCase {
    const char* name;
    std::uint32_t tableSize;
    std::uint32_t offset;
    std::uint32_t length;
    bool caching;
    std::uint32_t result;
    bool cachedAfter;
    std::uint32_t loads, partLoads;
};

TEST_F(ReaderTest, ReadTablePartCachesWholeTablesBelowTheLimit)
{
    // With 100 bytes, 96 + 4 = 100 still fits and 97 + 4 = 101 does not. In 32 bits 0xFFFFFFFE + 4
    // wraps round to 2, which would pass a plain comparison with the size, so the check must not
    // rely on that sum. The size limit is exclusive: 249,999 bytes cost one whole load, 250,000
    // one partial load and no cache entry.
    const PartCase cases[] = {
        {"range ends at the table's end", 100, 96, 4, true, 4, true, 1, 0},
        {"range past the end", 100, 97, 4, true, 0, false, 0, 0},
        {"offset sum past 32 bits", 100, 0xFFFFFFFE, 4, true, 0, false, 0, 0},
        {"249,999 bytes are cached", 249999, 10, 4, true, 4, true, 1, 0},
        {"250,000 bytes are read piecewise", 250000, 10, 4, true, 4, false, 0, 1},
        {"caching not allowed", 100, 0, 4, false, 4, false, 0, 1},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto tables = smallFont();
        tables.emplace_back("kern", sfnt::Bytes(c.tableSize, 0x5A));
        auto r = open(tables);
        r->setCachingAllowed(c.caching);
        std::uint8_t out[4] = {};
        EXPECT_EQ(r->readTablePart(0, T::kern, c.offset, 1, out, c.length), c.result);
        if (c.result) {
            EXPECT_EQ(out[3], 0x5A);
        }
        // The cache pointer is tested first because a reader that has cached nothing may not have
        // one.
        EXPECT_EQ(r->tableCache() && r->tableCache()->holds(T::kern), c.cachedAfter ? 1 : 0);
        EXPECT_EQ(r->calls().loads.load(), c.loads);
        EXPECT_EQ(r->calls().partLoads.load(), c.partLoads);
        if (c.cachedAfter) {
            r->calls().reset();
            EXPECT_EQ(r->readTablePart(0, T::kern, 0, 1, out, 4), 4u);
            EXPECT_EQ(r->calls().sizes + r->calls().loads + r->calls().partLoads, 0u)
                << "served from the cache";
        }
    }
}

TEST_F(ReaderTest, ReadTableCachesMissingTablesAndSkipsLargeOnes)
{
    auto tables = smallFont();
    tables.emplace_back("kern", sfnt::Bytes(250000, 1));
    auto r = open(tables);

    GDataBuffer* raw = nullptr;
    EXPECT_EQ(r->readTable(0, T::mort, 1, raw), 0u);
    ASSERT_NE(raw, nullptr) << "first an empty buffer";
    EXPECT_EQ(raw->length(), 0u);
    delete raw;
    EXPECT_EQ(r->tableCache()->holds(T::mort), 1) << "a missing table is cached as empty";
    r->calls().reset();
    EXPECT_EQ(r->readTable(0, T::mort, 1, raw), 0u);
    EXPECT_EQ(raw, nullptr) << "then no buffer";
    EXPECT_EQ(r->calls().sizes.load(), 0u) << "the platform is not asked again";

    EXPECT_EQ(r->readTable(0, T::kern, 1, raw), 250000u);
    std::unique_ptr<GDataBuffer> big(raw);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->ownsData(), 1) << "a table at the limit is handed over, not cached";
    EXPECT_EQ(r->tableCache()->holds(T::kern), 0);

    // Four glyphs with 4 bytes each make 16. The returned buffer points into the reader's cache,
    // so it must not outlive the reader; small is declared after r and is therefore destroyed
    // first.
    EXPECT_EQ(r->readTable(0, T::hmtx, 1, raw), 16u);
    std::unique_ptr<GDataBuffer> small(raw);
    EXPECT_EQ(small->ownsData(), 0) << "the caller views the cached bytes";
    EXPECT_EQ(r->tableCache()->holds(T::hmtx), 1);

    // Preloading keeps tables of any size.
    auto big2 = tables;
    big2.emplace_back("fpgm", sfnt::Bytes(260000, 2));
    auto p = open(big2);
    EXPECT_EQ(p->preloadTables(0, 0), 1);
    EXPECT_EQ(p->tableCache()->sizeOf(T::fpgm), 260000u);
    EXPECT_EQ(p->tableCache()->holds(T::mort), 1);
}

TEST_F(ReaderTest, GlyphOutlinesComeThroughLocaInBothFormats)
{
    for (bool longOffsets : {false, true}) {
        SCOPED_TRACE(longOffsets ? "long loca" : "short loca");
        auto r = open(smallFont(longOffsets));
        const sfnt::Bytes five = sfnt::simpleGlyph(5);
        GDataBuffer* raw = nullptr;
        ASSERT_EQ(r->glyphData(0, 1, 2, raw), five.size());
        std::unique_ptr<GDataBuffer> g(raw);
        EXPECT_TRUE(std::equal(five.begin(), five.end(), g->data()));
        const std::uint32_t offset = r->glyphOffset(0, 2);
        // Glyph 0 is empty and glyph 1 starts at 0, so glyph 2 starts at glyph 1's length rounded
        // up to an even number; 17 would become 18. The short loca form stores half the offset and
        // cannot express an odd one.
        EXPECT_EQ(offset, (sfnt::simpleGlyph(3).size() + 1) & ~1u);

        r->calls().reset();
        EXPECT_EQ(r->glyphData(0, 1, 2, raw), five.size());
        delete raw;
        EXPECT_EQ(r->calls().sizes + r->calls().loads + r->calls().partLoads, 0u) << "a cached outline";

        EXPECT_EQ(r->glyphData(0, 1, 0, raw), 0u);
        ASSERT_NE(raw, nullptr) << "an empty outline is an empty buffer";
        EXPECT_EQ(raw->length(), 0u);
        delete raw;
    }
}

TEST_F(ReaderTest, DamagedLocaEntries)
{
    auto tables = smallFont();
    // Glyph 1's next offset below its own, glyph 2's end beyond glyf.
    auto& loca =
        std::find_if(tables.begin(), tables.end(), [](auto& t) { return t.first == "loca"; })->second;
    sfnt::Be patch{loca};
    // Positions are in bytes and short entries hold half the offset. Entry 1, at byte 2, becomes
    // 0x100, so glyph 1 starts at 512 while entry 2, its end, keeps its smaller value. Entry 3, at
    // byte 6, becomes 0x7FFF and puts glyph 2's end at 65,534, far past glyf. The first case gives
    // an empty buffer, the second gives none.
    patch.at16(2, 0x100).at16(6, 0x7FFF);
    loca = patch.out;
    auto r = open(tables);
    GDataBuffer* raw = nullptr;
    EXPECT_EQ(r->glyphData(0, 1, 1, raw), 0u);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->length(), 0u) << "a next offset below the glyph's gives an empty outline";
    delete raw;
    EXPECT_EQ(r->glyphData(0, 1, 2, raw), 0u);
    EXPECT_EQ(raw, nullptr) << "an outline past the end of glyf is refused";
    EXPECT_EQ(r->glyphData(0, 1, 9000, raw), 0u) << "a glyph past the end of loca";
    EXPECT_EQ(raw, nullptr);
}

TEST_F(ReaderTest, PreparingGlyphsWalksCompositesAndRendersOnlyWhenAsked)
{
    auto r = open(smallFont());
    // Glyph 3 is a composite of 1 and 2. Their outlines are loaded on the way, but only the glyph
    // asked for is drawn, so the render count is 1 and not 3.
    EXPECT_EQ(r->prepareGlyph(0, 3, 'C', 1, 16, info_, 0), 1);
    EXPECT_EQ(r->calls().renders.load(), 1u) << "components are not rendered";
    EXPECT_EQ(r->lastRender().glyphOrCode, 3) << "encoding 16 renders by glyph index";
    EXPECT_EQ(r->lastRender().value6, 16);
    GDataBuffer* raw = nullptr;
    EXPECT_EQ(r->cachedGlyphData(1, raw), 1) << "the components' outlines are cached";
    delete raw;

    EXPECT_EQ(r->prepareGlyph(0, 2, 'B', 1, 0, info_, 0), 1);
    EXPECT_EQ(r->lastRender().glyphOrCode, 'B') << "other encodings render by code";

    r->calls().reset();
    EXPECT_EQ(r->prepareGlyph(0, 0, ' ', 1, 16, info_, 0), 1) << "an empty outline succeeds";
    EXPECT_EQ(r->calls().renders.load(), 0u) << "and renders nothing";

    EXPECT_EQ(r->prepareGlyph(0, 2, 'B', 0, 16, info_, 0), 1);
    EXPECT_EQ(r->calls().renders.load(), 0u) << "render 0 loads the outline only";

    // The outline of glyph 1 can be read, so the missing image alone turns the result into 0.
    r->failRenderingOf('A');
    EXPECT_EQ(r->prepareGlyph(0, 1, 'A', 1, 16, info_, 0), 0) << "no image is a failure";
}

TEST_F(ReaderTest, BrokenCompositesFail)
{
    struct Case {
        const char* name;
        sfnt::Bytes glyph;
    };
    sfnt::Bytes cut = sfnt::compositeGlyph({1, 1});
    cut.resize(cut.size() - 3);
    // Each glyph starts with component 1, which is readable, so the failure comes from what
    // follows it. The case glyph is placed at index 3, which makes the last row refer to itself.
    // Nothing may be rendered, even though part of each composite was found.
    const Case cases[] = {
        {"component glyph past loca", sfnt::compositeGlyph({1, 900})},
        {"component record cut short", cut},
        {"composite naming itself", sfnt::compositeGlyph({1, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = open(sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::simpleGlyph(4), c.glyph},
                                       {{'A', 3}}));
        EXPECT_EQ(r->prepareGlyph(0, 3, 'A', 1, 16, info_, 0), 0);
        EXPECT_EQ(r->calls().renders.load(), 0u);
    }
}

// Counts the outline reads of a walk. Past `limit` it answers failure, so
// a walk that revisits shared components ends with a count, not a hang.
class CountingReader : public SfntMemoryReader {
public:
    using SfntMemoryReader::SfntMemoryReader;
    static constexpr std::uint32_t limit = 100000;
    std::uint32_t glyphData(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                            GDataBuffer*& buffer) override
    {
        buffer = nullptr;
        // prepareGlyph reads outlines through this virtual method, so a whole walk is counted
        // without touching the walk itself. The buffer is cleared first because the failing branch
        // does not reach the base method, and the caller must not find an old pointer in it.
        return ++reads > limit ? 0 : SfntMemoryReader::glyphData(fontHandle, useCache, glyph, buffer);
    }
    std::uint32_t reads = 0;
};

TEST_F(ReaderTest, CompositeWalksReadEachComponentOnceAndAreBounded)
{
    // Glyph 1 is prepared; glyph 0 is empty.
    std::vector<sfnt::Bytes> fanOut{sfnt::Bytes{}};
    // Glyph g names glyph g + 1 four times, and glyph 17 is the simple one that ends the chain. A
    // walk that followed every copy would reach it 4^16 times, about 4.3 billion.
    for (std::uint16_t g = 1; g <= 16; ++g)
        fanOut.push_back(
            sfnt::compositeGlyph({static_cast<std::uint16_t>(g + 1), static_cast<std::uint16_t>(g + 1),
                                  static_cast<std::uint16_t>(g + 1), static_cast<std::uint16_t>(g + 1)}));
    fanOut.push_back(sfnt::simpleGlyph(3));
    const auto copies = [](std::size_t n) {
        return std::vector<sfnt::Bytes>{sfnt::Bytes{}, sfnt::compositeGlyph(std::vector<std::uint16_t>(n, 2)),
                                        sfnt::simpleGlyph(3)};
    };
    struct Case {
        const char* name;
        std::vector<sfnt::Bytes> glyphs;
        std::int32_t prepared;
        std::uint32_t reads;
    };
    // A glyph is read once however often it is named. The fan-out costs 17 reads, glyphs 1 to 17,
    // and is still refused. In the second row, glyphs 1 to 5 give 5 reads for all the shared
    // parts. In the loop, glyphs 1 and 2 are read once each before the return to glyph 1 fails.
    const Case cases[] = {
        {"16 levels of four copies of the next: 4^16 copies in all", fanOut, 0, 17},
        {"two composites sharing two accents, each used twice",
         {sfnt::Bytes{}, sfnt::compositeGlyph({2, 3, 2, 3}), sfnt::compositeGlyph({4, 5}),
          sfnt::compositeGlyph({4, 5}), sfnt::simpleGlyph(3), sfnt::simpleGlyph(4)},
         1,
         5},
        {"a component holding the glyph that holds it",
         {sfnt::Bytes{}, sfnt::compositeGlyph({2}), sfnt::compositeGlyph({1})},
         0,
         2},
        {"as many copies of one glyph as allowed", copies(GTrueTypeReader::maxCompositeComponents), 1, 2},
        // More records than one glyph may hold: refused before any component is read.
        {"one copy more", copies(GTrueTypeReader::maxCompositeComponents + 1), 0, 1},
    };
    if (std::getenv("UPDATE_GOLDEN")) { // a seed of the TrueType fuzz target
        const sfnt::Bytes seed = sfnt::build(sfnt::fontTables(fanOut, {{'A', 1}}));
        std::ofstream(std::string(DRV_SOURCE_DIR) + "/core/fonts/fuzz/corpus-truetype/composite-fan-out.ttf",
                      std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingReader r(7, bytesOf(sfnt::fontTables(c.glyphs, {{'A', 1}})));
        EXPECT_EQ(r.prepareGlyph(0, 1, 'A', 1, 16, info_, 0), c.prepared);
        EXPECT_EQ(r.reads, c.reads) << "outline reads";
        EXPECT_EQ(r.calls().renders.load(), c.prepared ? 1u : 0u);
    }
}

TEST_F(ReaderTest, MetricsAreReadOnceAndRaiseTheVersion)
{
    auto tables = smallFont();
    // Two long metrics, then bearings for glyphs 2 and 3.
    for (auto& t : tables) {
        if (t.first == "hhea")
            t.second = sfnt::metricsHeader(2);
        // Two long metrics take 8 bytes and two bearings 4, so the table ends at 12. Glyphs from 2
        // on share the last advance, 700, and have their bearing at 8 + 2 * (glyph - 2): byte 8
        // for glyph 2, byte 10 for glyph 3. Glyph 4 would start at byte 12, the end of the table,
        // and fails.
        if (t.first == "hmtx")
            t.second = sfnt::hmtx({{600, 5}, {700, 6}}, {-7, -8});
    }
    // The header announces no long metrics although vmtx contains one. There is then no last
    // advance to fall back on, so the reader must refuse before it looks for one.
    tables.emplace_back("vhea", sfnt::metricsHeader(0));
    tables.emplace_back("vmtx", sfnt::hmtx({{1, 1}}));
    auto r = open(tables);

    struct Case {
        std::uint16_t glyph;
        std::uint16_t advance;
        std::int16_t bearing;
    };
    for (const Case c : {Case{0, 600, 5}, Case{1, 700, 6}, Case{2, 700, -7}, Case{3, 700, -8}}) {
        SCOPED_TRACE(c.glyph);
        std::uint16_t advance = 0;
        std::int16_t bearing = 0;
        ASSERT_EQ(r->horizontalMetrics(0, c.glyph, advance, bearing), 1);
        EXPECT_EQ(advance, c.advance);
        EXPECT_EQ(bearing, c.bearing);
    }
    std::uint16_t advance = 0;
    std::int16_t bearing = 0;
    EXPECT_EQ(r->horizontalMetrics(0, 4, advance, bearing), 0) << "a bearing past hmtx";
    EXPECT_EQ(r->verticalMetrics(0, 0, advance, bearing), 0) << "no long metrics answers failure";

    std::uint16_t count = 0;
    std::int16_t descender = 0;
    // The version is taken after the metric calls above, so the rise of 2 belongs to the next two
    // calls alone, one for each value read for the first time. A repeated call answers from memory
    // and leaves the version as it is.
    const std::uint32_t before = r->version();
    ASSERT_EQ(r->glyphCount(0, count), 1);
    ASSERT_EQ(r->typoDescender(0, descender), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(descender, -200);
    EXPECT_EQ(r->version(), before + 2);
    r->calls().reset();
    EXPECT_EQ(r->glyphCount(0, count), 1);
    EXPECT_EQ(r->calls().partLoads + r->calls().sizes, 0u);
    EXPECT_EQ(r->version(), before + 2);

    std::int16_t box[4] = {};
    // The result is the number of bytes read, four 16-bit values. The value -10 also shows that
    // they are read as signed.
    EXPECT_EQ(r->boundingBox(0, box[0], box[1], box[2], box[3]), 8);
    EXPECT_EQ(box[0], -10);
    EXPECT_EQ(box[3], 400);
}

TEST_F(ReaderTest, PreloadingIsDoneOnceAndFindsTheYenSignForCharacterSet17)
{
    auto tables = smallFont();
    // This relies on fontTables putting cmap first. The new map leads code 0xA5, which is 165, to
    // glyph 2, so a cached outline for glyph 2 after preloading can only come from the lookup for
    // character set 17.
    tables[0].second = sfnt::cmap({{3, 1, sfnt::cmapFormat4({{'A', 1}, {0xA5, 2}})}});
    auto r = open(tables);
    EXPECT_EQ(r->preloadTables(0, 17), 1);
    GDataBuffer* raw = nullptr;
    EXPECT_EQ(r->cachedGlyphData(2, raw), 1) << "the glyph of code 165 is prepared";
    delete raw;
    EXPECT_EQ(r->calls().renders.load(), 0u);
    r->calls().reset();
    EXPECT_EQ(r->preloadTables(0, 17), 1);
    EXPECT_EQ(r->calls().sizes + r->calls().loads + r->calls().partLoads, 0u);
}

TEST_F(ReaderTest, AFailingLockIsFatal)
{
    platform_.setNewLockFailure(drvtest::TestLock::Failure::acquire);
    // A death test runs its statement in a child process, so the fatal error ends the child and
    // the test goes on. The reader is opened inside the statement, after the failure has been
    // chosen, so its lock is made with that failure in place. The text is matched against the
    // child's error output.
    EXPECT_DEATH(open(smallFont())->lock(), "id=301 severity=2 source=ttftfile");
    platform_.setNewLockFailure(drvtest::TestLock::Failure::release);
    EXPECT_DEATH(open(smallFont())->unlock(), "id=302 severity=2 source=ttftfile");
}

} // namespace
