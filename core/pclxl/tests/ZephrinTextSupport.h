/*
 * Builds small TrueType fonts in memory, registers them in a font-file pool under fixed handles,
 * and wraps one print job so that a test can play text into it and get the printed stream back.
 * The constructor installs the pool and fills it; a test may then add printer memory or device
 * fonts to the job's configuration, calls start(), plays graphics made by text16() or text8() on
 * job_, and takes the bytes from finish(). The configuration helpers are called before start().
 * Pool, platform and job are shared state of one test and are set up anew for the next one.
 */
#pragma once
// Text jobs for the PCL XL back-end: fonts from the stand-in font-file pool
// (small built fonts and DejaVu Sans), the stand-in glyph rasterizer, a
// printer-memory budget and device fonts in the back-end's configuration.

#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GFontFilePool.h"
#include "GRangeAttribute.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "StandInRenderer.h"
#include "TestPlatformFactory.h"
#include "ZephrinJob.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace xltest {

inline const char* dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// Font handles the pool knows.
enum FontHandle : std::uint32_t { smallFont = 1, incompleteFont = 2, verticalFont = 3, dejaVu = 4 };

/// A TrueType implementation that offers TrueType data only (no bitmaps).
class TrueTypeOnlyImp : public GTTFontImp {
public:
    using GTTFontImp::GTTFontImp;
    // With no bitmap kind offered, a TrueType header that cannot be built leaves this font nothing
    // to fall back on.
    std::uint16_t downloadKinds() const override { return GFontImp::trueTypeData; }
};

class TextFixture : public ::testing::Test {
protected:
    TextFixture()
    {
        platform_.setGlyphCacheMaker(
            []() -> GGlyphRasterizer* { return new renderer::PatternGlyphRasterizer; });
        // The raw pointer is kept beside the installed instance so that a test can register more
        // fonts while it runs.
        pool_ = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(pool_);
        // Glyph 1 'A', 2 'B', 3 'C' (composite of 1 and 2), 4 'D' and 5 'E'
        // compose each other, 6 composes itself.
        auto tables = sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::simpleGlyph(4),
                                        sfnt::compositeGlyph({1, 2}), sfnt::compositeGlyph({5}),
                                        sfnt::compositeGlyph({4}), sfnt::compositeGlyph({6})},
                                       {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {'E', 5}, {'F', 6}});
        tables.emplace_back("cvt ", sfnt::Bytes{0, 1, 0, 2, 0, 3});
        tables.emplace_back("prep", sfnt::Bytes{0xB0, 0x01, 0x4B});
        pool_->registerFont(smallFont, bytes(tables));
        auto incomplete = tables;
        // incomplete is a copy, so dropping hhea here leaves the tables of the small and the
        // vertical font whole.
        std::erase_if(incomplete, [](auto& t) { return t.first == "hhea"; });
        pool_->registerFont(incompleteFont, bytes(incomplete));
        auto vertical = tables;
        vertical.emplace_back("vhea", sfnt::metricsHeader(7));
        std::vector<std::pair<std::uint16_t, std::int16_t>> verticalMetrics;
        // Seven entries, one for each glyph from 0 to 6, matching the count given to vhea. The
        // bearing is 100 plus the glyph index, so glyph 2 has 102 and a test can tell from the
        // value whose metrics were sent. vmtx has the layout of hmtx, which is why the same
        // builder serves.
        for (std::int16_t g = 0; g < 7; ++g)
            verticalMetrics.emplace_back(1000, static_cast<std::int16_t>(100 + g));
        vertical.emplace_back("vmtx", sfnt::hmtx(verticalMetrics));
        pool_->registerFont(verticalFont, bytes(vertical));
        // The handle dejaVu exists only on machines that have the file; a test that uses it must
        // look for the file first and skip.
        if (std::ifstream(dejaVuPath).good())
            pool_->registerFont(dejaVu, renderer::readFontFile(dejaVuPath));
        job_.lang().configuration()->append(new GRangeAttribute(0, 32767, 1, 2000, 202));
    }
    // This body runs before the members are destroyed, so destroy() is called while job_ and the
    // registrations still exist.
    ~TextFixture() override { GFontFilePool::destroy(); }

    /// Printer memory in units of 10,485 bytes.
    void printerMemory(std::int16_t units)
    {
        GConfiguration* configuration = job_.lang().configuration();
        // The old entry is taken out first, so the key is not in the configuration twice. Deleting
        // null does nothing, so a missing entry needs no test.
        delete configuration->removeByKey(SettingKey::printerMemory);
        configuration->append(new GRangeAttribute(0, 32767, 1, units, SettingKey::printerMemory));
    }

    static renderer::FontBytes bytes(const std::vector<std::pair<std::string, sfnt::Bytes>>& t)
    {
        return std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(t));
    }

    /// A job with no download overhead (or `overheadKB`), and its first page.
    void start(std::int16_t overheadKB = 0)
    {
        // A failed ASSERT leaves start() only, not the test that called it. It also needs a void
        // function, which is why finish(), returning bytes, discards its results instead.
        ASSERT_EQ(job_.start({{932, overheadKB}}, 600), 0);
        ASSERT_EQ(job_.page(), 0);
    }
    std::vector<std::uint8_t> finish()
    {
        (void)job_.endPage();
        (void)job_.end();
        return job_.flushed();
    }

    static GFontInfo info(const char* face, std::int16_t height = 50, std::int32_t characterSet = 16)
    {
        GFontInfo i;
        i.faceName = face;
        i.height = height;
        i.weight = 400;
        i.characterSet = characterSet;
        i.xScale = 1.0f;
        i.yScale = 1.0f;
        i.xResolution = 600;
        i.yResolution = 600;
        // 0x20 to 0xFF declares 224 characters; tests that need another range change these two
        // fields.
        i.firstChar = 0x20;
        i.lastChar = 0xFF;
        return i;
    }
    static GFontRequest request(std::uint16_t weight = 400)
    {
        GFontRequest r;
        // info() always reports weight 400, so a request for 700 asks for more weight than the
        // font has.
        r.requestedWeight = weight;
        r.requestValue1 = 16;
        return r;
    }

    /// A text of 16-bit codes, one `step` apart along x.
    static GTextStringGraphic* text16(GFont* font, const std::vector<std::uint16_t>& codes,
                                      std::int32_t encoding, GPoint at = GPoint(300, 400),
                                      std::int16_t step = 30)
    {
        auto* copy = new std::uint16_t[codes.size()];
        std::vector<GPoint> positions;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            copy[i] = codes[i];
            // With the defaults three codes stand at x 300, 330 and 360, all at y 400. The x value
            // is narrowed to 16 bits, so long texts need a small step or 0.
            positions.emplace_back(static_cast<std::int16_t>(at.x() + step * static_cast<int>(i)), at.y());
        }
        return new GTextStringGraphic(font, copy, 1, encoding, positions.data(),
                                      static_cast<std::uint16_t>(codes.size()), nullptr);
    }
    /// A text of 8-bit codes with advances `step`.
    static GTextStringGraphic* text8(GFont* font, const std::string& codes, std::int32_t encoding,
                                     GPoint at = GPoint(300, 400), std::int16_t step = 30)
    {
        std::vector<std::int16_t> advances(codes.size(), step);
        auto* graphic =
            new GTextStringGraphic(font, encoding, codes.data(), advances.data(),
                                   static_cast<std::uint16_t>(codes.size()), at, nullptr, nullptr);
        // advances is local to this call, so ownData() has to come before the graphic is handed
        // out.
        graphic->ownData();
        return graphic;
    }
    static std::vector<std::uint16_t> codesOf(const std::string& s)
    {
        std::vector<std::uint16_t> codes;
        // The unsigned char keeps 0xC4 as 0x00C4; a signed char would widen it to 0xFFC4.
        for (unsigned char c : s)
            codes.push_back(c);
        return codes;
    }

    /// Device fonts of the configuration (key 414): one list.
    void deviceFonts(const std::vector<GDeviceFontDescription>& fonts)
    {
        auto* list = new GDeviceFontList(SettingKey::deviceFontList);
        for (const auto& f : fonts)
            list->add(f);
        job_.lang().configuration()->append(list);
    }
    static GDeviceFontDescription residentFont(const char* face, const char* selection, std::uint16_t weight,
                                               std::int32_t scalability = 1, std::int16_t height = 0)
    {
        GSymbolSetVector sets;
        sets.append(16);
        sets.append(12);
        return GDeviceFontDescription(face, selection, 12, sets, weight, 0, 0x20, 0, scalability, height, 0,
                                      0);
    }

    // The order of declaration counts: job_ is last, so it is constructed after the platform and
    // the renderer registrations and destroyed before them.
    drvtest::TestPlatformFactory platform_;
    renderer::RendererRegistration rendererRegistration_;
    renderer::TrueTypeRegistration trueTypeRegistration_;
    renderer::StandInFontFilePool* pool_ = nullptr;
    Job job_;
};

} // namespace xltest
