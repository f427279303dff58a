// Bitmap fonts over the stand-in rasterizer, and the scaled-font wrapper's
// resampling of a fixed glyph.

#include "GBitmapFont.h"
#include "GBitmapFontImp.h"
#include "GDataBuffer.h"
#include "GFontDatabase.h"
#include "GGlyphRasterizer.h"
#include "GScaledFont.h"
#include "GTextString.h"
#include "StandInRenderer.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Records the bold flag and answers a fixed 16 x 16 glyph when one is set.
class FixedRasterizer : public renderer::PatternGlyphRasterizer {
public:
    // Gets one element per renderGlyph call, in call order, whichever branch answers.
    std::vector<std::int32_t> bolds;
    std::vector<std::uint8_t> fixed; ///< 64 bytes: 16 rows of 4
    // The last two values are width and height. The scaling tests derive their numbers from these
    // four.
    GGlyphMetrics fixedMetrics{3, 12, 16, 16};

    // The copy constructor takes the recorded flags and the fixed glyph along.
    RWCollectable* copy() const override { return new FixedRasterizer(*this); }
    std::uint32_t renderGlyph(std::uint32_t handle, std::uint16_t code, std::int32_t cache, float angle,
                              std::int32_t height, float xs, float ys, GGlyphMetrics& metrics,
                              GDataBuffer*& bitmap, std::int32_t bold) override
    {
        bolds.push_back(bold);
        // Until a test fills fixed, the base class draws its own pattern.
        if (fixed.empty())
            return PatternGlyphRasterizer::renderGlyph(handle, code, cache, angle, height, xs, ys, metrics,
                                                       bitmap, bold);
        // The buffer is told it owns this fresh array, so whoever deletes the bitmap frees the
        // bytes and fixed stays intact for later comparisons.
        auto* bytes = new std::uint8_t[fixed.size()];
        std::memcpy(bytes, fixed.data(), fixed.size());
        bitmap =
            new GDataBuffer(bytes, static_cast<std::uint32_t>(fixed.size()), GDataBuffer::Ownership::owned);
        metrics = fixedMetrics;
        return static_cast<std::uint32_t>(fixed.size());
    }
};

// The heights 20, 16, 4 and 2 are all even, so the halving test expects exact results: 10, 8, 2
// and 1.
GFontInfo infoAt(std::uint16_t weight)
{
    GFontInfo i;
    i.weight = weight;
    i.height = 20;
    i.ascent = 16;
    i.internalLeading = 4;
    i.externalLeading = 2;
    i.averageCharWidth = 9;
    i.maxCharWidth = 21;
    i.xScale = 1.0f;
    i.yScale = 1.0f;
    i.faceName = "Serif";
    return i;
}

GFontRequest requestOf(std::uint16_t weight)
{
    GFontRequest r;
    r.requestedWeight = weight;
    return r;
}

class BitmapFontTest : public ::testing::Test {
protected:
    // The maker reads makeRasterizers at each call, so a test can switch it between two fonts. It
    // captures this, which is valid because the platform is a member of the same fixture.
    BitmapFontTest()
    {
        platform.setGlyphCacheMaker([this]() -> GGlyphRasterizer* {
            if (!makeRasterizers)
                return nullptr;
            last = new FixedRasterizer;
            return last;
        });
    }
    drvtest::TestPlatformFactory platform;
    renderer::RendererRegistration registration;
    bool makeRasterizers = true;
    // Points at the newest rasterizer without owning it; it is good only while the font that asked
    // for it lives.
    FixedRasterizer* last = nullptr;
};

TEST_F(BitmapFontTest, BoldIsSimulatedOnlyAboveTheRealizedWeight)
{
    struct {
        std::uint16_t requested, realized;
        std::int32_t bold;
    } cases[] = {{700, 400, 1}, {400, 400, 0}, {400, 700, 0}};
    for (const auto& c : cases) {
        // A new font per case brings a new rasterizer, hence exactly one recorded flag each time.
        GBitmapFont font(1, infoAt(c.realized), requestOf(c.requested), nullptr);
        GGlyphMetrics m;
        GDataBuffer* bitmap = nullptr;
        EXPECT_GT(font.renderGlyph('A', 0, m, bitmap), 0u);
        // renderGlyph hands the bitmap to the caller.
        delete bitmap;
        ASSERT_EQ(last->bolds.size(), 1u);
        EXPECT_EQ(last->bolds[0], c.bold) << c.requested << "/" << c.realized;
    }
}

TEST_F(BitmapFontTest, GlyphsAreCountedOnlyWhenTheCacheGrew)
{
    auto* imp = new GBitmapFontImp(1, infoAt(400), requestOf(400));
    // The handle takes charge of imp, which is never deleted here; the raw pointer stays usable
    // while the handle exists.
    GBitmapFont font(imp, nullptr);
    EXPECT_EQ(imp->downloadKinds(), 1);
    EXPECT_EQ(imp->prepareGlyph('A', 0), 1);
    // Preparing a cached glyph again still reports success, but the count stays at 1.
    EXPECT_EQ(imp->prepareGlyph('A', 0), 1);
    EXPECT_EQ(imp->glyphCount(), 1);
    EXPECT_EQ(imp->rasterizer()->cachedGlyphCount(), 1u);

    EXPECT_EQ(imp->prepareRange(GFontImp::trueTypeData, 0), 1);
    EXPECT_EQ(imp->glyphCount(), 1) << "TrueType kinds prepare nothing here";
    EXPECT_EQ(imp->prepareRange(GFontImp::bitmapGlyphs, 0), 1);
    // The total is 224, not 225, because the range includes the 'A' prepared before: 1 + 223 new
    // glyphs.
    EXPECT_EQ(imp->glyphCount(), 224);

    // 'A' is cached and 0x4E00 appears twice, so the text adds just one glyph: 224 + 1 = 225.
    std::uint16_t codes[] = {0x4E00, 'A', 0x4E00};
    GTextString text(GArrayBuffer<std::uint16_t>::copyOf(codes, 3), 3, 0);
    EXPECT_EQ(imp->prepareText(text, GFontImp::bitmapGlyphs), 1);
    EXPECT_EQ(imp->glyphCount(), 225);

    // Saved with its cache and restored.
    for (const auto& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        const std::string bytes = drvtest::storeRecord(imp, f.format);
        // The computed size is compared for the binary format only.
        if (f.format == RWStreamFormat::binary) {
            EXPECT_EQ(bytes.size(), imp->recursiveStoreSize());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, f.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GBitmapFontImp*>(back.get());
        ASSERT_NE(restored, nullptr);
        ASSERT_NE(restored->rasterizer(), nullptr);
        EXPECT_EQ(restored->rasterizer()->cachedGlyphCount(), 225u) << "the rasterizer puts each code once";
        EXPECT_TRUE(restored->equalTo(imp));
    }
    // A second handle shares the same imp; storing through a handle has to match its own computed
    // size too.
    GBitmapFont handle(imp, nullptr);
    EXPECT_EQ(drvtest::storeRecord(&handle).size(), handle.recursiveStoreSize());
}

TEST_F(BitmapFontTest, WithoutARasterizerEverythingFails)
{
    // Has to be off before imp is built. imp then stays without a rasterizer even after the flag
    // is turned on again, which the last adoptResources call below relies on.
    makeRasterizers = false;
    auto* imp = new GBitmapFontImp(1, infoAt(400), requestOf(400));
    GBitmapFont font(imp, nullptr);
    GGlyphMetrics m;
    // Starts as a non-null pointer that is never followed, so the null check after the call proves
    // that a failing renderGlyph clears it.
    GDataBuffer* bitmap = reinterpret_cast<GDataBuffer*>(&m);
    EXPECT_EQ(font.renderGlyph('A', 1, m, bitmap), 0u);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(font.glyphBox('A', m), 0);
    EXPECT_EQ(imp->prepareGlyph('A', 0), 0);
    EXPECT_EQ(imp->prepareRange(GFontImp::bitmapGlyphs, 0), 0);
    EXPECT_EQ(imp->glyphCount(), 0);

    // A rasterizer given away by adoptResources leaves the giver failing too.
    makeRasterizers = true;
    auto* keeper = new GBitmapFontImp(2, infoAt(400), requestOf(400));
    GBitmapFont kept(keeper, nullptr);
    auto* dropped = new GBitmapFontImp(3, infoAt(400), requestOf(400));
    GBitmapFont drop(dropped, nullptr);
    // One cached glyph makes this rasterizer recognisable: the count of 1 must turn up in keeper.
    dropped->prepareGlyph('Q', 0);
    // Remembered before the handover, since dropped has no rasterizer afterwards.
    GGlyphRasterizer* taken = dropped->rasterizer();
    keeper->adoptResources(dropped);
    EXPECT_EQ(keeper->rasterizer(), taken);
    EXPECT_EQ(keeper->rasterizer()->cachedGlyphCount(), 1u);
    EXPECT_EQ(dropped->prepareGlyph('Q', 0), 0);
    keeper->adoptResources(imp); // nothing to take: keeps its own
    EXPECT_EQ(keeper->rasterizer(), taken);
}

class ScaledFontTest : public BitmapFontTest {
protected:
    // The base constructor installs the maker first, so building font sets last, and the body can
    // then fill in that rasterizer's glyph.
    ScaledFontTest() : font(1, infoAt(400), requestOf(400), nullptr)
    {
        // A pseudo-random 16 x 16 glyph.
        std::uint32_t seed = 12345;
        last->fixed.assign(64, 0);
        for (int r = 0; r < 16; ++r)
            for (int b = 0; b < 2; ++b) {
                // The seed is constant, so every run sees the same glyph. Only the first two of a
                // row's four bytes are written; the other two stay zero as padding.
                seed = seed * 1103515245u + 12345u;
                // The mask keeps bits 4 and 0, so ink can appear only in columns 3, 7, 11 and 15.
                // The sparse glyph leaves some blocks empty, which a wrong OR would show.
                last->fixed[static_cast<std::size_t>(r * 4 + b)] =
                    static_cast<std::uint8_t>((seed >> 16) & 0x11);
            }
    }
    // Rows are 4 bytes apart with the leftmost pixel in the high bit: column 11 is byte 1 shifted
    // right by 4.
    bool sourcePixel(int r, int c) const { return (last->fixed[r * 4 + c / 8] >> (7 - c % 8)) & 1; }
    GBitmapFont font;
};

TEST_F(ScaledFontTest, HalvingOrsEachTwoByTwoBlock)
{
    GScaledFont half(font, 0.5f, 0.5f);
    GGlyphMetrics m;
    GDataBuffer* out = nullptr;
    // 16 rows become 8, each still 4 bytes wide, so 32 bytes.
    ASSERT_EQ(half.glyph('A', 0, m, out), 4u * 8);
    std::unique_ptr<GDataBuffer> bitmap(out);
    // 3 halves to 1.5 and is cut to 1, 12 becomes 6, the width of 8 is reported padded to 32, and
    // 8 rows remain.
    EXPECT_EQ(m, (GGlyphMetrics{1, 6, 32, 8}));
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            // Pixel (1, 1), for example, is set if any source pixel in rows 2 to 3 and columns 2
            // to 3 is.
            const bool expected = sourcePixel(2 * i, 2 * j) || sourcePixel(2 * i, 2 * j + 1) ||
                                  sourcePixel(2 * i + 1, 2 * j) || sourcePixel(2 * i + 1, 2 * j + 1);
            EXPECT_EQ(((out->data()[i * 4 + j / 8] >> (7 - j % 8)) & 1) != 0, expected) << i << "," << j;
        }
}

TEST_F(ScaledFontTest, UnitAndRefusedFactorsBehaveLikeTheWrappedFont)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A zero of either sign is accepted and stands for 1. NaN, infinity, negative and tiny factors
    // are refused, and one bad factor resets both to 1, so the wrapper still works unscaled.
    struct {
        float x, y;
        bool accepted;
    } cases[] = {{0.0f, -0.0f, true},  {1.0f, 1.0f, true}, {nan, 1.0f, false},
                 {-2.0f, 1.0f, false}, {1.0f, inf, false}, {1e-9f, 1e-9f, false}};
    for (const auto& c : cases) {
        GScaledFont scaled(font, c.x, c.y);
        EXPECT_EQ(scaled.accepted(), c.accepted) << c.x << "," << c.y;
        EXPECT_EQ(scaled.xFactor(), 1.0f);
        EXPECT_EQ(scaled.yFactor(), 1.0f);
        GGlyphMetrics m;
        GDataBuffer* out = nullptr;
        EXPECT_EQ(scaled.glyph('A', 0, m, out), 64u);
        std::unique_ptr<GDataBuffer> bitmap(out);
        EXPECT_EQ(m, last->fixedMetrics);
        // Without scaling the bitmap must come through byte for byte.
        EXPECT_EQ(std::memcmp(out->data(), last->fixed.data(), 64), 0);
        EXPECT_EQ(scaled.height(), 20);
    }
}

TEST_F(ScaledFontTest, InfoScalesHeightsByYAndWidthsByX)
{
    // Unequal factors show which one each field follows: heights halve while the widths 9 and 21
    // stay.
    GScaledFont scaled(font, 1.0f, 0.5f);
    GFontInfo info;
    scaled.info(info);
    EXPECT_EQ(info.ascent, 8);
    EXPECT_EQ(info.internalLeading, 2);
    EXPECT_EQ(info.externalLeading, 1);
    EXPECT_EQ(info.height, 10);
    EXPECT_EQ(info.averageCharWidth, 9);
    EXPECT_EQ(info.maxCharWidth, 21);
    EXPECT_EQ(scaled.height(), 10);

    // Enlarging: every destination row is a band of its own; the width is
    // reported padded to 32.
    GScaledFont doubled(font, 2.0f, 2.0f);
    GGlyphMetrics m;
    GDataBuffer* out = nullptr;
    // 32 rows of 4 bytes make 128.
    EXPECT_EQ(doubled.glyph('A', 0, m, out), 4u * 32);
    delete out;
    // 3 and 12 double to 6 and 24; the doubled width of 32 needs no padding.
    EXPECT_EQ(m, (GGlyphMetrics{6, 24, 32, 32}));
}

} // namespace
