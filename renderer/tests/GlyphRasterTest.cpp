// The stand-in platform's glyphs and metrics checked against FreeType read
// directly: the bitmap font draws DejaVu Sans, TrueType fonts of the pool
// draw their own file with advances from hmtx and outlines that convert to
// Type 1, and hostile font files fail without harm.
#include "GBitmapFont.h"
#include "GBitmapFontImp.h"
#include "GDataBuffer.h"
#include "GFontFilePool.h"
#include "GTTFont.h"
#include "GTextString.h"
#include "GTrueTypeReader.h"
#include "JobRunner.h"
#include "PSFontCodec.h"
#include "PageInterpreter.h"
#include "SfntDirectory.h"
#include "SfntOutlineReader.h"
#include "SfntSubset.h"
#include "StandInRenderer.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace renderer {
namespace {

const char* const monoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// The handles under which the fixture registers its two files. The tests also pass 0x10, which the
// fixture does not register.
constexpr std::uint32_t sansHandle = 0x100;
constexpr std::uint32_t monoHandle = 0x101;

// Black pixels of a glyph in origin coordinates (x right, y up).
using Pixels = std::set<std::pair<int, int>>;

// Turns a packed bitmap into a set, so that glyphs with different boxes and row padding can be
// compared. The leftmost pixel is the high bit of its byte. With left 2 and top 10, row 3 and
// column 9 is bit 0x40 of the row's second byte and becomes (11, 7). The stride is a parameter
// because FreeType and the driver pad rows differently.
Pixels pixelsOf(const GGlyphMetrics& m, const std::uint8_t* bits, std::uint32_t rowBytes)
{
    Pixels out;
    for (int r = 0; r < m.height; ++r)
        for (int c = 0; c < m.width; ++c)
            if (bits[r * rowBytes + c / 8] & (0x80 >> (c % 8)))
                out.emplace(m.left + c, m.top - r);
    return out;
}

Pixels shifted(const Pixels& p, int dx, int dy)
{
    Pixels out;
    for (const auto& [x, y] : p)
        out.emplace(x + dx, y + dy);
    return out;
}

// Equal up to a placement difference of one pixel on either axis.
bool sameCells(const Pixels& a, const Pixels& b)
{
    // Tries the nine shifts from (-1, -1) to (1, 1), and under one of them every pixel must agree.
    // Two empty sets are equal, which is how the space passes.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (shifted(a, dx, dy) == b)
                return true;
    return false;
}

// The independent reference: opens a font file with FreeType alone and owns both the library and
// the face. Callers test it as a bool before using it, since the other members use the face
// without a check.
class FreeTypeFace {
public:
    explicit FreeTypeFace(const char* path)
    {
        // When the library cannot start, the face is not opened and stays null. A failed open is
        // set to null as well, so one test covers both failures.
        if (FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, path, 0, &face_) != 0)
            face_ = nullptr;
    }
    ~FreeTypeFace()
    {
        // The face goes first, because FT_Done_FreeType also frees the faces still open in its
        // library.
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    FT_Face operator->() const { return face_; }
    explicit operator bool() const { return face_ != nullptr; }

    // The glyph of `code` drawn 1-bit at `pixels` per em, and its advance.
    Pixels glyph(std::uint16_t code, int pixels, int& advance) const
    {
        // A width of 0 means the same as the height, so `pixels` is the em size on both axes. The
        // size stays set on the face, so it is set again for each glyph.
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
        EXPECT_EQ(FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_GlyphSlot slot = face_->glyph;
        // The advance is in 64ths of a pixel: 3840 is 60 pixels.
        advance = static_cast<int>(slot->advance.x >> 6);
        GGlyphMetrics m{
            static_cast<std::int16_t>(slot->bitmap_left), static_cast<std::int16_t>(slot->bitmap_top),
            static_cast<std::int16_t>(slot->bitmap.width), static_cast<std::int16_t>(slot->bitmap.rows)};
        return pixelsOf(m, slot->bitmap.buffer, static_cast<std::uint32_t>(slot->bitmap.pitch));
    }
    // The hmtx advance of `code` in font units.
    std::uint16_t unitsAdvance(std::uint16_t code) const
    {
        // FT_LOAD_NO_SCALE answers in font units whatever size glyph() set last. A code the face
        // lacks has index 0, so its answer is the advance of .notdef.
        FT_Fixed advance = 0;
        FT_Get_Advance(face_, FT_Get_Char_Index(face_, code), FT_LOAD_NO_SCALE, &advance);
        return static_cast<std::uint16_t>(advance);
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// What one glyph of a bitmap font renders to.
struct Rendered {
    std::uint32_t size = 0;
    GGlyphMetrics metrics{};
    std::unique_ptr<GDataBuffer> bitmap;
    Pixels pixels() const
    {
        return bitmap && bitmap->data()
                   ? pixelsOf(metrics, bitmap->data(), GGlyphMetrics::rowBytes(metrics.width))
                   : Pixels{};
    }
};

Rendered render(GBitmapFont& font, std::uint16_t code)
{
    Rendered r;
    // renderGlyph hands its buffer out through a raw pointer, which the result takes over. It
    // starts as null, so a glyph without a bitmap leaves nothing to free.
    GDataBuffer* bitmap = nullptr;
    r.size = font.renderGlyph(code, 0, r.metrics, bitmap);
    r.bitmap.reset(bitmap);
    return r;
}

// The same for a rasterizer used directly, with the font named by its handle. The vertical scale
// is fixed at 1, so only the horizontal one can be varied.
Rendered render(GGlyphRasterizer& rasterizer, std::uint32_t handle, std::uint16_t code, float angle,
                std::int32_t height, float xScale = 1.0f, std::int32_t bold = 0)
{
    Rendered r;
    GDataBuffer* bitmap = nullptr;
    r.size = rasterizer.renderGlyph(handle, code, 0, angle, height, xScale, 1.0f, r.metrics, bitmap, bold);
    r.bitmap.reset(bitmap);
    return r;
}

class GlyphRaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        sans_ = bitmapFaceBytes();
        mono_ = readFontFile(monoPath);
        // The skip comes before the pool is made. TearDown still runs after it, which is why it
        // tests `pool_`.
        if (!sans_ || !mono_ || !sansFace_ || !monoFace_)
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        platform_.setGlyphCacheMaker([] { return new StandInGlyphRasterizer; });
        platform_.setFontGlyphSourceMaker([] { return new StandInGlyphSource; });
        pool_ = new OutlineFontFilePool;
        GFontFilePool::setInstance(pool_);
        pool_->registerFont(sansHandle, sans_);
        pool_->registerFont(monoHandle, mono_);
    }
    void TearDown() override
    {
        // The pool was handed over with setInstance, so it is ended through the singleton and not
        // deleted here.
        if (pool_)
            GFontFilePool::destroy();
    }

    drvtest::TestPlatformFactory platform_;
    RendererRegistration registration_;
    OutlineFontFilePool* pool_ = nullptr;
    FontBytes sans_, mono_;
    FreeTypeFace sansFace_{bitmapFacePath};
    FreeTypeFace monoFace_{monoPath};
};

TEST_F(GlyphRaster, BitmapFontDrawsSampleJobAsFreeTypeDrawsDejaVuSans)
{
    const std::u16string text = u"Sample job";
    for (const std::int16_t height : {50, 100}) {
        std::unique_ptr<GBitmapFont> font(makeBitmapFont(height, 600, nullptr));
        std::unique_ptr<GFont::Widths> widths(GFont::Widths::zeros(static_cast<std::uint32_t>(text.size())));
        // The codes are passed as 16-bit units under encoding 16, and the width table has one
        // entry per character, which is the index used below.
        const GTextString string(
            GArrayBuffer<std::uint16_t>::copyOf(reinterpret_cast<const std::uint16_t*>(text.data()),
                                                static_cast<std::uint32_t>(text.size())),
            static_cast<std::uint16_t>(text.size()), 16);
        ASSERT_EQ(font->widthsForText(string, *widths), 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            SCOPED_TRACE(std::string(1, static_cast<char>(text[i])) + " at " + std::to_string(height));
            const Rendered ours = render(*font, text[i]);
            int advance = 0;
            // The font's height is taken as FreeType's pixels per em, so both sides draw at the
            // same scale.
            const Pixels theirs = sansFace_.glyph(text[i], height, advance);
            EXPECT_TRUE(sameCells(ours.pixels(), theirs));
            // This font's widths are FreeType's whole-pixel advances at the size drawn. The
            // TrueType test below expects scaled hmtx values instead.
            EXPECT_EQ(widths->at(static_cast<std::uint32_t>(i)), advance);
            // The metrics describe the bitmap handed out.
            EXPECT_EQ(ours.size,
                      GGlyphMetrics::rowBytes(ours.metrics.width) * std::uint32_t(ours.metrics.height));
            EXPECT_EQ(ours.bitmap ? ours.bitmap->length() : 0u, ours.size);
            // Checks both ways: a letter that drew nothing fails, and so does a space that left
            // ink.
            EXPECT_EQ(ours.pixels().empty(), text[i] == u' ');
        }
        // The realized font tells the face's own vertical metrics.
        const TT_OS2* os2 =
            static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(sansFace_.operator->(), FT_SFNT_OS2));
        ASSERT_NE(os2, nullptr);
        // Font units are scaled by height over units per em: an ascent of 1900 in an em of 2048
        // gives 92.8 at height 100, so 93.
        EXPECT_EQ(font->ascent(), std::lround(os2->usWinAscent * double(height) / sansFace_->units_per_EM));
        // The sum is rounded once. Rounding ascent and descent apart could differ by one from what
        // the font tells.
        EXPECT_EQ(
            font->height() + font->internalLeading(),
            std::lround((os2->usWinAscent + os2->usWinDescent) * double(height) / sansFace_->units_per_EM));
    }
}

// Quarter turns give the upright glyph turned counter-clockwise; bold and
// scale widen it; a cached code comes back from the cache.
TEST_F(GlyphRaster, TurnsScalesAndBoldFollowTheRasterizerContract)
{
    StandInGlyphRasterizer rasterizer;
    // An 'L' looks different after each quarter turn and when mirrored, so a turn the wrong way
    // cannot pass; an 'H' would look the same after 180 degrees.
    const Pixels upright = render(rasterizer, 0x10, 'L', 0.0f, 80).pixels();
    ASSERT_FALSE(upright.empty());
    struct Turn {
        float angle;
        int xx, xy, yx, yy; // (x, y) -> (xx x + xy y, yx x + yy y)
    };
    // Each row is the matrix of a counter-clockwise turn. For 90 degrees (x, y) becomes (-y, x),
    // so pixel (3, 1) goes to (-1, 3).
    for (const Turn t : {Turn{90, 0, -1, 1, 0}, Turn{180, -1, 0, 0, -1}, Turn{270, 0, 1, -1, 0}}) {
        SCOPED_TRACE(t.angle);
        Pixels expected;
        for (const auto& [x, y] : upright)
            expected.emplace(t.xx * x + t.xy * y, t.yx * x + t.yy * y);
        // A turned pixel cell lands one cell over on the axes that flip.
        const Pixels turned = render(rasterizer, 0x10, 'L', t.angle, 80).pixels();
        bool matches = false;
        for (int dx = -1; dx <= 1 && !matches; ++dx)
            for (int dy = -1; dy <= 1 && !matches; ++dy) {
                const Pixels moved = shifted(expected, dx, dy);
                // Counts the pixels found in one set but not in the other, in both directions. Up
                // to a twentieth of the upright glyph's pixels may differ: 20 for a glyph of 400.
                std::size_t differ = 0;
                for (const auto& p : turned)
                    differ += moved.count(p) ? 0 : 1;
                for (const auto& p : moved)
                    differ += turned.count(p) ? 0 : 1;
                // Hinting is per axis before the turn: allow a thin seam.
                matches = differ * 20 <= upright.size();
            }
        EXPECT_TRUE(matches);
    }
    // Off the quarter turns there is no exact pixel mapping to compare with, so only the amount of
    // ink is checked: more than 80 percent of the upright glyph's.
    const Rendered general = render(rasterizer, 0x10, 'L', 30.0f, 80);
    EXPECT_GT(general.pixels().size(), upright.size() * 8 / 10);

    const Rendered plain = render(rasterizer, 0x10, 'H', 0.0f, 80);
    const Rendered wide = render(rasterizer, 0x10, 'H', 0.0f, 80, 2.0f);
    // Doubling the horizontal scale may miss twice the width by 2 pixels, since each size is drawn
    // and rounded by itself. The height must not move at all.
    EXPECT_NEAR(wide.metrics.width, 2 * plain.metrics.width, 2);
    EXPECT_EQ(wide.metrics.height, plain.metrics.height);
    const Rendered bold = render(rasterizer, 0x10, 'H', 0.0f, 80, 1.0f, 1);
    // A bold bitmap's width is padded to a multiple of 32 pixels, so it says nothing about how far
    // the ink reaches.
    EXPECT_EQ(bold.metrics.width % 32, 0);
    EXPECT_EQ(bold.metrics.height, plain.metrics.height + 2); // 80 x 0.029909 = 2 rows
    // The top rises by as much as the height grows, so the added rows lie above and the bottom row
    // stays where it was.
    EXPECT_EQ(bold.metrics.top, plain.metrics.top + 2);
    const Pixels thick = bold.pixels();
    EXPECT_GT(thick.size(), plain.pixels().size());
    // Thickening may only add ink: every plain pixel must still be there, at the same place
    // relative to the origin.
    for (const auto& p : plain.pixels())
        EXPECT_TRUE(thick.count(p));

    GGlyphMetrics box;
    // glyphBox takes no size and uses the one from the last render, here 80. That render was bold,
    // yet the box expected is the plain glyph's.
    ASSERT_EQ(rasterizer.glyphBox(0x10, 'H', 0.0f, box), 1); // the size last rendered
    EXPECT_EQ(box.width, plain.metrics.width);
    EXPECT_EQ(box.height, plain.metrics.height);
    ASSERT_EQ(rasterizer.cacheGlyph(0x10, 'H', 0.0f, 80, 1.0f, 1.0f, 0), 1);
    EXPECT_EQ(rasterizer.cachedGlyphCount(), 1u);
    const Rendered again = render(rasterizer, 0x10, 'H', 0.0f, 80);
    EXPECT_EQ(again.pixels(), plain.pixels());
    // Caching a glyph that is already cached succeeds again and adds no second entry.
    ASSERT_EQ(rasterizer.cacheGlyph(0x10, 'H', 0.0f, 80, 1.0f, 1.0f, 0), 1);
    EXPECT_EQ(rasterizer.cachedGlyphCount(), 1u);
}

TEST_F(GlyphRaster, TrueTypeFontsDrawTheirOwnFileWithHmtxAdvancesAndType1Outlines)
{
    for (const auto& [handle, face] :
         {std::pair{sansHandle, &sansFace_}, std::pair{monoHandle, &monoFace_}}) {
        // 12 points at 600 dpi are 12 x 600 / 72 = 100 pixels per em, the height expected below
        // and the size given to FreeType.
        std::unique_ptr<GTTFont> font(makeTrueTypeFont(handle, pool_->parsedFont(handle), 12, 600, nullptr));
        SCOPED_TRACE(handle);
        EXPECT_EQ(font->height(), 100);
        EXPECT_EQ(font->xResolution(), 600);
        EXPECT_EQ(font->yResolution(), 600);
        EXPECT_EQ(font->firstChar(), 0x20);
        EXPECT_EQ(font->lastChar(), 0xFF);
        EXPECT_EQ(font->isComplete(), 1);
        const double k = 100.0 / (*face)->units_per_EM;
        EXPECT_EQ(font->maxCharWidth(), std::lround((*face)->max_advance_width * k));
        // 0x20 to 0xFF are 0xE0 = 224 codes, and the entry for a code is at the code less 0x20.
        std::unique_ptr<GFont::Widths> widths(GFont::Widths::zeros(0xE0));
        ASSERT_EQ(font->widthsForRange(0x20, 0xFF, *widths), 1);
        // Expects the unhinted advance in font units, scaled and then rounded, for all 224 codes.
        // Codes the face lacks are compared too, through the advance of .notdef.
        for (std::uint16_t c = 0x20; c <= 0xFF; ++c)
            ASSERT_EQ(widths->at(c - 0x20u), std::lround(face->unitsAdvance(c) * k)) << c;

        for (const char c : std::string("Sample job")) {
            SCOPED_TRACE(c);
            int advance = 0;
            EXPECT_TRUE(sameCells(render(*font, static_cast<std::uint16_t>(c)).pixels(),
                                  face->glyph(static_cast<std::uint16_t>(c), 100, advance)));
            // The space has no contours, so there is no outline to convert.
            if (c == ' ')
                continue;
            GDataBuffer* image = nullptr;
            // The outline is asked by glyph index, so the code is first mapped through the font's
            // own character map.
            const std::uint16_t glyph = font->glyphIndex(static_cast<std::uint16_t>(c), 16);
            const std::int32_t length =
                font->glyphImage(0, glyph, static_cast<std::uint16_t>(c), image, 1, 0, font->info());
            std::unique_ptr<GDataBuffer> held(image);
            ASSERT_GT(length, 0);
            std::vector<std::uint8_t> charstring;
            // The outline in the font's own format must convert to a Type 1 charstring, the form a
            // PostScript font holds its glyphs in.
            ASSERT_TRUE(psfont::charstringFromOutline(
                std::span<const std::uint8_t>(image->data(), image->length()), charstring));
            // A charstring that only set a width and ended would be far shorter, so this shows
            // that contours came through.
            EXPECT_GT(charstring.size(), 20u);
        }
    }
}

// A TrueType text's width per code is the advance of the glyph that prints
// it: a code page's punctuation beyond the 8-bit codes, and the space of a
// face whose OS/2 range starts at '!'.
TEST_F(GlyphRaster, TrueTypeTextWidthsAreTheAdvancesOfTheGlyphsThatPrint)
{
    constexpr const char* liberationSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
    const FontBytes serif = readFontFile(liberationSerif);
    // Only this test needs the serif face, so it alone is skipped when the face is not installed.
    if (!serif)
        GTEST_SKIP() << "Liberation Serif (fonts-liberation) is not installed";
    constexpr std::uint32_t serifHandle = 0x102;
    pool_->registerFont(serifHandle, serif);
    struct Case {
        const char* name;
        std::uint32_t handle;
        std::int32_t encoding;
        std::string codes;
    };
    // The first string is split after \x97 because a hex escape takes in every hex digit that
    // follows: "\x97d" would read the 'd' as part of the number.
    const Case cases[] = {
        {"code page 1252 punctuation", sansHandle, 14, "c\x97" "d \x91" "x\x92 \x93\x94\x96\x85\x95\x99\x80"},
        {"another code page", sansHandle, 24, "\x97\x80 e"},
        {"a face whose range starts at '!'", serifHandle, 16, "a b"},
        {"its space through a code page", serifHandle, 5, " \x97 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GTTFont> font(
            makeTrueTypeFont(c.handle, pool_->parsedFont(c.handle), 20, 600, nullptr));
        GDataBuffer* head = nullptr;
        // The two bytes read below are at offsets 18 and 19, so the table must be longer than 19
        // bytes.
        ASSERT_GT(font->readTable(GTrueTypeReader::Table::head, 1, head), 19u);
        const std::unique_ptr<GDataBuffer> held(head);
        // The head table keeps units per em big-endian at offset 18: the bytes 0x08 0x00 are 2048.
        const double unitsPerEm = head->data()[18] * 256 + head->data()[19];
        const auto n = static_cast<std::uint16_t>(c.codes.size());
        const GTextString text(
            GArrayBuffer<std::uint8_t>::copyOf(reinterpret_cast<const std::uint8_t*>(c.codes.data()), n), n,
            c.encoding);
        std::unique_ptr<GFont::Widths> widths(GFont::Widths::zeros(n));
        ASSERT_EQ(font->widthsForText(text, *widths), 1);
        for (std::uint16_t i = 0; i < n; ++i) {
            // Takes the glyph the way printing would, from the code and the text's encoding, and
            // then its advance from hmtx. The width table is thus checked against a separate path
            // through the font.
            const std::uint16_t glyph = font->glyphIndex(text.codeAt(i), c.encoding);
            std::uint16_t advance = 0;
            std::int16_t bearing = 0;
            ASSERT_EQ(font->horizontalMetrics(glyph, advance, bearing), 1);
            // Glyph 0 is .notdef. Without this check, a code that failed to map could still agree
            // on the width of the wrong glyph.
            EXPECT_NE(glyph, 0) << "code " << text.codeAt(i);
            // Scaled from font units to dots at the font's height: an advance of 1024 in an em of
            // 2048 at height 167 is 83.5, rounded to 84.
            EXPECT_EQ(widths->at(i), std::lround(advance * font->height() / unitsPerEm)) << "code " << text.codeAt(i);
        }
        EXPECT_EQ(font->breakChar(), 0x20);
    }
}

// A font's rasterizer saved with a spooled page draws the same file at the
// same size once restored, though implementations then pass handle 0.
TEST_F(GlyphRaster, ARestoredRasterizerDrawsTheSameFileAtTheSameSize)
{
    StandInGlyphRasterizer rasterizer;
    const Rendered mono = render(rasterizer, monoHandle, 'i', 0.0f, 80);
    StandInGlyphRasterizer other;
    // The two rasterizers must draw different 'i's, or a restored one that had lost its font could
    // pass unnoticed.
    ASSERT_NE(render(other, 0x10, 'i', 0.0f, 80).pixels(), mono.pixels());
    for (const drvtest::StreamFormat& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        const std::string stored = drvtest::storeRecord(&rasterizer, f.format);
        // In the binary format the record's length must not depend on which font the rasterizer
        // drew last.
        if (f.format == RWStreamFormat::binary) {
            EXPECT_EQ(stored.size(), drvtest::storeRecord(&other, f.format).size());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(stored, f.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<StandInGlyphRasterizer*>(back.get());
        ASSERT_NE(restored, nullptr);
        GGlyphMetrics box;
        // Asked before the restored rasterizer has drawn anything, and with handle 0: both the
        // font and the size can only come from the record.
        ASSERT_EQ(restored->glyphBox(0, 'i', 0.0f, box), 1);
        EXPECT_EQ(box.width, mono.metrics.width);
        EXPECT_EQ(box.height, mono.metrics.height);
        EXPECT_EQ(render(*restored, 0, 'i', 0.0f, 80).pixels(), mono.pixels());
    }
}

// A back-end asks a box per character, its fonts taking turns: each box is
// drawn once while its font, size and the pool stay, whichever font was
// asked in between, and a handle 0 is the font last drawn.
TEST_F(GlyphRaster, GlyphBoxesAreDrawnOncePerFontAndSize)
{
    // The expected boxes come from a second rasterizer, so that working them out does not add to
    // the count under test.
    StandInGlyphRasterizer reference;
    const auto boxOf = [&](std::uint32_t handle, float angle, std::int32_t height) {
        return render(reference, handle, 'H', angle, height).metrics;
    };
    // If the two fonts had the same box for 'H', the table below could not tell which one
    // answered.
    ASSERT_NE(boxOf(sansHandle, 0.0f, 80), boxOf(monoHandle, 0.0f, 80));
    StandInGlyphRasterizer rasterizer;
    // One request, with the running total of boxes drawn after it and the font expected to answer.
    // `drawnAs` differs from `handle` only where the handle is 0.
    struct Ask {
        std::uint32_t handle;
        float angle;
        std::int32_t height;
        std::uint64_t drawn; // boxes drawn after it
        std::uint32_t drawnAs;
    };
    // The total rises only for a new font, angle or size. The 30 degree box is the third and
    // height 40 the fourth; the last row goes back to the first row's box and draws nothing.
    const Ask asks[] = {
        {sansHandle, 0.0f, 80, 1, sansHandle}, {monoHandle, 0.0f, 80, 2, monoHandle},
        {sansHandle, 0.0f, 80, 2, sansHandle}, {0, 0.0f, 80, 2, sansHandle},
        {monoHandle, 0.0f, 80, 2, monoHandle}, {0, 0.0f, 80, 2, monoHandle},
        {sansHandle, 30.0f, 80, 3, sansHandle}, {sansHandle, 30.0f, 80, 3, sansHandle},
        {sansHandle, 0.0f, 40, 4, sansHandle}, {sansHandle, 0.0f, 80, 4, sansHandle},
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(std::to_string(a.handle) + " at " + std::to_string(a.height));
        // The size is set on the rasterizer beforehand, since glyphBox has no argument for it.
        rasterizer.setSize(a.height, 1.0f, 1.0f);
        GGlyphMetrics box;
        ASSERT_EQ(rasterizer.glyphBox(a.handle, 'H', a.angle, box), 1);
        EXPECT_EQ(box, boxOf(a.drawnAs, a.angle, a.height));
        EXPECT_EQ(rasterizer.boxesDrawn(), a.drawn);
    }
    // A font file registered anew is drawn anew.
    pool_->registerFont(monoHandle, sans_);
    GGlyphMetrics box;
    // The handle is the same but its file is now the sans one, so the box must be the sans font's
    // and count as the fifth drawn.
    ASSERT_EQ(rasterizer.glyphBox(monoHandle, 'H', 0.0f, box), 1);
    EXPECT_EQ(box, boxOf(sansHandle, 0.0f, 80));
    EXPECT_EQ(rasterizer.boxesDrawn(), 5u);
    // The kept fonts are few: the one asked longest ago goes first.
    const auto ask = [&](std::int32_t height) {
        rasterizer.setSize(height, 1.0f, 1.0f);
        GGlyphMetrics b;
        EXPECT_EQ(rasterizer.glyphBox(sansHandle, 'H', 0.0f, b), 1);
        return rasterizer.boxesDrawn();
    };
    // The sans box at 80 had been kept, but registering any font makes kept boxes stale, so it is
    // drawn again as the sixth.
    EXPECT_EQ(ask(80), 6u);
    // Seven new heights, 20 to 26, take the total from 6 to 13.
    for (std::int32_t height = 20; height < 27; ++height)
        ask(height);
    // This request also makes 80 the most recently used, which leaves 20 as the oldest. Height 27
    // then pushes 20 out, so 20 has to be drawn once more.
    EXPECT_EQ(ask(80), 13u); // seven others since: still kept
    EXPECT_EQ(ask(27), 14u);
    EXPECT_EQ(ask(20), 15u); // eight others since: drawn again
}

// Truncated, emptied and damaged files: no crash, no overrun, and either
// nothing drawn or a bitmap its metrics describe.
TEST_F(GlyphRaster, HostileFontFilesFailCleanly)
{
    const std::vector<std::uint8_t>& good = *sans_;
    // In turn: nothing at all, the 12-byte header without its records, room for the header and 24
    // records of 16 bytes, half the file, and bytes that form no header.
    std::vector<std::vector<std::uint8_t>> files = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 12),
        std::vector<std::uint8_t>(good.begin(), good.begin() + 400),
        std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
        std::vector<std::uint8_t>(4096, 0xFF),
    };
    // Every table record pointing past the end, and the table count huge.
    std::vector<std::uint8_t> records = good;
    records.resize(4096);
    // Each 16-byte record keeps its offset and length in its last 8 bytes. Filled with 0x7F, both
    // read as 2,139,062,143, far beyond the 4096 bytes kept. The loop covers 20 records.
    for (std::size_t at = 12; at + 16 <= 12 + 16 * 20u; at += 16)
        for (std::size_t i = 8; i < 16; ++i)
            records[at + i] = 0x7F;
    files.push_back(records);
    std::vector<std::uint8_t> count = good;
    // Bytes 4 and 5 are the table count, which now claims 65,535 records while the rest of the
    // file is intact.
    count[4] = count[5] = 0xFF;
    files.push_back(count);
    std::uint32_t handle = 0x200;
    for (const auto& file : files) {
        SCOPED_TRACE(file.size());
        // The pool and the font get the same parsed file, so drawing through the handle and
        // reading through the font meet the same damage.
        const ParsedFont parsed = SfntFont::copyOf(file);
        pool_->registerFont(++handle, parsed);
        std::unique_ptr<GTTFont> font(makeTrueTypeFont(handle, parsed, 12, 300, nullptr));
        for (const char c : std::string("Ag ")) {
            const Rendered r = render(*font, static_cast<std::uint16_t>(c));
            // A size of 0 means that nothing was drawn, which is accepted. Any other size must
            // match the metrics that came with it.
            if (r.size) {
                EXPECT_EQ(r.size, GGlyphMetrics::rowBytes(r.metrics.width) * std::uint32_t(r.metrics.height));
            }
            // Whatever the file says, an outline stays within 64 KiB, also for glyph 0xFFFF, which
            // no font can have.
            for (std::uint16_t glyph : {0, 1, 36, 0xFFFF})
                EXPECT_LE(parsed->outline(glyph).size(), 64u * 1024u);
        }
        // Room for the three codes 0x41 to 0x43. The answer is ignored, since a damaged file may
        // or may not have widths; the call just has to return.
        std::unique_ptr<GFont::Widths> widths(GFont::Widths::zeros(3));
        (void)font->widthsForRange(0x41, 0x43, *widths);
    }
    // Sizes beyond the rasterizer's limits draw nothing.
    DrawnGlyph drawn;
    // Three refusals: a height one above the limit, a scale that makes 100 pixels into 100,000,
    // and a height of 0.
    EXPECT_FALSE(drawFaceGlyph(sans_, 'A', 0.0f, StandInGlyphRasterizer::maxExtent + 1, 1.0f, 1.0f, drawn));
    EXPECT_FALSE(drawFaceGlyph(sans_, 'A', 0.0f, 100, 1000.0f, 1.0f, drawn));
    EXPECT_FALSE(drawFaceGlyph(sans_, 'A', 0.0f, 0, 1.0f, 1.0f, drawn));
    // A negative height, unlike 0, is a usable size and draws.
    EXPECT_TRUE(drawFaceGlyph(sans_, 'A', 0.0f, -100, 1.0f, 1.0f, drawn));
}

// A font whose directory is padded to the 65,535 records it can hold (all
// but its own tables empty) prints as the font itself: its drawn glyphs,
// advances and outlines are the unpadded file's.
TEST_F(GlyphRaster, AFullyPaddedDirectoryPrintsAsTheFontItself)
{
    const sfntdirectory::Directory own = sfntdirectory::parse(*sans_);
    ASSERT_TRUE(own.ok());
    std::vector<std::uint32_t> padding;
    // Stops when fillers and own tables together make 65,535, the most a 16-bit count can hold: a
    // font with 20 tables gets 65,515 fillers.
    for (std::uint32_t i = 0; padding.size() + own.tables.size() < 0xFFFF; ++i)
        padding.push_back(0x7A000000u | i); // 'z' and a number: no tag of the font
    std::vector<sfntsubset::Table> tables;
    for (const std::uint32_t tag : padding)
        tables.push_back({tag, {}, sfntsubset::Listing::tagOnly});
    // The real tables follow the fillers with their bytes unchanged, so any difference found below
    // comes from the directory and not from the data.
    for (const sfntdirectory::Table& t : own.tables)
        tables.push_back({t.tag, own.bytes(*sans_, t.tag)});
    const FontBytes padded =
        std::make_shared<const std::vector<std::uint8_t>>(sfntsubset::build(tables).bytes);
    const ParsedFont paddedFont = SfntFont::parse(padded), plainFont = SfntFont::parse(sans_);
    ASSERT_TRUE(paddedFont->directory().ok()) << paddedFont->directory().message();
    // Makes sure that the padding took effect; otherwise the comparisons below would set the font
    // against itself.
    ASSERT_EQ(paddedFont->directory().tables.size(), 0xFFFFu);

    // Two Latin letters and a Cyrillic one, each upright and at an angle that is no quarter turn.
    // Every one must draw in both fonts, so two failures cannot pass as equal.
    for (const std::uint16_t code : {std::uint16_t{'A'}, std::uint16_t{'g'}, std::uint16_t{0x416}})
        for (const float angle : {0.0f, 33.0f}) {
            SCOPED_TRACE(std::to_string(code) + " at " + std::to_string(angle));
            DrawnGlyph plain, fromPadded;
            ASSERT_TRUE(drawFaceGlyph(sans_, code, angle, 60, 1.0f, 1.0f, plain));
            ASSERT_TRUE(drawFaceGlyph(padded, code, angle, 60, 1.0f, 1.0f, fromPadded));
            EXPECT_EQ(fromPadded.metrics, plain.metrics);
            EXPECT_EQ(fromPadded.bits, plain.bits);
            EXPECT_EQ(fromPadded.advance, plain.advance);
            EXPECT_EQ(paddedFont->outline(paddedFont->glyphOf(code)),
                      plainFont->outline(plainFont->glyphOf(code)));
        }
    const std::unique_ptr<SfntGlyphSource> plainSource(
        SfntGlyphSource::fromMetrics(plainFont, 40, 0x20, 0x7E));
    const std::unique_ptr<SfntGlyphSource> paddedSource(
        SfntGlyphSource::fromMetrics(paddedFont, 40, 0x20, 0x7E));
    // Both sources must exist before their advances are compared, as fromMetrics may answer null.
    ASSERT_TRUE(plainSource && paddedSource);
    EXPECT_EQ(paddedSource->advances(), plainSource->advances());
}

// The glyphs of the low codes are looked up once, when the font is parsed:
// every code, low or not, answers as the character map itself and as
// FreeType do, also for a file cut short inside its tables.
TEST_F(GlyphRaster, AGlyphOfACodeIsTheCharacterMapsAnswer)
{
    const std::vector<std::uint8_t> cut(sans_->begin(),
                                        sans_->begin() + static_cast<std::ptrdiff_t>(sans_->size() / 3));
    // The shortened file comes without a FreeType face, so it is held only against the character
    // map read directly.
    for (const auto& [name, parsed, face] :
         {std::tuple{"sans", SfntFont::parse(sans_), &sansFace_},
          std::tuple{"mono", SfntFont::parse(mono_), &monoFace_},
          std::tuple{"cut", SfntFont::copyOf(cut), static_cast<FreeTypeFace*>(nullptr)}}) {
        SCOPED_TRACE(name);
        GTTCmapChoice choice;
        // A file without a usable character map must answer glyph 0 for every code.
        const bool mapped = selectDownloadCmapSubtable(parsed->table("cmap"), choice) != 0 && choice.found;
        // Goes on to 0x3FF, well beyond the 8-bit codes, to reach both those looked up beforehand
        // and those looked up on request.
        for (std::uint32_t code = 0; code < 0x400; ++code) {
            const auto c = static_cast<std::uint16_t>(code);
            ASSERT_EQ(parsed->glyphOf(c), mapped ? cmapSubtableGlyph(parsed->table("cmap"), choice, c) : 0) << code;
            if (face) {
                ASSERT_EQ(parsed->glyphOf(c), FT_Get_Char_Index(face->operator->(), code)) << code;
            }
        }
        if (face) {
            // Shows that the agreement above was on real glyphs and not on 0 for every code.
            EXPECT_NE(parsed->glyphOf('A'), 0);
        }
    }
}

TEST_F(GlyphRaster, GlyphSourceTableSurvivesItsStoredForm)
{
    // The table holds the advances of 0x20 to 0x7E at 100 pixels per em. 'W' below lies inside it
    // and the other codes outside: 0x1F just before its start, the rest far beyond its end.
    std::unique_ptr<SfntGlyphSource> source(
        SfntGlyphSource::fromMetrics(SfntFont::parse(sans_), 100, 0x20, 0x7E));
    ASSERT_NE(source, nullptr);
    std::int16_t w = 0;
    // Codes beyond the table are measured from the file (.notdef's advance
    // for one the face lacks), as the table's are: Unicode text beyond it too.
    for (const std::uint16_t code : {std::uint16_t{'W'}, std::uint16_t{0x1F}, std::uint16_t{0x2014},
                                     std::uint16_t{0x3A9}, std::uint16_t{0x416}}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(source->charWidth(0, code, w), 1);
        EXPECT_EQ(w, std::lround(sansFace_.unitsAdvance(code) * 100.0 / sansFace_->units_per_EM));
    }
    std::vector<std::int16_t> out(2);
    // A range is answered from the table alone: 0x7F is one code past its end, so the whole
    // request is refused, although charWidth would measure that code singly.
    EXPECT_EQ(source->widthsForRange(0, 0x7E, 0x7F, out), 0);

    for (const drvtest::StreamFormat& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        const std::string stored = drvtest::storeRecord(source.get(), f.format);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(stored, f.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<SfntGlyphSource*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_TRUE(restored->equalTo(source.get()));
        EXPECT_EQ(restored->advances(), source->advances());
        // The file is not part of the stored form: the table alone answers.
        EXPECT_EQ(restored->charWidth(0, 0x7F, w), 0);
        EXPECT_EQ(restored->charWidth(0, 0x3A9, w), 0);
        // Codes inside the table still answer after the restore, without the file.
        EXPECT_EQ(restored->charWidth(0, 'W', w), 1);
    }
    // A count running past the last code is refused: the table stays empty.
    const std::string stored = drvtest::storeRecord(source.get());
    // The record ends with a 2-byte count and then 2 bytes for each advance. For the 95 codes 0x20
    // to 0x7E that is 190 bytes, so the count starts 192 bytes before the end.
    const std::size_t countAt = stored.size() - 2 * source->advances().size() - 2;
    std::string damaged = stored;
    // Both bytes become 0xFF, so the count reads 65,535 in either byte order.
    damaged[countAt] = damaged[countAt + 1] = static_cast<char>(0xFF);
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(damaged));
    auto* restored = dynamic_cast<SfntGlyphSource*>(back.get());
    // The damaged record still restores to an object; only its table is dropped.
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->advances().empty());
}

} // namespace

// The README's sample printed and read back: each glyph cell of "Sample job"
// on the rendered page is DejaVu Sans as FreeType draws it at the job's size
// (12 points at 600 dpi, 100 pixels per em).
TEST(SampleJob, PrintsSampleJobInARealFace)
{
    using drvtest::PageInterpreter;
    FreeTypeFace sans(bitmapFacePath);
    if (!sans)
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    std::ifstream in(std::string(DRV_SOURCE_DIR) + "/tools/qvjob/sample.job");
    const std::string job{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(job.empty());
    // The space is left out because it inks no column and so makes no cell on the page.
    const std::u16string text = u"Samplejob";
    for (const auto& [printer, language] :
         {std::pair{"postscript", PageInterpreter::Language::postScript},
          std::pair{"mono-pclxl", PageInterpreter::Language::pclXl}}) {
        SCOPED_TRACE(printer);
        bool mustFail = false;
        // An interpreter that is not there skips this printer, or fails the test when `mustFail`
        // says that it has to be present. The other printer is tried either way.
        if (const std::string why = PageInterpreter::unavailable(language, mustFail); !why.empty()) {
            if (mustFail)
                ADD_FAILURE() << why;
            continue;
        }
        drvtest::TempDir dir("sample");
        std::vector<drvtest::GreyPage> pages;
        {
            // The inner block ends the job environment before the output file is read back.
            jobtext::JobEnvironment env(dir / "state");
            jobtext::JobOptions options;
            options.printer = printer;
            options.outputPath = dir / "sample.prn";
            const jobtext::JobResult result = env.run(job, options);
            ASSERT_TRUE(result.failure.ok()) << result.failure;
        }
        PageInterpreter::Rendering r =
            PageInterpreter::render(language, dir / "sample.prn", 600, std::string("sample-job.") + printer);
        ASSERT_EQ(r.pages.size(), 2u) << r.output;
        EXPECT_TRUE(r.complaints.empty()) << r.output;
        // Only the first of the two pages is examined; it is the one with the text line.
        const drvtest::GreyPage& page = r.pages[0];
        // The text is drawn in the sample's grey brush.
        const auto marked = [&page](int x, int y) { return page.at(x, y) < 192; };
        // The text line lies below the drawing: rows 1800 to 2700.
        const int top = 1800, bottom = std::min(2700, page.height());
        // Marks each column that has ink anywhere in the band of the text line, which reduces the
        // line to runs separated by blank columns.
        std::vector<bool> inked(static_cast<std::size_t>(page.width()), false);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (marked(x, y))
                    inked[static_cast<std::size_t>(x)] = true;
        // Glyph cells are runs of inked columns.
        std::vector<std::pair<int, int>> cells;
        // A column after a blank one opens a cell and the following ones extend it: inked columns
        // 5, 6, 7 and 10 give the cells (5, 7) and (10, 10).
        for (int x = 0; x < page.width(); ++x)
            if (inked[static_cast<std::size_t>(x)] && (x == 0 || !inked[static_cast<std::size_t>(x - 1)]))
                cells.emplace_back(x, x);
            else if (inked[static_cast<std::size_t>(x)])
                cells.back().second = x;
        // One cell per letter is expected, so the letters must not touch and nothing else may
        // leave ink in the band. The index then pairs cells with letters.
        ASSERT_EQ(cells.size(), text.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE(std::string(1, static_cast<char>(text[i])));
            // Page rows count downwards while Pixels has y upwards, so the row is negated.
            Pixels ours;
            for (int y = top; y < bottom; ++y)
                for (int x = cells[i].first; x <= cells[i].second; ++x)
                    if (marked(x, y))
                        ours.emplace(x, -y);
            int advance = 0;
            const Pixels theirs = sans.glyph(text[i], 100, advance);
            // Moves a glyph's lowest and leftmost pixels to 0. The page gives no glyph origin, so
            // shapes are compared without their position, and sameCells then still allows one
            // pixel.
            const auto normalized = [](const Pixels& p) {
                int minX = INT32_MAX, minY = INT32_MAX;
                for (const auto& [x, y] : p)
                    minX = std::min(minX, x), minY = std::min(minY, y);
                return shifted(p, -minX, -minY);
            };
            EXPECT_TRUE(sameCells(normalized(ours), normalized(theirs)));
        }
    }
}

} // namespace renderer
