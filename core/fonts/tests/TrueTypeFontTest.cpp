// TrueType fonts: the implementation's file handle from the pool, the
// forwarding TrueType operations, glyph preparation for download, and the
// stored form that re-binds to the pooled reader.

#include "GDataBuffer.h"
#include "GTTFont.h"
#include "GTTFontFile.h"
#include "GTextString.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "StandInRenderer.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using renderer::SfntMemoryReader;
using T = GTrueTypeReader::Table;

// Sets up a pool with three font files that differ in one table each: 1 is the plain font, 2 adds
// vertical substitution and 3 lacks "post". The tests reach a file through its handle, and the
// reader they inspect is the one that the fonts share through the pool.
class TrueTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool_ = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(pool_);
        // There are four glyphs, 0 to 3, with glyph 3 built from 1 and 2. Code 0x3043 is mapped to
        // glyph 9, which does not exist, so the tests have a code whose outline cannot be loaded.
        auto tables = sfnt::fontTables(
            {sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::simpleGlyph(4), sfnt::compositeGlyph({1, 2})},
            {{'A', 1}, {'B', 2}, {'C', 3}, {0x3043, 9}, {0x3042, 2}});
        auto vertical = tables;
        // A single substitution that adds 1 to glyph 2, so 0x3042 turns from glyph 2 into glyph 3
        // where vertical forms apply.
        vertical.emplace_back("GSUB", sfnt::gsub({{1, {sfnt::singleDelta({2}, 1)}}}));
        auto incomplete = tables;
        std::erase_if(incomplete, [](auto& t) { return t.first == "post"; });
        pool_->registerFont(1, bytes(tables));
        pool_->registerFont(2, bytes(vertical));
        pool_->registerFont(3, bytes(incomplete));
        // Height and ascent differ so that the query checks can tell which of the two was passed
        // on.
        info_.height = 40;
        info_.ascent = 32;
        info_.characterSet = 16;
        request_.requestValue1 = 16;
    }
    // One test destroys the pool itself, so this must also work when no pool is left.
    void TearDown() override { GFontFilePool::destroy(); }

    static renderer::FontBytes bytes(const std::vector<std::pair<std::string, sfnt::Bytes>>& t)
    {
        return std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(t));
    }
    // The pointer belongs to the pool. It is the reader behind the fonts opened on that handle, so
    // its call counters show what a font operation caused.
    SfntMemoryReader* reader(std::uint32_t handle) { return pool_->readerFor(handle); }

    drvtest::TestPlatformFactory platform_;
    renderer::RendererRegistration rendererRegistration_;
    renderer::TrueTypeRegistration registration_;
    renderer::StandInFontFilePool* pool_ = nullptr;
    GFontInfo info_{};
    GFontRequest request_{};
};

TEST_F(TrueTypeFontTest, TheFontReadsItsFileThroughThePoolsReader)
{
    GTTFont font(1, info_, request_, nullptr);
    EXPECT_EQ(font.downloadKinds(), 3);
    EXPECT_EQ(font.isComplete(), 1);
    EXPECT_EQ(font.glyphIndex('B', 16), 2);
    GDataBuffer* raw = nullptr;
    // The returned length is the glyph's own data size, and the buffer is the caller's to delete.
    EXPECT_EQ(font.glyphData(1, 1, raw), sfnt::simpleGlyph(3).size());
    delete raw;
    std::uint16_t count = 0, advance = 0;
    std::int16_t bearing = 0;
    EXPECT_EQ(font.glyphCount(count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(font.horizontalMetrics(2, advance, bearing), 1);
    EXPECT_EQ(advance, 502);
    EXPECT_EQ(font.tableSize(T::maxp), 6u);
    EXPECT_EQ(font.readTable(T::kern, 1, raw), 0u) << "a missing table";
    delete raw;

    GTTFont incomplete(3, info_, request_, nullptr);
    EXPECT_EQ(incomplete.downloadKinds(), 3) << "whatever the file holds";
    EXPECT_EQ(incomplete.isComplete(), 0);

    GTTFont vertical(2, info_, request_, nullptr);
    EXPECT_EQ(vertical.glyphIndex(0x3042, 16), 2);
    // Same file and same code as above: the substitution table alone changes nothing, the font
    // must also be marked vertical.
    GFontInfo upright = info_;
    upright.vertical = 1;
    GTTFont verticalFont(2, upright, request_, nullptr);
    EXPECT_EQ(verticalFont.glyphIndex(0x3042, 16), 3) << "the vert substitute";
}

TEST_F(TrueTypeFontTest, PreparingGlyphsForDownload)
{
    GTTFont font(1, info_, request_, nullptr);
    GTTFontImp* imp = font.trueTypeImplementation();
    SfntMemoryReader* r = reader(1);
    ASSERT_NE(r, nullptr);

    // The counters add up over the reader's life, so they are cleared before each step whose calls
    // are counted.
    r->calls().reset();
    EXPECT_EQ(imp->prepareRange(1, 16), 1);
    EXPECT_EQ(r->calls().sizes + r->calls().loads + r->calls().partLoads + r->calls().renders, 0u)
        << "bitmap kinds only: nothing prepared";
    EXPECT_EQ(imp->prepareRange(2, 16), 1);
    EXPECT_EQ(r->calls().renders.load(), 3u) << "codes A, B and C have outlines";

    // Stays in force for the rest of the test. Preparing the text below still succeeds because it
    // never renders B.
    r->failRenderingOf('B');
    r->calls().reset();
    std::uint16_t codes[] = {'A', 'B', 'C'};
    GTextString text(GArrayBuffer<std::uint16_t>::borrow(codes, 3), 3, 16);
    EXPECT_EQ(imp->prepareText(text, 2), 1) << "a text prepares outlines, no images";
    EXPECT_EQ(r->calls().renders.load(), 0u);
    // The glyphs of A, B and C. The outline of B is cached as well, since its failure concerns the
    // image and not the glyph data.
    for (std::uint16_t glyph : {1, 2, 3}) {
        GDataBuffer* outline = nullptr;
        EXPECT_EQ(r->cachedGlyphData(glyph, outline), 1) << glyph;
        delete outline;
    }
    // B's image fails where it is first asked for.
    GDataBuffer* image = nullptr;
    EXPECT_EQ(imp->glyphImage(1, 2, 'B', image, 0, 16, imp->info()), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(r->calls().renders.load(), 1u);
    // The unusable code comes first and A is fine, yet the result is 0: one code without an
    // outline makes the whole text fail.
    std::uint16_t withBroken[] = {0x3043, 'A'};
    GTextString broken(GArrayBuffer<std::uint16_t>::borrow(withBroken, 2), 2, 16);
    EXPECT_EQ(imp->prepareText(broken, 2), 0) << "0x3043's glyph has no outline";
    EXPECT_EQ(imp->prepareText(text, 1), 1);

    r->calls().reset();
    EXPECT_EQ(imp->prepareGlyph('A', 0), 1);
    EXPECT_EQ(r->calls().renders.load(), 0u) << "character set 0 loads the outline only";

    EXPECT_EQ(imp->prepareDownload(), 1);
    EXPECT_EQ(r->isPreloaded(), 1);

    // Remembering: a code prepared once is not prepared again; a failed one
    // is tried every time; an outline prepared for a text is not a glyph
    // prepared whole.
    imp->setRemembersPrepared(true);
    EXPECT_EQ(imp->prepareText(text, 2), 1);
    EXPECT_EQ(imp->prepareText(broken, 2), 0);
    EXPECT_EQ(imp->prepareText(broken, 2), 0) << "tried again";
    r->calls().reset();
    // All three codes are rendered although the text above already loaded their outlines, and the
    // failure of B does not stop C from being tried.
    EXPECT_EQ(imp->prepareRange(2, 16), 0) << "B";
    EXPECT_EQ(r->calls().renders.load(), 3u);
    r->calls().reset();
    EXPECT_EQ(imp->prepareRange(2, 16), 0);
    EXPECT_EQ(r->calls().renders.load(), 1u) << "only B again";
    EXPECT_EQ(r->lastRender().code, 'B');
    // C was prepared whole by the range call, so this succeeds without a render and the count
    // stays at 1.
    EXPECT_EQ(imp->prepareGlyph('C', 16), 1);
    EXPECT_EQ(r->calls().renders.load(), 1u);
    // Switching the memory off also clears it, so C is rendered again and the count goes from 1 to
    // 2.
    imp->setRemembersPrepared(false);
    EXPECT_EQ(imp->prepareGlyph('C', 16), 1);
    EXPECT_EQ(r->calls().renders.load(), 2u) << "forgotten";

    EXPECT_EQ(imp->queryAtCellHeight1(2, 3), 45);
    EXPECT_EQ(r->lastQueryHeight(), 40) << "the font's height, not the cell height";
    EXPECT_EQ(imp->queryAtCellHeight2(0, 0), 1);
    EXPECT_EQ(r->lastQueryValue(), 32) << "the in/out value starts as the ascent";
}

TEST_F(TrueTypeFontTest, GlyphImagesAreCachedWhenAsked)
{
    GTTFont font(1, info_, request_, nullptr);
    SfntMemoryReader* r = reader(1);
    GDataBuffer* image = nullptr;
    // With a first argument of 0 the image is not kept: the buffer owns its bytes and they go when
    // the caller deletes it.
    EXPECT_EQ(font.glyphImage(0, 2, 'B', image, 0, 16, info_), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ownsData(), 1);
    delete image;
    EXPECT_EQ(font.glyphImage(1, 2, 'B', image, 0, 16, info_), 1);
    EXPECT_EQ(image->ownsData(), 0) << "the caller views the cached image";
    // Deletes just the view. The bytes stay with the cache, as the next request shows.
    delete image;
    r->calls().reset();
    // A cached image is reported as 4, not 1, so a caller that compares the result with 1 would
    // take a cache hit for a failure.
    EXPECT_EQ(font.glyphImage(1, 2, 'B', image, 0, 16, info_), 4);
    delete image;
    EXPECT_EQ(r->calls().renders.load(), 0u);
}

TEST_F(TrueTypeFontTest, StoredImplementationsRebindToThePooledReader)
{
    auto* imp = new GTTFontImp(1, info_, request_);
    GTTFont font(imp, nullptr);
    GDataBuffer* raw = nullptr;
    font.readTable(T::cmap, 1, raw);
    delete raw;
    imp->markForSaving(4);
    EXPECT_EQ(imp->markedForSaving(), 1);
    // Kept for comparison by address: equal tables in a second reader would not be enough, the
    // restored object must use this very one.
    GTrueTypeReader* shared = imp->fontFile()->reader();
    EXPECT_TRUE(pool_->contains(shared->id()));

    const std::string stored = drvtest::storeRecord(imp);
    EXPECT_EQ(stored.size(), imp->recursiveStoreSize());
    // The pool must still exist here, because the restored implementation finds its reader there
    // again.
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(stored));
    auto* restored = dynamic_cast<GTTFontImp*>(back.get());
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->fontFile(), nullptr);
    EXPECT_EQ(restored->fontFile()->reader(), shared);
    EXPECT_TRUE(restored->equalTo(imp));

    // Copying and restoring differ: the copy does not look for a reader. Its lookups therefore
    // answer 0, and it is not equal to its source.
    GTTFontImp copied(*imp);
    EXPECT_EQ(copied.fontFile(), nullptr) << "a copy starts without a file handle";
    EXPECT_EQ(copied.glyphIndex('A', 16), 0);
    EXPECT_EQ(copied.isComplete(), 0);
    EXPECT_FALSE(copied.equalTo(imp));

    // The font, the restored object and the copy are destroyed after this point, so their clean-up
    // has to work without a pool.
    GFontFilePool::destroy();
    GTTFontImp orphan(1, info_, request_);
    EXPECT_EQ(orphan.fontFile(), nullptr) << "no pool, no file";
    // Without a file handle preparing reports failure and does not try to reach a reader.
    EXPECT_EQ(orphan.prepareGlyph('A', 16), 0);
}

} // namespace
