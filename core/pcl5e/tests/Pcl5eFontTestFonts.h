#pragma once
// Fonts for the PCL 5e font and text tests: the stand-in rasterizer and
// glyph source through a test platform, a font-file pool with small built
// TrueType files, and makers of bitmap and TrueType fonts.

#include "GBitmapFont.h"
#include "GFontImp.h"
#include "GTTFont.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "StandInRenderer.h"
#include "TestPlatformFactory.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pcl5etest {

using Tables = std::vector<std::pair<std::string, sfnt::Bytes>>;

/// A font implementation that can download what it is told (none of its
/// glyphs exist): for the classification answers.
class KindsFontImp : public GFontImp {
public:
    KindsFontImp(std::uint16_t kinds, const GFontInfo& info, const GFontRequest& request)
        : GFontImp(0, info, request), kinds_(kinds)
    {
    }
    std::uint16_t downloadKinds() const override { return kinds_; }

private:
    std::uint16_t kinds_;
};

inline GFontInfo fontInfo(const char* face, std::int16_t height = 50, std::uint16_t weight = 400)
{
    GFontInfo i;
    i.faceName = face;
    i.height = height;
    i.ascent = static_cast<std::int16_t>(height * 4 / 5);
    i.internalLeading = 4;
    i.weight = weight;
    i.xResolution = 600;
    i.yResolution = 600;
    i.xScale = 1.0f;
    i.yScale = 1.0f;
    i.averageCharWidth = static_cast<std::int16_t>(height / 2);
    i.maxCharWidth = height;
    i.firstChar = 32;
    i.lastChar = 126;
    i.characterSet = 16;
    return i;
}

/// The tables of a small hinted font: glyph 1 simple, glyph 2 simple,
/// glyph 3 a composite of 1 and 2; 'A' 1, 'B' 2, 'C' 3, space 1.
inline Tables hintedTables()
{
    Tables t = sfnt::fontTables(
        {sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::simpleGlyph(4), sfnt::compositeGlyph({1, 2})},
        {{' ', 1}, {'A', 1}, {'B', 2}, {'C', 3}});
    t.emplace_back("cvt ", sfnt::Bytes{0, 10, 0, 20});
    t.emplace_back("fpgm", sfnt::Bytes{0xB0, 1, 2});
    t.emplace_back("prep", sfnt::Bytes{0xB0, 0, 0x2C, 0, 0});
    return t;
}

inline renderer::FontBytes fontBytes(const Tables& t)
{
    return std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(t));
}

/// Platform with stand-in rasterizers and a pool that tests fill.
class FontWorld {
public:
    FontWorld()
    {
        platform.setGlyphCacheMaker([] { return new renderer::PatternGlyphRasterizer; });
        platform.setFontGlyphSourceMaker([] { return new renderer::StandInGlyphSource(12); });
        pool = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(pool);
    }
    ~FontWorld() { GFontFilePool::destroy(); }
    FontWorld(const FontWorld&) = delete;
    FontWorld& operator=(const FontWorld&) = delete;

    drvtest::TestPlatformFactory platform;
    renderer::RendererRegistration rendererRegistration;
    renderer::TrueTypeRegistration trueTypeRegistration;
    renderer::StandInFontFilePool* pool = nullptr;
};

} // namespace pcl5etest
