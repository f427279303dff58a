/*
 * Carries a bitmap part and its place on the page from recording to a peripheral, and stores,
 * compares and clips it. clipRects works out which source pixels are needed for the visible part
 * of the destination, without changing the command. saveParts and restoreParts must handle the
 * fields in the same order, and binaryStoreSize must count the same bytes.
 */
#include "GRasterGraphic.h"

#include "GClip.h"
#include "GPeripheral.h"
#include "GStoredFields.h"

#include <algorithm>

GOBJECT_DEFINE(GRasterGraphic)

namespace {

template <typename Out> void putRect(Out& out, const GRect& r)
{
    gstored::put(out, r.left());
    gstored::put(out, r.top());
    gstored::put(out, r.right());
    gstored::put(out, r.bottom());
}

template <typename In> bool getRect(In& in, GRect& r)
{
    // The edges are collected first, so a failed read leaves r as it was.
    std::int16_t v[4] = {};
    for (std::int16_t& e : v)
        if (!gstored::get(in, e))
            return false;
    r = GRect(v[0], v[1], v[2], v[3]);
    return true;
}

// One GBitmap record read into the handle itself, so that later records of
// the same restore may refer to it: a record of another class or a
// back-reference fails the input, a null record leaves the handle empty.
template <typename In> bool getBitmap(In& in, GBitmap& into)
{
    if (!RWCollectable::recursiveRestoreFrom(in, &into))
        into.release();
    // The result is the state of the input, so a null record counts as success and the restore
    // goes on.
    return gstored::good(in);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero, so a negative inexact quotient needs one less: -7 / 2
    // gives -3 and becomes -4, while 7 / 2 stays 3.
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    // Rounding up is rounding the negated value down: for 7 / 2, floorDiv(-7, 2) is -4, so the
    // result is 4.
    return -floorDiv(-a, b);
}

bool isInverted(const GRect& r)
{
    // Equal edges do not count as inverted.
    return r.right() < r.left() || r.bottom() < r.top();
}

} // namespace

GRasterGraphic::GRasterGraphic() noexcept = default;

GRasterGraphic::GRasterGraphic(const GBitmap& image, GObject* state, const GRect& source,
                               const GRect& destination, const GBitmap& secondBitmap)
    : GGraphic(state, 0), image_(image), source_(source), destination_(destination), second_(secondBitmap)
{
}

GRasterGraphic::GRasterGraphic(const GBitmap& image, const GRect& source, const GRect& destination,
                               const GBitmap& secondBitmap, GObject* state, const std::uint32_t& key)
    : GGraphic(state, key), image_(image), source_(source), destination_(destination), second_(secondBitmap)
{
}

GRasterGraphic::GRasterGraphic(const GRasterGraphic& other)
    : GGraphic(other), image_(other.image_), source_(other.source_), destination_(other.destination_),
      second_(other.second_)
{
}

GRasterGraphic& GRasterGraphic::operator=(const GRasterGraphic& other)
{
    if (this != &other) {
        GGraphic::operator=(other);
        image_ = other.image_;
        source_ = other.source_;
        destination_ = other.destination_;
        second_ = other.second_;
    }
    return *this;
}

GRasterGraphic::~GRasterGraphic() = default;

GBitmap& GRasterGraphic::bitmap(GBitmap& out) const
{
    out = image_;
    return out;
}

GBitmap& GRasterGraphic::secondBitmap(GBitmap& out) const
{
    out = second_;
    return out;
}

GRect& GRasterGraphic::sourceRect(GRect& out) const
{
    out = source_;
    return out;
}

GRect& GRasterGraphic::destinationRect(GRect& out) const
{
    out = destination_;
    return out;
}

std::int32_t GRasterGraphic::isPreScaled() const
{
    return 0;
}

std::int32_t GRasterGraphic::clipRects(const GClip* clip, GRect& outSource, GRect& outDestination) const
{
    // Zeroed first, so the early returns for an invisible image need not write anything.
    outSource = GRect();
    outDestination = GRect();
    const GRect& s = source_;
    const GRect& d = destination_;
    if (s.isEmpty() || d.isEmpty())
        return 1;
    // Mirrored rectangles cannot be scaled back edge by edge: send them as
    // they are and let the printer clip.
    if (!clip || isInverted(s) || isInverted(d)) {
        outSource = s;
        outDestination = d;
        return 1;
    }
    // Starts as the full destination, so a clip without a box leaves c equal to d and takes the
    // unchanged path below.
    GRect c = d;
    GRect bounds;
    if (clip->bounds(bounds))
        bounds.intersection(d, c);
    if (c == d || clip->region() != 0) {
        outSource = s;
        outDestination = d;
        return 1;
    }
    if (c.isEmpty())
        return 1;

    // Widened to 64 bits before the subtractions and products. Empty and inverted rectangles have
    // already returned, so the divisors below are positive.
    const std::int64_t sl = s.left(), st = s.top();
    const std::int64_t dl = d.left(), dt = d.top();
    const std::int64_t sw = s.right() - sl, sh = s.bottom() - st;
    const std::int64_t dw = d.right() - dl, dh = d.bottom() - dt;
    // Source edges round outward so that no visible pixel is lost.
    const std::int64_t left = std::max<std::int64_t>(floorDiv((c.left() - dl) * sw, dw), 0);
    // The work is done in offsets from the rectangle's origin; the limits 0 and sw or sh keep the
    // result inside the source.
    const std::int64_t top = std::max<std::int64_t>(floorDiv((c.top() - dt) * sh, dh), 0);
    const std::int64_t right = std::min(ceilDiv((c.right() - dl) * sw, dw), sw);
    const std::int64_t bottom = std::min(ceilDiv((c.bottom() - dt) * sh, dh), sh);
    if (right <= left || bottom <= top)
        return 1;
    auto narrow = [](std::int64_t v) { return static_cast<std::int16_t>(v); };
    // The destination is recomputed from whole source pixels, so it can be larger than the clipped
    // box. With a source 10 wide, a destination from 0 to 100 and a clip from 15 to 38, left is
    // floor(1.5) = 1 and right is ceil(3.8) = 4. The destination sent is then 10 to 40, which
    // differs from 15 to 38, so the result is 0.
    outDestination = GRect(narrow(dl + floorDiv(left * dw, sw)), narrow(dt + floorDiv(top * dh, sh)),
                           narrow(dl + floorDiv(right * dw, sw)), narrow(dt + floorDiv(bottom * dh, sh)));
    // Offsets become bitmap coordinates again. Since they stay within the source's size, the sums
    // lie between its original edges and fit in 16 bits.
    outSource = GRect(narrow(left + sl), narrow(top + st), narrow(right + sl), narrow(bottom + st));
    return outDestination == c ? 1 : 0;
}

void GRasterGraphic::ownData()
{
    GGraphic::ownData();
    (void)image_.ensureOwnBits();
    (void)second_.ensureOwnBits();
}

std::uint32_t GRasterGraphic::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 20 bytes are the version word (4) and two rectangles of four 16-bit edges (8 each).
    return GGraphic::binaryStoreSize() + 20 + image_.recursiveStoreSize() + second_.recursiveStoreSize();
}

template <typename Out> void GRasterGraphic::saveParts(Out& out) const
{
    GGraphic::saveGuts(out);
    gstored::put(out, version());
    image_.recursiveSaveOn(out);
    putRect(out, source_);
    putRect(out, destination_);
    second_.recursiveSaveOn(out);
}

template <typename In> void GRasterGraphic::restoreParts(In& in)
{
    GGraphic::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Stops at the first part that fails, so the fields after it keep what they held.
    if (!getBitmap(in, image_) || !getRect(in, source_) || !getRect(in, destination_))
        return;
    (void)getBitmap(in, second_);
}

GSTORED_FORM_DEFINE(GRasterGraphic)

int GRasterGraphic::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GRasterGraphic*>(other);
    // The cast also succeeds for a derived class; comparing class ids keeps a plain and a
    // pre-scaled raster unequal.
    if (!o || other->isA() != isA() || !GGraphic::equalTo(other))
        return 0;
    return image_.equalTo(&o->image_) && source_ == o->source_ && destination_ == o->destination_ &&
                   second_.equalTo(&o->second_)
               ? 1
               : 0;
}

std::int16_t GRasterGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitRasterGraphic(this) : std::int16_t{0};
}

void GRasterGraphic::clearEmbeddedSerials()
{
    GGraphic::clearEmbeddedSerials();
    image_.clearSerials();
    second_.clearSerials();
}
