/*
 * Renders and caches bitmap glyphs through one owned rasterizer, which the platform factory, a
 * restore, the setter or another implementation can supply. Rendering and caching pass it the
 * font's handle, orientation, height and scales with the simulated-bold flag. Preparing a range or
 * a text goes code by code through prepareGlyph, which fills the cache and counts additions.
 * Without a rasterizer the glyph calls return 0.
 */
#include "GBitmapFontImp.h"

#include "GDataBuffer.h"
#include "GGlyphRasterizer.h"
#include "GOSFactory.h"
#include "GStoredFields.h"
#include "GTextString.h"

#include <utility>

GOBJECT_DEFINE(GBitmapFontImp)

GBitmapFontImp::GBitmapFontImp() noexcept = default;

GBitmapFontImp::GBitmapFontImp(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request)
    : GFontImp(fontHandle, info, request)
{
    if (GOSFactory* factory = GOSFactory::instance())
        rasterizer_ = factory->createGlyphCache();
}

GBitmapFontImp::GBitmapFontImp(const GBitmapFontImp& other) noexcept : GFontImp(other) {}

GBitmapFontImp::~GBitmapFontImp()
{
    delete rasterizer_;
}

std::uint16_t GBitmapFontImp::downloadKinds() const
{
    return bitmapGlyphs;
}

std::int32_t GBitmapFontImp::isComplete() const
{
    return 1;
}

float GBitmapFontImp::orientationDegrees() const
{
    GAngle angle;
    return orientationAngle(angle).degrees();
}

std::int32_t GBitmapFontImp::boldFlag() const
{
    // A requested weight of 700 on a realized 400 gives 1; equal or lighter requests give 0.
    return requestedWeight() > weight() ? 1 : 0;
}

void GBitmapFontImp::setRasterizer(GGlyphRasterizer* rasterizer)
{
    // Setting the held rasterizer again must not delete it.
    if (rasterizer != rasterizer_) {
        delete rasterizer_;
        rasterizer_ = rasterizer;
    }
}

std::uint32_t GBitmapFontImp::renderGlyph(std::uint16_t code, std::int32_t cache, GGlyphMetrics& metrics,
                                          GDataBuffer*& bitmap)
{
    bitmap = nullptr;
    if (!rasterizer_)
        return 0;
    return rasterizer_->renderGlyph(fontHandle(), code, cache, orientationDegrees(), height(), xScale(),
                                    yScale(), metrics, bitmap, boldFlag());
}

std::int32_t GBitmapFontImp::glyphBox(std::uint16_t code, GGlyphMetrics& metrics)
{
    if (!rasterizer_)
        return 0;
    return rasterizer_->glyphBox(fontHandle(), code, orientationDegrees(), metrics);
}

void GBitmapFontImp::adoptResources(GFontImp* other)
{
    auto* o = dynamic_cast<GBitmapFontImp*>(other);
    // Leaving here keeps the current rasterizer. Without the self check the delete below would
    // destroy the very object being taken over.
    if (!o || o == this || !o->rasterizer_)
        return;
    delete rasterizer_;
    // The other side is left with null, so only one destructor frees the rasterizer.
    rasterizer_ = std::exchange(o->rasterizer_, nullptr);
}

std::int32_t GBitmapFontImp::prepareGlyph(std::uint16_t code, std::int32_t)
{
    if (!rasterizer_)
        return 0;
    // The outcome of caching is read off the count: going from 10 to 11 is a new glyph, staying at
    // 10 counts nothing.
    const std::uint32_t before = rasterizer_->cachedGlyphCount();
    rasterizer_->cacheGlyph(fontHandle(), code, orientationDegrees(), height(), xScale(), yScale(),
                            boldFlag());
    if (rasterizer_->cachedGlyphCount() > before)
        countNewGlyph();
    return 1;
}

std::int32_t GBitmapFontImp::prepareRange(std::uint16_t kinds, std::int32_t characterSet)
{
    if (!(kinds & bitmapGlyphs))
        return 1;
    // The counter is wider than a byte so that it can pass 255 and end the loop after 224 codes.
    for (std::uint16_t code = 32; code <= 255; ++code)
        if (!prepareGlyph(code, characterSet))
            return 0;
    return 1;
}

std::int32_t GBitmapFontImp::prepareText(const GTextString& text, std::uint16_t kinds)
{
    if (!(kinds & bitmapGlyphs))
        return 1;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        if (!prepareGlyph(text.codeAt(i), text.encoding()))
            return 0;
    return 1;
}

std::uint32_t GBitmapFontImp::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    return GFontImp::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(rasterizer_);
}

template <typename Out> void GBitmapFontImp::saveParts(Out& out) const
{
    GFontImp::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(rasterizer_);
}

template <typename In> void GBitmapFontImp::restoreParts(In& in)
{
    GFontImp::restoreGuts(in);
    if (!gstored::good(in) || !acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The mark has to be taken before the child is read, since dropping a child of the wrong type
    // needs it.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* child = GObject::restoreChild(in, Holding::owned);
    auto* rasterizer = dynamic_cast<GGlyphRasterizer*>(child);
    if (!rasterizer && child)
        GObject::dropRestored(in, mark, child);
    // Runs for null too, so a stored nil replaces any rasterizer held before.
    setRasterizer(rasterizer);
}

GSTORED_FORM_DEFINE(GBitmapFontImp)

int GBitmapFontImp::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GBitmapFontImp*>(other);
    if (!o || o->isA() != isA() || !GFontImp::equalTo(other))
        return 0;
    // Also true when both are null; past this point a single null means unequal.
    if (rasterizer_ == o->rasterizer_)
        return 1;
    return rasterizer_ && o->rasterizer_ && rasterizer_->equalTo(o->rasterizer_) ? 1 : 0;
}
