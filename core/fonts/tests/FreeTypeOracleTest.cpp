// The reader against an independent font engine on the DejaVu fonts: for
// every glyph, the outline decoded from the reader's glyf bytes equals the
// engine's unscaled, unhinted outline point for point; advances, side
// bearings and boxes agree; and every BMP code maps to the same glyph.

#include "GDataBuffer.h"
#include "GlyfOutline.h"
#include "SfntMemoryReader.h"
#include "TestPlatformFactory.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Loads each DejaVu font twice, once through FreeType and once through SfntMemoryReader, and
// demands that both give the same answers. SetUp opens the two sides on one path, and the tests
// then walk glyph indices or character codes and compare the results in font units. Outlines come
// from glyf::decode, which gets its bytes from the reader through the callback that fetch()
// builds. The two engines place a glyph differently in x, so a shift is worked out for each glyph
// before points are compared.
const char* const fontDir = "/usr/share/fonts/truetype/dejavu/";

class FreeTypeOracle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        path_ = std::string(fontDir) + GetParam();
        // A skip in SetUp keeps the test body from running, but TearDown still runs, with the
        // library and face handles null.
        if (!std::filesystem::exists(path_))
            GTEST_SKIP() << path_ << " is not installed";
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        ASSERT_EQ(FT_New_Face(library_, path_.c_str(), 0, &face_), 0);
        reader_ = std::make_unique<renderer::SfntMemoryReader>(1, renderer::readFontFile(path_));
    }
    void TearDown() override
    {
        // The face goes before the library, because FT_Done_FreeType also destroys the faces that
        // belong to it. The null checks cover a SetUp that skipped or failed part way.
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }

    // The returned callback captures this, so it must not outlive the fixture. It reports false
    // when the reader hands back no buffer, and otherwise replaces the contents of bytes.
    glyf::Fetch fetch()
    {
        return [this](std::uint16_t glyph, std::vector<std::uint8_t>& bytes) {
            GDataBuffer* raw = nullptr;
            const std::uint32_t n = reader_->glyphData(0, 1, glyph, raw);
            std::unique_ptr<GDataBuffer> b(raw);
            if (!b)
                return false;
            // The bytes are copied out because b deletes the reader's buffer object when the
            // callback returns.
            bytes.assign(b->data(), b->data() + n);
            return true;
        };
    }

    std::string path_;
    drvtest::TestPlatformFactory platform_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::unique_ptr<renderer::SfntMemoryReader> reader_;
};

TEST_P(FreeTypeOracle, EveryGlyphOutlineAndMetric)
{
    std::uint16_t count = 0;
    ASSERT_EQ(reader_->glyphCount(0, count), 1);
    ASSERT_EQ(count, face_->num_glyphs);
    int composites = 0;
    for (std::uint16_t g = 0; g < count; ++g) {
        SCOPED_TRACE(g);
        // Without scaling, FreeType reports integer font units, so the comparisons below can be
        // exact and need no tolerance.
        ASSERT_EQ(FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        // This refers to the face's single glyph slot, which the next FT_Load_Glyph overwrites, so
        // it is good for this pass of the loop only.
        const FT_Outline& ft = face_->glyph->outline;
        glyf::Outline ours;
        ASSERT_TRUE(glyf::decode(fetch(), g, ours));
        std::uint16_t advance = 0;
        std::int16_t bearing = 0;
        ASSERT_EQ(reader_->horizontalMetrics(0, g, advance, bearing), 1);
        EXPECT_EQ(advance, face_->glyph->metrics.horiAdvance);

        // The engine places the outline so that its header xMin lies at the
        // side bearing from the origin.
        GDataBuffer* raw = nullptr;
        const std::uint32_t n = reader_->glyphData(0, 1, g, raw);
        std::unique_ptr<GDataBuffer> bytes(raw);
        std::int32_t shift = 0;
        // A glyph header is ten bytes. A glyph without an outline, such as a space, has fewer, so
        // its buffer is not touched and the shift stays 0.
        if (n >= 10) {
            const std::uint8_t* p = bytes->data();
            // The contour count is a signed big-endian value at the start of the header; a set top
            // bit makes it negative, which marks a composite.
            composites += p[0] >= 0x80;
            // The cast restores the sign of xMin: bytes 0xFF 0xF6 give 0xFFF6, which is -10, and
            // with a bearing of 5 the shift is 15.
            shift = bearing - static_cast<std::int16_t>(p[2] << 8 | p[3]);
        }
        ASSERT_EQ(ours.points.size(), static_cast<std::size_t>(ft.n_points));
        ASSERT_EQ(ours.contourEnds.size(), static_cast<std::size_t>(ft.n_contours));
        for (int i = 0; i < ft.n_contours; ++i)
            ASSERT_EQ(ours.contourEnds[i], ft.contours[i]) << "contour " << i;
        for (int i = 0; i < ft.n_points; ++i) {
            ASSERT_EQ(ours.points[i].x + shift, ft.points[i].x) << "point " << i;
            ASSERT_EQ(ours.points[i].y, ft.points[i].y) << "point " << i;
            // Bit 0 of a FreeType tag marks a point on the curve; the other bits are masked off.
            ASSERT_EQ(ours.points[i].onCurve, (ft.tags[i] & 1) != 0) << "point " << i;
        }

        // The engine's box of the outline against the decoded points.
        if (!ours.points.empty()) {
            std::int32_t xMin = ours.points[0].x, xMax = xMin, yMin = ours.points[0].y, yMax = yMin;
            for (const glyf::Point& pt : ours.points) {
                xMin = std::min(xMin, pt.x);
                xMax = std::max(xMax, pt.x);
                yMin = std::min(yMin, pt.y);
                yMax = std::max(yMax, pt.y);
            }
            const FT_Glyph_Metrics& m = face_->glyph->metrics;
            EXPECT_EQ(xMin + shift, m.horiBearingX);
            // The shift is horizontal only, so y values are compared as decoded.
            EXPECT_EQ(yMax, m.horiBearingY);
            EXPECT_EQ(xMax - xMin, m.width);
            EXPECT_EQ(yMax - yMin, m.height);
        }
    }
    EXPECT_GT(composites, 0) << "the font's composites were walked";

    std::int16_t box[4] = {};
    ASSERT_EQ(reader_->boundingBox(0, box[0], box[1], box[2], box[3]), 8);
    EXPECT_EQ(box[0], face_->bbox.xMin);
    EXPECT_EQ(box[1], face_->bbox.yMin);
    EXPECT_EQ(box[2], face_->bbox.xMax);
    EXPECT_EQ(box[3], face_->bbox.yMax);
}

TEST_P(FreeTypeOracle, EveryBmpCodeMapsToTheSameGlyph)
{
    // FT_Get_Char_Index searches the active charmap, so the Unicode one is selected first.
    ASSERT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0);
    // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop. FreeType
    // gives 0 for an unmapped code, so the reader has to give 0 there too.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
        ASSERT_EQ(reader_->glyphIndex(0, 0, static_cast<std::uint16_t>(code), 16),
                  FT_Get_Char_Index(face_, code))
            << std::hex << code;
}

INSTANTIATE_TEST_SUITE_P(DejaVu, FreeTypeOracle, ::testing::Values("DejaVuSans.ttf", "DejaVuSansMono.ttf"),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the name is cut at the first
                             // one: "DejaVuSans.ttf" becomes "DejaVuSans".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
