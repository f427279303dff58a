#include "StandInRenderer.h"

#include "GBitmapFont.h"
#include "GDataBuffer.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GStoredFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace renderer {

namespace {

std::int32_t extent(double v) noexcept
{
    if (!(v == v))
        return 1;
    return static_cast<std::int32_t>(
        std::clamp(std::trunc(v), 1.0, double(StandInGlyphRasterizer::maxExtent)));
}

void setPixel(std::uint8_t* bits, std::uint32_t rowBytes, std::int32_t row, std::int32_t col)
{
    bits[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(col) / 8] |=
        static_cast<std::uint8_t>(0x80u >> (col % 8));
}

} // namespace

std::uint32_t StandInGlyphRasterizer::draw(std::uint16_t code, float angle, std::int32_t height, float xScale,
                                           float yScale, GGlyphMetrics& metrics, std::uint8_t** bits)
{
    const double ys = yScale > 0 ? yScale : 1.0;
    const double xs = xScale > 0 ? xScale : 1.0;
    std::int32_t rows = extent(std::fabs(double(height)) * ys);
    std::int32_t width = extent((std::fabs(double(height)) / 2 + code % 5) * xs);
    const bool sideways = angle == 90.0f || angle == 270.0f;
    if (sideways)
        std::swap(rows, width);
    metrics = GGlyphMetrics{0, static_cast<std::int16_t>(rows * 3 / 4), static_cast<std::int16_t>(width),
                            static_cast<std::int16_t>(rows)};
    const std::uint32_t rowBytes = GGlyphMetrics::rowBytes(width);
    const std::uint32_t size = rowBytes * static_cast<std::uint32_t>(rows);
    if (!bits)
        return size;
    auto* b = new std::uint8_t[size]();
    for (std::int32_t c = 0; c < width; ++c) {
        setPixel(b, rowBytes, 0, c);
        setPixel(b, rowBytes, rows - 1, c);
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        setPixel(b, rowBytes, r, 0);
        setPixel(b, rowBytes, r, width - 1);
        setPixel(b, rowBytes, r, static_cast<std::int32_t>(std::int64_t{r} * width / rows));
    }
    if (rows > 2)
        for (std::int32_t bit = 0; bit < 16 && bit < width; ++bit)
            if (code & (1u << bit))
                setPixel(b, rowBytes, 1, bit);
    *bits = b;
    return size;
}

std::uint32_t StandInGlyphRasterizer::renderGlyph(std::uint32_t, std::uint16_t code, std::int32_t cache,
                                                  float angle, std::int32_t height, float xScale,
                                                  float yScale, GGlyphMetrics& metrics, GDataBuffer*& bitmap,
                                                  std::int32_t bold)
{
    ++renders_;
    std::uint8_t* bits = nullptr;
    std::uint32_t size = draw(code, angle, height, xScale, yScale, metrics, &bits);
    if (bold) {
        GDataBuffer* result = nullptr;
        embolden(bits, metrics.width, metrics.height, angle, xScale, yScale, height, metrics, size, result);
        bitmap = result;
    } else {
        bitmap = new GDataBuffer(bits, size, GDataBuffer::Ownership::owned);
    }
    GGlyphMetrics cached;
    if (cache && !glyphMetrics(code, cached)) {
        GDataBuffer* kept = nullptr;
        if (size && bitmap->data()) {
            auto* copyOf = new std::uint8_t[size];
            std::memcpy(copyOf, bitmap->data(), size);
            kept = new GDataBuffer(copyOf, size, GDataBuffer::Ownership::owned);
        }
        putGlyph(code, kept, metrics);
    }
    return size;
}

std::int32_t StandInGlyphRasterizer::glyphBox(std::uint32_t, std::uint16_t code, float angle,
                                              GGlyphMetrics& metrics)
{
    draw(code, angle, 20, 1.0f, 1.0f, metrics, nullptr);
    return 1;
}

// ---- Glyph source -----------------------------------------------------------------------

std::int32_t StandInGlyphSource::widthsForRange(std::uint32_t, std::uint16_t first, std::uint16_t last,
                                                std::span<std::int16_t> widths)
{
    if (last < first || widths.size() != std::size_t{last} - first + 1u)
        return 0;
    std::fill(widths.begin(), widths.end(), advance_);
    return 1;
}

std::int32_t StandInGlyphSource::charWidth(std::uint32_t, std::uint16_t, std::int16_t& width)
{
    width = advance_;
    return 1;
}

std::int32_t StandInGlyphSource::queryAtCellHeight1(std::uint32_t, std::int16_t cellHeight, std::int32_t,
                                                    std::int32_t)
{
    return cellHeight;
}

std::int32_t StandInGlyphSource::queryAtCellHeight2(std::uint32_t, std::int16_t cellHeight, std::int32_t,
                                                    std::int32_t)
{
    return cellHeight;
}

std::uint32_t StandInGlyphSource::binaryStoreSize() const
{
    return GFontGlyphSource::binaryStoreSize() + 2;
}

void StandInGlyphSource::saveGuts(RWvostream& s) const
{
    GFontGlyphSource::saveGuts(s);
    gstored::put(s, advance_);
}

void StandInGlyphSource::saveGuts(RWFile& f) const
{
    GFontGlyphSource::saveGuts(f);
    gstored::put(f, advance_);
}

void StandInGlyphSource::restoreGuts(RWvistream& s)
{
    GFontGlyphSource::restoreGuts(s);
    std::int16_t a = 0;
    if (!restoreRefused() && gstored::get(s, a) && a > 0)
        advance_ = a;
}

void StandInGlyphSource::restoreGuts(RWFile& f)
{
    GFontGlyphSource::restoreGuts(f);
    std::int16_t a = 0;
    if (!restoreRefused() && gstored::get(f, a) && a > 0)
        advance_ = a;
}

int StandInGlyphSource::equalTo(const GObject* other) const
{
    const auto* o = dynamic_cast<const StandInGlyphSource*>(other);
    return o && GObject::equalTo(other) && o->advance_ == advance_ ? 1 : 0;
}

GBitmapFont* makeBitmapFont(std::int16_t height, std::int16_t resolution, GRenderSession* session)
{
    // TrueType files of the job tool take handles from 0x100 on.
    constexpr std::uint32_t bitmapFontHandle = 0x10;
    if (height < 1)
        height = 1;
    if (resolution < 1)
        resolution = 300;
    GFontInfo info{};
    info.faceName = "Bitmap";
    info.xResolution = resolution;
    info.yResolution = resolution;
    info.height = height;
    info.ascent = static_cast<std::int16_t>(height * 3 / 4);
    info.weight = 400;
    info.characterSet = 16;
    info.xScale = 1.0f;
    info.yScale = 1.0f;
    info.averageCharWidth = StandInGlyphSource::advanceFor(height);
    info.maxCharWidth = height;
    info.firstChar = 0x20;
    info.lastChar = 0xFF;
    info.defaultChar = 0x20;
    info.breakChar = 0x20;
    GFontRequest request{};
    request.requestedWeight = 400;
    request.requestValue1 = 16;
    auto* font = new GBitmapFont(bitmapFontHandle, info, request, session);
    if (GBitmapFontImp* imp = font->bitmapImplementation())
        imp->setGlyphSource(new StandInGlyphSource(height));
    return font;
}

RendererRegistration::RendererRegistration()
{
    GClassRegistration::add(&StandInGlyphRasterizer::create, StandInGlyphRasterizer::standInClassId,
                            "StandInGlyphRasterizer");
    GClassRegistration::add(&StandInGlyphSource::create, StandInGlyphSource::standInClassId,
                            "StandInGlyphSource");
}

RendererRegistration::~RendererRegistration()
{
    GClassRegistration::remove(StandInGlyphRasterizer::standInClassId, "StandInGlyphRasterizer");
    GClassRegistration::remove(StandInGlyphSource::standInClassId, "StandInGlyphSource");
}

} // namespace renderer
