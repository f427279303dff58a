// Glyph caches, cache nodes and the rasterizer's bitmap operations,
// through the stand-in rasterizer of the rendering module.

#include "GBitmapGlyphCacheNode.h"
#include "GDataBuffer.h"
#include "GGlyphCache.h"
#include "GGlyphRasterizer.h"
#include "StandInRenderer.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Canvas = std::vector<std::uint8_t>;

// Checks how glyph nodes are held, merged, stored and restored, and how the rasterizer shifts,
// smears and emboldens one-bit images. Test data enters as owning buffers over new[] arrays, which
// nodes and caches take over, while blocks read back are views whose bytes are copied out before
// comparison. Canvas helpers turn bitmaps into lists of pixel positions, so expected images can be
// written as coordinates. The later tests join the two halves: the rasterizer fills its own cache,
// and that cache travels through the stored form.
GDataBuffer* ownedBytes(std::initializer_list<std::uint8_t> bytes)
{
    auto* p = new std::uint8_t[bytes.size()];
    std::memcpy(p, bytes.begin(), bytes.size());
    return new GDataBuffer(p, static_cast<std::uint32_t>(bytes.size()), GDataBuffer::Ownership::owned);
}

// Takes over the view object and deletes it, but returns a copy of the bytes, so the result stays
// usable after the view is gone. A null view becomes an empty vector, which makes a missing block
// compare like one of length zero.
std::vector<std::uint8_t> blockOf(GDataBuffer* view)
{
    std::unique_ptr<GDataBuffer> holder(view);
    if (!view)
        return {};
    return {view->data(), view->data() + view->length()};
}

// Bits run from the most significant down: column 9 is in byte 1 of its row, and a shift by 7 - 1
// = 6 brings it to bit 0.
bool pixel(const Canvas& c, int bytesPerRow, int row, int col)
{
    return (c[static_cast<std::size_t>(row * bytesPerRow + col / 8)] >> (7 - col % 8)) & 1;
}

// The counterpart of pixel(): column 9 sets 0x80 >> 1 = 0x40 in byte 1 of the row. Other pixels
// are kept.
void setPixel(Canvas& c, int bytesPerRow, int row, int col)
{
    c[static_cast<std::size_t>(row * bytesPerRow + col / 8)] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
}

// The set pixels of a canvas as (row, col) pairs in reading order.
std::vector<std::pair<int, int>> pixelsOf(const Canvas& c, int bytesPerRow, int rows)
{
    // The scan covers the whole row, padding bits included, so a stray pixel beyond the glyph's
    // width also shows up in a comparison.
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < bytesPerRow * 8; ++x)
            if (pixel(c, bytesPerRow, r, x))
                out.emplace_back(r, x);
    return out;
}

// Members are built in order, so the registration exists before the rasterizer and is destroyed
// after it.
class GlyphCacheTest : public ::testing::Test {
protected:
    renderer::RendererRegistration registration;
    renderer::PatternGlyphRasterizer raster;
};

TEST_F(GlyphCacheTest, PutMergesIntoTheHeldNodeAndAlwaysCounts)
{
    GGlyphCache cache;
    EXPECT_EQ(cache.find(0x4142), nullptr);
    // put takes the node over; the test keeps no pointer to it and deletes nothing.
    cache.put(0x4142, new GGlyphCacheNode(ownedBytes({1, 2}), nullptr));
    GGlyphCacheNode* held = cache.find(0x4142);
    // The held node already has a first block, so {9} is dropped, while its empty second block
    // takes {7, 7, 7}.
    cache.put(0x4142, new GGlyphCacheNode(ownedBytes({9}), ownedBytes({7, 7, 7})));
    // The count tallies calls to put, not entries: two puts on one code give 2.
    EXPECT_EQ(cache.count(), 2u);
    ASSERT_EQ(cache.find(0x4142), held) << "the first node stays in place";
    EXPECT_EQ(blockOf(held->firstBlock()), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(blockOf(held->secondBlock()), (std::vector<std::uint8_t>{7, 7, 7}));
    EXPECT_EQ(held->secondLength(), 3u);
    // These two misses share one half of the code with the held entry: 0x4143 has the same high
    // byte, and 0x0042 has the same low byte. Both halves must match for a hit.
    EXPECT_EQ(cache.find(0x4143), nullptr);
    EXPECT_EQ(cache.find(0x0042), nullptr);
}

TEST_F(GlyphCacheTest, MergeMovesOnlyIntoEmptyEntries)
{
    GGlyphCache here;
    GGlyphCache other;
    here.put(0x0101, new GGlyphCacheNode(ownedBytes({1}), nullptr));
    other.put(0x0101, new GGlyphCacheNode(ownedBytes({2}), nullptr));
    other.put(0x0102, new GGlyphCacheNode(ownedBytes({3}), nullptr));
    other.put(0x0500, new GGlyphCacheNode(ownedBytes({4}), nullptr));
    // Code 0x0101 is held on both sides, 0x0102 falls in a page that already exists here, and
    // 0x0500 needs a page this cache does not have yet.
    here.merge(other);
    EXPECT_EQ(blockOf(here.find(0x0101)->firstBlock()), std::vector<std::uint8_t>{1});
    EXPECT_EQ(blockOf(here.find(0x0102)->firstBlock()), std::vector<std::uint8_t>{3});
    EXPECT_EQ(blockOf(here.find(0x0500)->firstBlock()), std::vector<std::uint8_t>{4});
    ASSERT_NE(other.find(0x0101), nullptr) << "an occupied entry leaves the other's node there";
    EXPECT_EQ(blockOf(other.find(0x0101)->firstBlock()), std::vector<std::uint8_t>{2});
    EXPECT_EQ(other.find(0x0102), nullptr);
    EXPECT_EQ(other.find(0x0500), nullptr);
    // Moving nodes leaves both tallies as they were: one put here and three there, although the
    // other cache now holds one node.
    EXPECT_EQ(here.count(), 1u);
    EXPECT_EQ(other.count(), 3u);
}

TEST_F(GlyphCacheTest, AnEmptiedPageComparesAsAnAbsentOne)
{
    GGlyphCache taker;
    GGlyphCache emptied;
    emptied.put(0x0200, new GGlyphCacheNode(ownedBytes({5}), nullptr));
    taker.merge(emptied); // page 2 of `emptied` is now present and empty
    GGlyphCache fresh;
    // Equality is asked in both directions, since the page may be missing on either side of the
    // comparison.
    EXPECT_TRUE(fresh.equalTo(&emptied));
    EXPECT_TRUE(emptied.equalTo(&fresh));
    EXPECT_FALSE(fresh.equalTo(&taker)) << "a node on one side only makes the caches unequal";
    EXPECT_FALSE(taker.equalTo(&fresh));
}

TEST_F(GlyphCacheTest, StoredFormsAreGoldenAndRoundTrip)
{
    GGlyphCache empty;
    empty.setSerial(0x31);
    const std::string emptyBytes = drvtest::storeRecord(&empty);
    drvtest::LeBytes body;
    // The expected body is built by hand: version 1, 256 pages, 256 entries a page, a count of 0,
    // then one zero word for each absent page.
    body.objectPart(0, 0x31).u32(1).u16(256).u16(256).u32(0);
    for (int p = 0; p < 256; ++p)
        body.u32(0);
    EXPECT_EQ(emptyBytes, drvtest::LeBytes{}.object(869, body.out).out);
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/fonts/tests/golden/glyph-cache.empty.bin",
                                           drvtest::toBytes(emptyBytes)));

    // The node is 4 pixels wide and 2 rows high with rows padded to four bytes, so the eight bytes
    // hold 1111 in the first row and 1001 in the second.
    GBitmapGlyphCacheNode node(ownedBytes({0xF0, 0, 0, 0, 0x90, 0, 0, 0}), GGlyphMetrics{-1, 7, 4, 2});
    node.setSerial(0x32);
    const std::string nodeBytes = drvtest::storeRecord(&node);
    EXPECT_EQ(nodeBytes.size(), node.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/fonts/tests/golden/glyph-cache.bitmap-node.bin",
                                           drvtest::toBytes(nodeBytes)));

    // A cache with nodes in two pages, through every stream format and RWFile.
    GGlyphCache full;
    full.put(0x0041, new GBitmapGlyphCacheNode(ownedBytes({0x80, 0, 0, 0}), GGlyphMetrics{0, 1, 1, 1}));
    // A second put on the same code leaves the first bitmap in place but still raises the count,
    // so the cache ends with two nodes and a count of 3.
    full.put(0x0041, new GBitmapGlyphCacheNode(ownedBytes({0x40, 0, 0, 0}), GGlyphMetrics{0, 1, 1, 1}));
    full.put(0x3000, new GGlyphCacheNode(ownedBytes({1, 2, 3}), ownedBytes({4})));
    drvtest::TempDir dir("glyphcache");
    for (const auto& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(&full, f.format), f.format, &ok));
        ASSERT_TRUE(ok);
        auto* cache = dynamic_cast<GGlyphCache*>(back.get());
        ASSERT_NE(cache, nullptr);
        EXPECT_TRUE(cache->equalTo(&full));
        // The count is carried by the stored form and not worked out from the nodes, of which
        // there are only two.
        EXPECT_EQ(cache->count(), 3u);
        EXPECT_EQ(blockOf(cache->find(0x3000)->secondBlock()), std::vector<std::uint8_t>{4});
    }
    for (const GObject* o : std::initializer_list<const GObject*>{&empty, &node, &full}) {
        // The size an object announces must equal what is really written, in memory and in a file
        // alike.
        EXPECT_EQ(drvtest::storeRecord(o).size(), o->recursiveStoreSize());
        EXPECT_EQ(drvtest::storeRecordInFile(o, dir / "c.bin").size(), o->recursiveStoreSize());
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecordFromFile(dir / "c.bin", &ok));
        ASSERT_TRUE(ok);
        EXPECT_TRUE(static_cast<GObject*>(back.get())->equalTo(o));
    }
}

TEST_F(GlyphCacheTest, DamagedCacheFormsAreRefused)
{
    const auto cacheWith = [](std::uint16_t pages, std::uint16_t entries, std::uint32_t version = 1) {
        drvtest::LeBytes body;
        body.objectPart(0, 1).u32(version).u16(pages).u16(entries).u32(5);
        // The body has 300 page words, so the form with 257 pages is refused for its page count
        // and not because the input ran out.
        for (int p = 0; p < 300; ++p)
            body.u32(0);
        return drvtest::LeBytes{}.object(869, body.out).out;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool good;
    } cases[] = {
        {"257 pages", cacheWith(257, 256), false},      {"257 entries", cacheWith(256, 257), false},
        {"65535 pages", cacheWith(0xFFFF, 256), false}, {"fewer pages", cacheWith(3, 256), true},
        {"version 2", cacheWith(256, 256, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGlyphCache cache;
        // The cache starts with a node so that the effect of a restore on existing contents can be
        // seen.
        cache.put(1, new GGlyphCacheNode(ownedBytes({1}), nullptr));
        EXPECT_EQ(drvtest::restoreInto(c.bytes, cache), c.good);
        // The held node survives only the version 2 form, which is accepted without replacing the
        // contents. The other forms, including the three refused ones, leave the cache without it.
        EXPECT_EQ(cache.find(1) != nullptr, std::string(c.name) == "version 2");
    }
    // A node block longer than the input stops at the stream's end.
    const std::string node =
        drvtest::LeBytes{}.object(870, drvtest::LeBytes{}.objectPart(0, 1).u32(1).u32(0x7FFFFFF0).out).out;
    bool ok = true;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(node, RWStreamFormat::binary, &ok));
    EXPECT_FALSE(ok);
}

TEST_F(GlyphCacheTest, CopiesStartEmpty)
{
    GBitmapGlyphCacheNode node(ownedBytes({1}), GGlyphMetrics{1, 2, 3, 4});
    std::unique_ptr<GBitmapGlyphCacheNode> copied(static_cast<GBitmapGlyphCacheNode*>(node.copy()));
    EXPECT_EQ(copied->firstLength(), 0u);
    EXPECT_EQ(copied->metrics(), GGlyphMetrics{});
    // The rasterizer is given a cached glyph first; otherwise an empty cache in the copy would
    // prove nothing.
    raster.putGlyph(3, ownedBytes({1}), GGlyphMetrics{});
    std::unique_ptr<GGlyphRasterizer> r(static_cast<GGlyphRasterizer*>(raster.copy()));
    EXPECT_EQ(r->cache(), nullptr);
    EXPECT_EQ(r->cachedGlyphCount(), 0u);
}

TEST_F(GlyphCacheTest, BoldAmountsAndTurning)
{
    struct {
        std::int32_t height, amount;
    } amounts[] = {{20, 1}, {100, 2}, {0, 1}, {33, 1}, {67, 2}, {1000, 29}};
    // The amount is at least 1, even for height 0. It grows in steps: 33 still gives 1, 67 gives
    // 2, and 100 stays at 2.
    for (const auto& a : amounts) {
        std::int32_t ax = 0, ay = 0;
        raster.boldAmounts(a.height, ax, ay);
        EXPECT_EQ(ax, a.amount) << a.height;
        EXPECT_EQ(ay, a.amount) << a.height;
    }
    struct {
        float angle;
        std::int32_t x1, y1, x2, y2;
    } turns[] = {{0, 3, 0, 0, 3},    {90, 0, 3, 0 - 3, 0}, {180, -3, 0, 0, -3},
                 {270, 0, -3, 3, 0}, {45, 2, 2, -2, 2},    {89.999f, 0, 2, -2, 0}};
    // Each row turns the horizontal amount into (x1, y1) and the vertical one into (x2, y2).
    // Fractions are cut, not rounded: 3 times the sine of 89.999 degrees is just under 3 and gives
    // 2, while exactly 90 degrees gives 3.
    for (const auto& t : turns) {
        // The outputs start at 9, a value no row expects, so a result that was not written fails
        // the comparison.
        std::int32_t x1 = 9, y1 = 9, x2 = 9, y2 = 9;
        raster.rotateAmounts(t.angle, 1.0f, 1.0f, 3, 3, x1, y1, x2, y2);
        EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{t.x1, t.y1, t.x2, t.y2})) << t.angle;
    }
}

TEST_F(GlyphCacheTest, OrShiftedRowsMovesAndDropsAtEdges)
{
    // 2 bytes a row, 3 rows; one pixel at row 1, column 7 and one at row 2, column 15.
    struct {
        const char* name;
        int rowShift, bitShift;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"none", 0, 0, {{1, 7}, {2, 15}}},
        {"one row up", 1, 0, {{0, 7}, {1, 15}}},
        {"one row down", -1, 0, {{2, 7}}},
        {"one bit right (column 15 leaves the row)", 0, 1, {{1, 8}}},
        {"nine bits left", 0, -9, {{2, 6}}},
        {"three bits right, a row up", 1, 3, {{0, 10}}},
        {"row shift as large as the image", 3, 0, {}},
        {"bit shift as large as the row", 0, -16, {}},
        {"huge shifts", 0x7FFFFFFF, -0x7FFFFFFF, {}},
    };
    // A positive row shift moves the image up and a positive bit shift moves it right. Pixels that
    // leave the canvas are dropped and do not wrap: nine bits left puts column 15 at 6, while
    // column 7 would land at -2 and vanishes. The huge shifts must produce an empty image without
    // reading or writing outside the rows.
    for (const auto& c : cases) {
        Canvas source(6), dest(6);
        setPixel(source, 2, 1, 7);
        setPixel(source, 2, 2, 15);
        raster.orShiftedRows(source.data(), dest.data(), 2, 3, c.rowShift, c.bitShift);
        EXPECT_EQ(pixelsOf(dest, 2, 3), c.expected) << c.name;
    }
}

TEST_F(GlyphCacheTest, SmearFollowsTheLineAndFillsTheDiagonalOnce)
{
    Canvas source(4 * 5), dest(4 * 5);
    setPixel(source, 4, 2, 2);
    // The line goes two columns right and one row up from (2, 2). The filled pixel (2, 3) is
    // smeared as well: moved by (2, 1) it gives (1, 5).
    EXPECT_EQ(raster.smear(source.data(), dest.data(), 4, 5, 2, 1, 0), 1);
    // Steps (1, 1) and (2, 1); the first one fills the diagonal gap.
    EXPECT_EQ(pixelsOf(dest, 4, 5),
              (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}, {1, 5}, {2, 2}, {2, 3}}));

    Canvas lone(4 * 5), out(4 * 5);
    setPixel(lone, 4, 3, 9);
    // A line of no length returns 0, yet the destination still receives the source image.
    EXPECT_EQ(raster.smear(lone.data(), out.data(), 4, 5, 0, 0, 1), 0);
    EXPECT_EQ(out, lone);
}

TEST_F(GlyphCacheTest, EmboldenGrowsTheCanvasAndMovesTheOrigin)
{
    // A solid 10 x 12 glyph at height 20: amounts (1, 1) at 0 degrees.
    auto* bytes = new std::uint8_t[4 * 12]();
    // Ten solid pixels are 0xFF followed by the top two bits of 0xC0; the other two bytes of the
    // row are padding.
    for (int r = 0; r < 12; ++r)
        bytes[r * 4] = 0xFF, bytes[r * 4 + 1] = 0xC0;
    GGlyphMetrics m{2, 9, 10, 12};
    std::uint32_t size = 48;
    GDataBuffer* out = nullptr;
    // The glyph array is handed over as a raw new[] pointer, and the test does not free it
    // afterwards.
    EXPECT_EQ(raster.embolden(bytes, 10, 12, 0.0f, 1.0f, 1.0f, 20, m, size, out), 1);
    std::unique_ptr<GDataBuffer> result(out);
    // One row is added above, so top goes from 9 to 10 and the rows from 12 to 13. The width grows
    // to 11 and is reported padded to 32, while left stays at 2.
    EXPECT_EQ(m, (GGlyphMetrics{2, 10, 32, 13}));
    EXPECT_EQ(size, 4u * 13);
    ASSERT_EQ(result->length(), size);
    Canvas c(result->data(), result->data() + size);
    std::vector<std::pair<int, int>> solid;
    for (int r = 0; r < 13; ++r)
        for (int x = 0; x < 11; ++x)
            solid.emplace_back(r, x);
    // The metrics say 32 columns, but only the first 11 may be set.
    EXPECT_EQ(pixelsOf(c, 4, 13), solid);

    // At 180 degrees the glyph grows left and down: left -1, top unchanged.
    auto* dot = new std::uint8_t[4]{0x80, 0, 0, 0};
    GGlyphMetrics dm{0, 1, 1, 1};
    std::uint32_t dsize = 4;
    raster.embolden(dot, 1, 1, 180.0f, 1.0f, 1.0f, 20, dm, dsize, out);
    // The first result is released here and the new one takes its place; out still points to the
    // new buffer for the check below.
    result.reset(out);
    EXPECT_EQ(dm, (GGlyphMetrics{-1, 1, 32, 2}));
    EXPECT_EQ(pixelsOf(Canvas(out->data(), out->data() + dsize), 4, 2),
              (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(GlyphCacheTest, EmboldenRefusesSizesItCannotHold)
{
    struct {
        const char* name;
        std::int32_t width, rows, height;
        std::uint32_t size;
    } cases[] = {
        {"width past 16 bits", 32760, 1, 20, 4096},
        {"bold amount past 16 bits", 8, 8, 0x7FFFFFFF, 32},
        {"negative width", -5, 8, 20, 32},
        {"bytes short of the geometry", 64, 8, 20, 4},
    };
    // Each case breaks one limit. In the first, 32760 + 1 = 32761 columns pad to 32768, one more
    // than a signed 16-bit width can hold. In the last, 64 columns by 8 rows need 64 bytes, but
    // only 4 are given.
    for (const auto& c : cases) {
        auto* bytes = new std::uint8_t[c.size]();
        bytes[0] = 0xAA;
        GGlyphMetrics m{1, 2, 3, 4};
        std::uint32_t size = c.size;
        GDataBuffer* out = nullptr;
        EXPECT_EQ(raster.embolden(bytes, c.width, c.rows, 0.0f, 1.0f, 1.0f, c.height, m, size, out), 0)
            << c.name;
        std::unique_ptr<GDataBuffer> result(out);
        ASSERT_NE(out, nullptr);
        // On refusal the caller's own array comes back inside out, so the result must be released
        // exactly as after success. The size and metrics are left unchanged.
        EXPECT_EQ(out->data(), bytes) << c.name;
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(m, (GGlyphMetrics{1, 2, 3, 4}));
    }
}

TEST_F(GlyphCacheTest, RasterizerCachesEachCodeOnceAndStoresItsCache)
{
    GDataBuffer* bitmap = nullptr;
    GGlyphMetrics m;
    // Nothing is cached yet, so both lookups report 0.
    EXPECT_EQ(raster.glyph('A', bitmap, m), 0);
    EXPECT_EQ(raster.glyphMetrics('A', m), 0);
    raster.cacheGlyph(0, 'A', 0.0f, 20, 1.0f, 1.0f, 0);
    raster.cacheGlyph(0, 'A', 0.0f, 20, 1.0f, 1.0f, 0);
    raster.cacheGlyph(0, 'B', 0.0f, 20, 1.0f, 1.0f, 1);
    EXPECT_EQ(raster.cachedGlyphCount(), 2u) << "a cached code is not put again";
    // Three calls to cacheGlyph count three renders but two cached codes. This is checked before
    // the direct render below, which is outside the cache.
    EXPECT_EQ(raster.renders(), 3u);

    GGlyphMetrics plain;
    std::unique_ptr<GDataBuffer> fresh;
    {
        GDataBuffer* b = nullptr;
        const std::uint32_t size = raster.renderGlyph(0, 'A', 0, 0.0f, 20, 1.0f, 1.0f, plain, b, 0);
        fresh.reset(b);
        EXPECT_EQ(size, fresh->length());
    }
    ASSERT_EQ(raster.glyph('A', bitmap, m), 1);
    std::unique_ptr<GDataBuffer> view(bitmap);
    EXPECT_EQ(m, plain);
    // The buffer is a view of the cache's bytes: deleting it frees only the view, and it must not
    // be read once the cache is gone.
    EXPECT_EQ(view->ownsData(), 0);
    ASSERT_EQ(view->length(), fresh->length());
    EXPECT_EQ(std::memcmp(view->data(), fresh->data(), view->length()), 0);
    ASSERT_EQ(raster.glyphMetrics('B', m), 1);
    EXPECT_EQ(m.width % 32, 0) << "an emboldened glyph reports its padded width";

    for (const auto& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        const std::string bytes = drvtest::storeRecord(&raster, f.format);
        // The announced size is compared for the binary format only.
        if (f.format == RWStreamFormat::binary) {
            EXPECT_EQ(bytes.size(), raster.recursiveStoreSize());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, f.format, &ok));
        ASSERT_TRUE(ok);
        auto* r = dynamic_cast<GGlyphRasterizer*>(back.get());
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->equalTo(&raster));
        EXPECT_EQ(r->cachedGlyphCount(), 2u);
    }
    renderer::PatternGlyphRasterizer none;
    EXPECT_EQ(none.binaryStoreSize(), 12u + 4 + 6);
    // One rasterizer has a cache and the other has none, so they are unequal whichever side asks.
    EXPECT_FALSE(none.equalTo(&raster));
    EXPECT_FALSE(raster.equalTo(&none));
}

} // namespace
