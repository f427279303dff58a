/*
 * Builds the inputs of a text test and hands them out as raw pointers that the caller owns until
 * it passes them on. A FontPlatform installs a global pool where font bytes are registered under a
 * handle; font() then makes GTTFont objects carrying such a handle. textRun takes a font over and
 * joins it with codes and advances, while residentFonts wraps descriptions from residentFont for
 * the printer side.
 */
#pragma once
// What the PostScript text tests share: TrueType fonts over files in memory
// whose readers answer glyph outlines, text runs, and device-font lists.

#include "GBitmapFont.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "PsTestSupport.h"
#include "SfntBuilder.h"
#include "SfntOutlineReader.h"
#include "StandInRenderer.h"
#include "TestPlatformFactory.h"

#include <fstream>
#include <iterator>

namespace pstest {

inline const char* dejaVuPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Null means the file could not be opened; an empty file gives a non-null pointer to no bytes.
inline renderer::FontBytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
}

inline renderer::FontBytes sfntBytes(const std::vector<std::pair<std::string, sfnt::Bytes>>& tables)
{
    return std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(tables));
}

/// Platform services, a stand-in bitmap rasterizer and a pool of outline
/// readers; handle 1 is DejaVu Sans.
class FontPlatform {
public:
    FontPlatform()
    {
        platform_.setGlyphCacheMaker([] { return new renderer::StandInGlyphRasterizer; });
        pool_ = new renderer::OutlineFontFilePool;
        // The pool sits in a global slot, so keep one FontPlatform alive at a time: a second
        // replaces this pool, and destroying either one empties the slot for both.
        GFontFilePool::setInstance(pool_);
        dejaVu_ = fileBytes(dejaVuPath());
        // Without the file, handle 1 stays unregistered and hasDejaVu() is false, so a test that
        // needs real outlines has to ask first.
        if (dejaVu_)
            pool_->registerFont(1, dejaVu_);
    }
    // Runs before the members are destroyed, so the pool goes while platform_ still stands. A copy
    // would tear the pool down twice, hence the deleted copy operations.
    ~FontPlatform() { GFontFilePool::destroy(); }
    FontPlatform(const FontPlatform&) = delete;
    FontPlatform& operator=(const FontPlatform&) = delete;

    bool hasDejaVu() const { return dejaVu_ != nullptr; }
    /// Fonts made from now on render DejaVu Sans glyph bitmaps.
    void useDejaVuBitmaps()
    {
        platform_.setGlyphCacheMaker([] { return new renderer::StandInGlyphRasterizer; });
    }
    const renderer::FontBytes& dejaVu() const { return dejaVu_; }
    void add(std::uint32_t handle, renderer::FontBytes bytes)
    {
        pool_->registerFont(handle, std::move(bytes));
    }

    /// A font that can only be sent as bitmaps (stand-in glyphs).
    static GBitmapFont* bitmapFont(std::int16_t height, const char* face = "Bitmap")
    {
        // The model only supplies the info and request that font() fills in, and is deleted before
        // the return.
        GTTFont* model = font(0, height, 16, face);
        auto* bitmap = new GBitmapFont(0, model->info(), model->request(), nullptr);
        delete model;
        return bitmap;
    }
    /// A realized TrueType font of file `handle`.
    static GTTFont* font(std::uint32_t handle, std::int16_t height, std::int32_t characterSet = 16,
                         const char* face = "DejaVu Sans", std::uint16_t weight = 400,
                         std::int16_t unitsPerEm = 0, std::uint16_t requestedWeight = 400,
                         std::int32_t requestedItalic = 0)
    {
        GFontInfo info;
        info.height = height;
        // Four fifths of the height, cut toward zero: 50 gives 40, 32 gives 25.
        info.ascent = static_cast<std::int16_t>(height * 4 / 5);
        info.characterSet = characterSet;
        info.faceName = face;
        info.weight = weight;
        info.xScale = 1.0f;
        info.yScale = 1.0f;
        info.firstChar = 0x20;
        info.lastChar = 0xFF;
        info.downloadTag = unitsPerEm;
        GFontRequest request;
        // Separate from info.weight, so a test can request 700 from a font that reports 400.
        request.requestedWeight = requestedWeight;
        request.requestedItalic = requestedItalic;
        request.requestValue1 = characterSet;
        return new GTTFont(handle, info, request, nullptr);
    }

private:
    drvtest::TestPlatformFactory platform_;
    renderer::RendererRegistration rendererRegistration_;
    renderer::OutlineFontFilePool* pool_ = nullptr;
    renderer::FontBytes dejaVu_;
};

/// A text run of `codes` (16-bit input for encodings 1 and 16, bytes
/// otherwise) with `font` (adopted) from (x, y).
inline GTextStringGraphic* textRun(GFont* font, std::int32_t encoding,
                                   const std::vector<std::uint16_t>& codes,
                                   const std::vector<std::int16_t>& advances, std::int16_t x, std::int16_t y)
{
    // Each code keeps only its low byte here, so 0x0141 becomes 0x41; the wide encodings read
    // codes directly.
    std::vector<std::uint8_t> bytes(codes.begin(), codes.end());
    const bool wide = encoding == 1 || encoding == 16;
    // One count covers codes and advances, so a non-empty advances needs an entry for every code.
    auto* run =
        new GTextStringGraphic(font, encoding, wide ? static_cast<const void*>(codes.data()) : bytes.data(),
                               advances.empty() ? nullptr : advances.data(),
                               static_cast<std::uint16_t>(codes.size()), GPoint(x, y), nullptr, nullptr);
    // bytes dies at the return and the vectors belong to the caller, so this must happen while all
    // of them still exist.
    run->ownData();
    return run;
}

/// Evenly spaced advances.
inline std::vector<std::int16_t> spaced(std::size_t n, std::int16_t step)
{
    return std::vector<std::int16_t>(n, step);
}

/// A resident font list (key 424) with the given descriptions.
inline GDeviceFontListComposite* residentFonts(const std::vector<GDeviceFontDescription>& fonts)
{
    auto* list = new GDeviceFontList(424);
    for (const auto& d : fonts)
        list->add(d);
    auto* lists = new GDeviceFontListComposite;
    lists->add(list);
    return lists;
}

inline GDeviceFontDescription residentFont(const char* faceList, const char* printerName,
                                           std::vector<std::int32_t> sets, std::uint16_t weight = 400)
{
    GSymbolSetVector v;
    for (std::int32_t s : sets)
        v.append(s);
    // The first entry of sets is also passed on its own, so their order matters; an empty vector
    // gives 0.
    return GDeviceFontDescription(faceList, printerName, sets.empty() ? 0 : sets.front(), v, weight, 0, 0x10,
                                  0, 1, 0, 0, 0);
}

// Matches do not overlap: "aa" occurs once in "aaa". The search advances by the length of what,
// which therefore must not be empty.
inline std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace pstest
