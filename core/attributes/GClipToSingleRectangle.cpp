/*
 * Keeps one rectangle as the clip shape, which is also its bounding box. Storing writes the GClip
 * part, the version and then four edges, and restoring reads them in that same order.
 */
#include "GClipToSingleRectangle.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GClipToSingleRectangle)
GSTORED_FORM_DEFINE(GClipToSingleRectangle)
GGRAPHIC_ACCEPT_DEFINE(GClipToSingleRectangle, visitClipToSingleRectangle)

GClipToSingleRectangle::GClipToSingleRectangle(const GRect& rectangle, std::int32_t region,
                                               std::int32_t fillRule, const std::uint32_t& key) noexcept
    : GClip(region, fillRule, key), rectangle_(rectangle)
{
}

GClipToSingleRectangle::~GClipToSingleRectangle() = default;

int GClipToSingleRectangle::bounds(GRect& out) const
{
    out = rectangle_;
    return 1;
}

std::uint32_t GClipToSingleRectangle::binaryStoreSize() const
{
    // 4 bytes of version plus four 2-byte edges.
    return GClip::binaryStoreSize() + 12;
}

template <typename Out> void GClipToSingleRectangle::saveParts(Out& out) const
{
    GClip::saveGuts(out);
    gfamily::put(out, version(), rectangle_.left(), rectangle_.top(), rectangle_.right(),
                 rectangle_.bottom());
}

template <typename In> void GClipToSingleRectangle::restoreParts(In& in)
{
    GClip::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    // The edges go through locals, so a failed read leaves the old rectangle whole rather than
    // partly overwritten.
    if (gfamily::get(in, left, top, right, bottom))
        rectangle_ = GRect(left, top, right, bottom);
}

int GClipToSingleRectangle::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The class check comes first because the rectangle can only be read through a pointer of this
    // class.
    const auto* o = gfamily::sameClass<GClipToSingleRectangle>(this, other);
    return o && GClip::equalTo(other) && o->rectangle_ == rectangle_ ? 1 : 0;
}
