/*
 * Keeps a shape's points, caches its bounding box, compares shapes and moves them to and from
 * their stored form. Points come in borrowed or owned; copyPointsIn turns a borrowed list into an
 * owned one, replaceList takes over a finished heap array, and an owned list must pass through
 * release before it is dropped. Saving and restoring walk the same fields in the same order, with
 * a shorter path for an RWFile, so a change to the layout must be made in all of them.
 */
#include "GPointListGraphic.h"

#include "GStoredFields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<GPoint>, "points are copied as bytes");

namespace {

// Points travel as i16 pairs in chunks, so a long list needs no second
// array of its size.
constexpr std::size_t chunkPoints = 256;

// Fills a buffer of 512 values and writes it whenever a chunk is full or the list ends: 600 points
// go out as 256, 256 and 88. With a count of 0 the loop does not run, so `points` may be null.
template <typename Out> void putPoints(Out& out, const GPoint* points, std::uint32_t count)
{
    std::array<std::int16_t, 2 * chunkPoints> buffer;
    for (std::uint32_t done = 0; done < count;) {
        const std::size_t n = std::min<std::size_t>(chunkPoints, count - done);
        for (std::size_t i = 0; i < n; ++i) {
            buffer[2 * i] = points[done + i].x();
            buffer[2 * i + 1] = points[done + i].y();
        }
        if constexpr (std::is_same_v<Out, RWFile>)
            out.Write(buffer.data(), 2 * n);
        else
            out.put(buffer.data(), 2 * n);
        done += static_cast<std::uint32_t>(n);
    }
}

// The stream is checked before a chunk is turned into points, as the buffer starts uninitialized.
// On false, earlier chunks are already in `points`, which the caller still owns and must free.
template <typename In> bool getPoints(In& in, GPoint* points, std::uint32_t count)
{
    std::array<std::int16_t, 2 * chunkPoints> buffer;
    for (std::uint32_t done = 0; done < count;) {
        const std::size_t n = std::min<std::size_t>(chunkPoints, count - done);
        if constexpr (std::is_same_v<In, RWFile>)
            in.Read(buffer.data(), 2 * n);
        else
            in.get(buffer.data(), 2 * n);
        if (!gstored::good(in))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            points[done + i] = GPoint(buffer[2 * i], buffer[2 * i + 1]);
        done += static_cast<std::uint32_t>(n);
    }
    return true;
}

// A point list's fields taken in place from a held file: version,
// direction and count, the points, then whether the box is valid, the box
// and the three points. A spooled page reads them for every shape, so they
// are bounded once, together.
struct HeldFields {
    std::int32_t direction = 0;
    std::uint32_t count = 0;
    const std::uint8_t* points = nullptr; ///< `count` x, y pairs of i16
    std::int32_t boxValid = 0;
    std::array<std::int16_t, 10> v{}; ///< box corners, start, end and corner
};

// False, nothing read, when the fields are not all within the file and its
// limit or the version is not the one expected: the general reads decide.
bool takeHeldFields(RWFile& f, std::uint32_t expected, HeldFields& out)
{
    constexpr std::size_t head = 12;
    constexpr std::size_t tail = 24;
    const std::uint8_t* p = f.peekHeld(head);
    if (!p || RWFile::le32(p) != expected)
        return false;
    const std::uint32_t count = RWFile::le32(p + 8);
    // Reckoned in 64 bits, so that a huge count cannot wrap to a small size: 3 points need 12 + 12
    // + 24 = 48 bytes. The comparison guards the cast on hosts where size_t has 32 bits.
    const std::uint64_t whole = head + std::uint64_t{4} * count + tail;
    if (whole > std::numeric_limits<std::size_t>::max() || !f.takeHeld(static_cast<std::size_t>(whole)))
        return false;
    const std::uint8_t* points = p + head;
    out.direction = static_cast<std::int32_t>(RWFile::le32(p + 4));
    out.count = count;
    out.points = points;
    const std::uint8_t* t = points + std::size_t{4} * count;
    out.boxValid = static_cast<std::int32_t>(RWFile::le32(t));
    for (std::size_t i = 0; i < out.v.size(); ++i)
        out.v[i] = static_cast<std::int16_t>(RWFile::le16(t + 4 + 2 * i));
    return true;
}

// `count` stored x, y pairs into `points`: on a little-endian host a point
// is its stored bytes.
void copyPoints(GPoint* points, const std::uint8_t* bytes, std::uint32_t count) noexcept
{
    if constexpr (std::endian::native == std::endian::little && sizeof(GPoint) == 4 &&
                  std::is_standard_layout_v<GPoint>) {
        // An empty list comes with a null `points`, which memcpy must not be given even for 0
        // bytes.
        if (count)
            std::memcpy(static_cast<void*>(points), bytes, std::size_t{4} * count);
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            points[i] = GPoint(static_cast<std::int16_t>(RWFile::le16(bytes + 4 * i)),
                               static_cast<std::int16_t>(RWFile::le16(bytes + 4 * i + 2)));
    }
}

template <typename Out> void putPoint(Out& out, const GPoint& p)
{
    gstored::put(out, p.x());
    gstored::put(out, p.y());
}

template <typename In> bool getPoint(In& in, GPoint& p)
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    if (!gstored::get(in, x) || !gstored::get(in, y))
        return false;
    p = GPoint(x, y);
    return true;
}

GPoint* copyPoints(const GPoint* source, std::uint32_t count) noexcept
{
    auto* copy = new (std::nothrow) GPoint[count];
    if (copy)
        std::copy_n(source, count, copy);
    return copy;
}

using PointList = GPointListGraphic::PointList;

// For the three classes named here boundingBox must begin from the first listed point; an unset
// start of (0, 0) would otherwise stretch the box to the origin.
bool startIsVertex(RWClassID id) noexcept
{
    return id != GClassId::GPolygonGraphic && id != GClassId::GPolyLineToGraphic &&
           id != GClassId::GPolyBezierToGraphic;
}

} // namespace

// box_ is copied but boxValid_ keeps its default 0. With points the box is worked out again on
// first use; without points boundingBox has nothing to compute from and hands out the copied
// values, so a rectangle given to the source survives.
GPointListGraphic::GPointListGraphic(const GPointListGraphic& other)
    : GGraphic(other), direction_(other.direction_), points_(other.points_), box_(other.box_),
      start_(other.start_), end_(other.end_), corner_(other.corner_)
{
    setKey(other.key());
    // Until this step both lists claim the source's array. copyPointsIn either gives this shape
    // its own copy or clears ownsData, so the array is not freed twice.
    if (points_.ownsData)
        copyPointsIn();
}

GPointListGraphic& GPointListGraphic::operator=(const GPointListGraphic& other)
{
    if (this == &other)
        return *this;
    GGraphic::operator=(other);
    direction_ = other.direction_;
    release(points_);
    points_ = other.points_;
    if (points_.ownsData)
        copyPointsIn();
    boxValid_ = other.boxValid_;
    box_ = other.box_;
    start_ = other.start_;
    end_ = other.end_;
    corner_ = other.corner_;
    return *this;
}

// Callers have already pointed points_ at the array to read, and nothing is freed here: an array
// this shape owns must be released first, or it leaks.
void GPointListGraphic::copyPointsIn() noexcept
{
    if (points_.count == 0 || !points_.elements) {
        points_ = PointList();
        points_.ownsData = 1; // nothing to read, nothing borrowed
        return;
    }
    // Cleared first, so that a failed allocation below leaves a plain borrowed list that release
    // will not free.
    points_.ownsData = 0;
    GPoint* copy = nullptr;
    if (points_.count <= smallListPoints) {
        // Forward, one point at a time: the points read may already lie
        // further on in this array, and a short list costs no library call.
        const GPoint* from = points_.elements;
        for (std::uint32_t i = 0; i < points_.count; ++i)
            smallPoints_[i] = from[i];
        copy = smallPoints_;
    } else {
        copy = copyPoints(points_.elements, points_.count);
    }
    if (copy) {
        // data and elements start level again: leading points the source had taken out lie before
        // its elements and are not copied.
        points_.data = points_.elements = copy;
        points_.ownsData = 1;
    }
}

void GPointListGraphic::setPoints(const Points& list)
{
    // Adopt before freeing: the new list may lie in the array held now.
    PointList old = points_;
    points_ = PointList();
    adopt(list);
    release(old);
    boxValid_ = 0;
}

// The array must come from new[], since release later frees it with delete[]. A null or
// zero-length one yields the empty owned list. The box and its flag are left to the caller.
void GPointListGraphic::replaceList(GPoint* points, std::uint32_t count) noexcept
{
    release(points_);
    if (!points || count == 0) {
        delete[] points;
        points_.ownsData = 1;
        return;
    }
    points_.ownsData = 1;
    points_.data = points_.elements = points;
    points_.count = count;
}

void GPointListGraphic::ownData()
{
    if (!points_.ownsData)
        copyPointsIn();
}

const GRect& GPointListGraphic::boundingBox() const
{
    if (boxValid_)
        return box_;
    if (points_.count > 0) {
        // This point seeds all four sides. With start (10, 10) and points (0, 5), (20, 8) a
        // polyline's box is (0, 5, 20, 10); a polygon, which seeds from point 0, gets (0, 5, 20,
        // 8).
        const GPoint first = startIsVertex(isA()) ? start_ : points_.elements[0];
        std::int16_t left = first.x(), top = first.y(), right = first.x(), bottom = first.y();
        for (std::uint32_t i = 0; i < points_.count; ++i) {
            const GPoint& p = points_.elements[i];
            left = std::min(left, p.x());
            top = std::min(top, p.y());
            right = std::max(right, p.x());
            bottom = std::max(bottom, p.y());
        }
        box_ = GRect(left, top, right, bottom);
    }
    // Set even without points: the values box_ already had then become the cached answer.
    boxValid_ = 1;
    return box_;
}

std::uint32_t GPointListGraphic::binaryStoreSize() const
{
    // The 36 bytes are version, direction, count and valid flag (16), the box (8) and three points
    // (12); with 5 points the sum is 56. It must agree with what saveParts writes.
    return GGraphic::binaryStoreSize() + 36 + 4 * points_.count;
}

// The box goes out as it stands, without being computed: a shape whose box is not valid stores
// flag 0, and the restored shape works it out on first use.
template <typename Out> void GPointListGraphic::saveParts(Out& out) const
{
    GGraphic::saveGuts(out);
    if constexpr (std::is_same_v<Out, RWFile>) {
        // Every spooled shape passes here: the fields around the points go
        // in two writes. A 32-bit value's little-endian bytes are those of
        // its low half, then its high half.
        const std::array<std::uint32_t, 3> head{version(), static_cast<std::uint32_t>(direction_), points_.count};
        out.Write(head.data(), head.size());
        putPoints(out, points_.elements, points_.count);
        const auto valid = static_cast<std::uint32_t>(boxValid_);
        const GPoint topLeft = box_.topLeft();
        const GPoint bottomRight = box_.bottomRight();
        const std::array<std::int16_t, 12> tail{
            static_cast<std::int16_t>(valid & 0xFFFFu), static_cast<std::int16_t>(valid >> 16),
            topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y(),
            start_.x(), start_.y(), end_.x(), end_.y(), corner_.x(), corner_.y()};
        out.Write(tail.data(), tail.size());
    } else {
        gstored::put(out, version());
        gstored::put(out, direction_);
        gstored::put(out, points_.count);
        putPoints(out, points_.elements, points_.count);
        gstored::put(out, boxValid_);
        putPoint(out, box_.topLeft());
        putPoint(out, box_.bottomRight());
        putPoint(out, start_);
        putPoint(out, end_);
        putPoint(out, corner_);
    }
}

// Both paths fill a new array before they touch the direction or the list, so input that fails up
// to that point leaves those two as they were.
template <typename In> void GPointListGraphic::restoreParts(In& in)
{
    GGraphic::restoreGuts(in);
    if constexpr (std::is_same_v<In, RWFile>) {
        HeldFields held;
        // restoreRefused is asked first because takeHeldFields looks only at the bytes; after a
        // refusal by the base part they must not be taken as this class's fields.
        if (!restoreRefused() && takeHeldFields(in, version(), held)) {
            GPoint* points = held.count ? new (std::nothrow) GPoint[held.count] : nullptr;
            if (held.count && !points) {
                gstored::fail(in);
                return;
            }
            copyPoints(points, held.points, held.count);
            direction_ = held.direction;
            replaceList(points, held.count);
            const auto& v = held.v;
            start_ = GPoint(v[4], v[5]);
            end_ = GPoint(v[6], v[7]);
            corner_ = GPoint(v[8], v[9]);
            boxValid_ = held.boxValid;
            box_ = GRect(GPoint(v[0], v[1]), GPoint(v[2], v[3]));
            return;
        }
    }
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int32_t direction = 0;
    std::uint32_t count = 0;
    // fits comes before the allocation, so a damaged count cannot demand memory for points the
    // input does not hold: a count of 1000 needs 4000 more bytes.
    if (!gstored::get(in, direction) || !gstored::get(in, count) || !gstored::fits(in, count, 4))
        return;
    GPoint* points = nullptr;
    if (count) {
        points = new (std::nothrow) GPoint[count];
        if (!points) {
            gstored::fail(in);
            return;
        }
        if (!getPoints(in, points, count)) {
            delete[] points;
            return;
        }
    }
    direction_ = direction;
    replaceList(points, count);
    GPoint topLeft, bottomRight;
    std::int32_t boxValid = 0;
    if constexpr (std::is_same_v<In, RWFile>) {
        // The box and the three points in one read: a spooled page reads
        // them for every shape.
        std::array<std::int16_t, 10> v;
        if (!gstored::get(in, boxValid) || !in.Read(v.data(), v.size()) || !gstored::good(in))
            return;
        topLeft = GPoint(v[0], v[1]);
        bottomRight = GPoint(v[2], v[3]);
        start_ = GPoint(v[4], v[5]);
        end_ = GPoint(v[6], v[7]);
        corner_ = GPoint(v[8], v[9]);
    } else {
        if (!gstored::get(in, boxValid) || !getPoint(in, topLeft) || !getPoint(in, bottomRight) ||
            !getPoint(in, start_) || !getPoint(in, end_) || !getPoint(in, corner_))
            return;
    }
    // Set together and last: a tail cut short returns above, so half a box is not marked valid.
    boxValid_ = boxValid;
    box_ = GRect(topLeft, bottomRight);
}

GSTORED_FORM_DEFINE(GPointListGraphic)

int GPointListGraphic::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GPointListGraphic, id);
}

int GPointListGraphic::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPointListGraphic*>(other);
    if (!o || other->isA() != isA() || !GGraphic::equalTo(other))
        return 0;
    if (boxValid_ && o->boxValid_ && box_ != o->box_)
        return 0;
    if (direction_ != o->direction_ || start_ != o->start_ || end_ != o->end_ || corner_ != o->corner_)
        return 0;
    if (points_.count != o->points_.count)
        return 0;
    // Borrowers of one array, and two empty lists with null pointers, need no walk over the
    // points.
    if (points_.elements == o->points_.elements)
        return 1;
    return std::equal(points_.elements, points_.elements + points_.count, o->points_.elements) ? 1 : 0;
}
