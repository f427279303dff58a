/*
 * Keeps a clip shape made of a list of rectangles, answers its union box and equality, and stores
 * and restores it. Storing and restoring both handle the GClip part first, then the version, the
 * count and the edges, so the two must change together, along with the size calculation.
 */
#include "GClipToRectangle.h"

#include "GPeripheral.h"

#include <algorithm>

GOBJECT_DEFINE(GClipToRectangle)
GSTORED_FORM_DEFINE(GClipToRectangle)
GGRAPHIC_ACCEPT_DEFINE(GClipToRectangle, visitClipToRectangle)

GClipToRectangle::GClipToRectangle(const GRect& rectangle, std::int32_t region, std::int32_t fillRule,
                                   const std::uint32_t& key)
    : GClip(region, fillRule, key), rectangles_{rectangle}
{
}

GClipToRectangle::GClipToRectangle(const std::vector<GRect>& rectangles, std::int32_t region,
                                   std::int32_t fillRule, const std::uint32_t& key)
    : GClip(region, fillRule, key), rectangles_(rectangles)
{
}

GClipToRectangle::~GClipToRectangle() = default;

GRect& GClipToRectangle::rectangleAt(std::uint32_t index, GRect& out) const noexcept
{
    out = index < rectangles_.size() ? rectangles_[index] : GRect();
    return out;
}

int GClipToRectangle::bounds(GRect& out) const
{
    if (rectangles_.empty()) {
        out = GRect();
        return 1;
    }
    // The box starts from the first rectangle, not from an empty GRect, whose zero edges would
    // pull the result towards the origin. For (10, 10, 20, 20) and (30, 5, 40, 15) the result is
    // (10, 5, 40, 20).
    GRect box = rectangles_.front();
    for (const GRect& r : rectangles_) {
        box.setLeft(std::min(box.left(), r.left()));
        box.setTop(std::min(box.top(), r.top()));
        box.setRight(std::max(box.right(), r.right()));
        box.setBottom(std::max(box.bottom(), r.bottom()));
    }
    out = box;
    return 1;
}

std::uint32_t GClipToRectangle::binaryStoreSize() const
{
    // Version and count take 4 bytes each, and a rectangle takes four 2-byte edges, so two
    // rectangles add 8 + 16 = 24.
    return GClip::binaryStoreSize() + 8 + 8 * rectangleCount();
}

template <typename Out> void GClipToRectangle::saveParts(Out& out) const
{
    GClip::saveGuts(out);
    gfamily::put(out, version(), rectangleCount());
    for (const GRect& r : rectangles_)
        gfamily::put(out, r.left(), r.top(), r.right(), r.bottom());
}

template <typename In> void GClipToRectangle::restoreParts(In& in)
{
    GClip::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::uint32_t count = 0;
    // The count is checked against the input at 8 bytes per rectangle before it sizes the
    // reservation below.
    if (!gfamily::get(in, count) || !gstored::fits(in, count, 8))
        return;
    // The stored list replaces the one held, so a restore into a clip that
    // already has rectangles gives the stored list, not a longer one.
    std::vector<GRect> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int16_t left = 0, top = 0, right = 0, bottom = 0;
        if (!gfamily::get(in, left, top, right, bottom))
            return;
        read.emplace_back(left, top, right, bottom);
    }
    // Reached only after every edge was read; an earlier return keeps the old list, though the
    // GClip part has already been through its restore.
    rectangles_ = std::move(read);
}

int GClipToRectangle::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GClipToRectangle>(this, other);
    return o && GClip::equalTo(other) && o->rectangles_ == rectangles_ ? 1 : 0;
}
