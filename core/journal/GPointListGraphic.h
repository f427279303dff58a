#pragma once
// The base of the twelve shape commands: arcs, chords, pies, ellipses,
// rectangles, rounded rectangles, polylines, polygons, poly-Béziers, the
// polyline and poly-Bézier that continue from the current position, and
// the scan line. It holds everything a shape can carry: a list of points,
// three point pairs (start, end, corner size), a direction word and a
// cached bounding box. Each shape class says how its constructor maps its
// arguments onto these fields.
//
// A shape borrows the caller's point array unless the caller's list owns
// its points (ownsData 1), in which case the shape copies them. ownData
// turns a borrowed array into one the shape owns; call it before the shape
// outlives the caller's array (composites and the filters that keep
// commands do). When memory for a copy cannot be had, the shape keeps
// borrowing; nothing is reported.
//
// Stored form: the graphic-command part, then u32 version (1), i32
// direction, u32 count, count points (i16 x, i16 y each), i32 boxValid,
// the box (4 x i16: left, top, right, bottom), start, end and corner
// (2 x i16 each). Each shape class then writes its own version word.
// Another point-list version word stops the restore there: the shape keeps
// its default fields.

#include "GArrayBuffer.h"
#include "GGraphic.h"
#include "GPoint.h"
#include "GRect.h"

#include <cstdint>

class GPointListGraphic : public GGraphic {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GPointListGraphic; }
    /// The points of one Bézier segment (two control points and its end).
    static constexpr std::uint16_t pointsPerBezier = 3;
    /// The direction word when none is given.
    static constexpr std::int32_t defaultDirection = 2;
    /// Owned copies of at most this many points live inside the shape, so
    /// that ownData of a short list allocates nothing.
    static constexpr std::uint32_t smallListPoints = 12;

    /// A point list handed to a shape: the shape borrows the holder's points
    /// when the holder borrows them, and copies them when the holder owns
    /// them (the holder frees its own points).
    using Points = GArrayBuffer<GPoint>;

    /// The shape's own list: `count` points from `elements`. `data` is the
    /// start of the array (what is freed when `ownsData` is 1, unless it lies
    /// inside the shape, where an owned copy of a few points is kept);
    /// elements lies after it when a constructor took leading points out of
    /// the list. Both pointers are null when the count is 0.
    struct PointList {
        std::int32_t ownsData = 0;
        GPoint* data = nullptr;
        GPoint* elements = nullptr;
        std::uint32_t count = 0;
    };

    /// Frees the array when owned.
    ~GPointListGraphic() override { release(points_); }

    // ---- Fields ------------------------------------------------------------------

    const GPoint& startPoint() const noexcept { return start_; }
    const GPoint& endPoint() const noexcept { return end_; }
    const GPoint& cornerSize() const noexcept { return corner_; }
    /// The setters leave the cached box alone.
    void setStartPoint(const GPoint& p) noexcept { start_ = p; }
    void setEndPoint(const GPoint& p) noexcept { end_ = p; }
    void setCornerSize(const GPoint& p) noexcept { corner_ = p; }
    std::int32_t arcDirection() const noexcept { return direction_; }
    /// Sets the direction word and returns it.
    std::int32_t setArcDirection(std::int32_t direction) noexcept { return direction_ = direction; }

    std::uint32_t pointCount() const noexcept { return points_.count; }
    /// pointCount / 3, rounded down.
    std::uint32_t bezierCount() const noexcept { return points_.count / pointsPerBezier; }
    /// The point at `index` from the first element; null when `index` is
    /// not below pointCount.
    const GPoint* pointAt(std::uint32_t index) const noexcept
    {
        return index < points_.count ? points_.elements + index : nullptr;
    }
    /// The shape's own list.
    const PointList& points() const noexcept { return points_; }
    /// Replaces the point list (an owned array is freed; the new one is
    /// borrowed or copied as the constructors do) and marks the box not
    /// valid; its values stay until it is computed again.
    void setPoints(const Points& list);

    /// 1 while the box holds a computed or given bounding box.
    std::int32_t isBoxValid() const noexcept { return boxValid_; }
    /// The bounding box, computed on first use and cached. A rectangle-based
    /// shape answers its defining rectangle until setPoints. Otherwise, with
    /// one point or more, the smallest box that holds every point and the
    /// start point, except for the polygon, the polyline-to and the
    /// poly-Bézier-to, whose start is not a drawn vertex; without points the
    /// box keeps its values ((0, 0, 0, 0) unless set). The scan line has a
    /// rule of its own.
    virtual const GRect& boundingBox() const;

    // ---- Command operations ---------------------------------------------------------

    /// Copies a borrowed, non-empty list into an array the shape owns.
    void ownData() override;

    /// The graphic-command part's + 36 + 4 per point.
    std::uint32_t binaryStoreSize() const override;
    /// The points are read into an array the shape owns, after checking that
    /// the input still holds them.
    GSTORED_FORM
    /// 1 for 651, 602, 601 and 751.
    int isKindOf(RWClassID id) const override;
    /// 1 for the same object. Otherwise the same class, equal graphic
    /// parts, the boxes equal when both are valid (not compared otherwise),
    /// equal direction words, start, end and corner points, equal counts and
    /// the points pairwise equal.
    int equalTo(const GObject* other) const override;

protected:
    // The constructors and the destructor are defined here: the recorder
    // makes shapes by the million, and a borrowed list costs no call.
    /// No state, key 0, no points (an empty list the shape owns), direction
    /// 2, box (0, 0, 0, 0) not valid.
    GPointListGraphic() noexcept { points_.ownsData = 1; }
    /// Box = `rect`, valid; no points (owned, as above).
    GPointListGraphic(const GRect& rect, GObject* state, const std::uint32_t& key) noexcept
        : GGraphic(state, key), boxValid_(1), box_(rect)
    {
        points_.ownsData = 1;
    }
    GPointListGraphic(const GRect& rect, std::int32_t direction, GObject* state,
                      const std::uint32_t& key) noexcept
        : GGraphic(state, key), direction_(direction), boxValid_(1), box_(rect)
    {
        points_.ownsData = 1;
    }
    /// Adopts `list` (borrowed, or copied when it owns its points); box not valid.
    GPointListGraphic(const Points& list, GObject* state, const std::uint32_t& key) noexcept
        : GGraphic(state, key)
    {
        adopt(list);
    }
    /// Adopts `list`; box = `rect`, valid.
    GPointListGraphic(const GRect& rect, const Points& list, GObject* state,
                      const std::uint32_t& key) noexcept
        : GGraphic(state, key), boxValid_(1), box_(rect)
    {
        adopt(list);
    }
    GPointListGraphic(const GRect& rect, const Points& list, std::int32_t direction, GObject* state,
                      const std::uint32_t& key) noexcept
        : GGraphic(state, key), direction_(direction), boxValid_(1), box_(rect)
    {
        adopt(list);
    }
    /// Unlike the command base, the copy keeps the source's key (with a
    /// fresh serial) and shares its state; the box is recomputed on demand.
    /// The points are borrowed from the source, or copied when it owns them.
    GPointListGraphic(const GPointListGraphic& other);
    /// The command part, direction, points (as the copy does), box (with its
    /// valid flag), start, end and corner.
    GPointListGraphic& operator=(const GPointListGraphic& other);

    /// Moves the first element `n` points on (at most the count); data stays.
    void takeLeadingPoints(std::uint32_t n) noexcept
    {
        n = n < points_.count ? n : points_.count;
        points_.count -= n;
        points_.elements = points_.count ? points_.elements + n : nullptr;
    }
    /// The point at `index`, or (0, 0) when the list is shorter (a shape
    /// built from too few points).
    GPoint leadingPoint(std::uint32_t index) const noexcept
    {
        return index < points_.count ? points_.elements[index] : GPoint();
    }
    /// Puts `points` (owned, `count` of them) in place of the list.
    void replaceList(GPoint* points, std::uint32_t count) noexcept;
    /// For the scan line's own rule: the cached box, written in place.
    GRect& boxStorage() const noexcept { return box_; }

private:
    /// Takes the holder's points into the empty list: borrowed when the
    /// holder borrows them, else a copy (borrowed still when the copy cannot
    /// be had). The fields are written in place, as a returned list would
    /// be read back through a slow store forward.
    void adopt(const Points& holder) noexcept
    {
        if (!holder.data() || holder.count() == 0)
            return;
        points_.data = points_.elements = holder.data();
        points_.count = holder.count();
        if (holder.ownsData())
            copyPointsIn();
    }
    /// Replaces the points the list reads (not its own) by a copy it owns:
    /// inside the shape when they fit, else on the heap. They stay read
    /// where they are when the copy cannot be had.
    void copyPointsIn() noexcept;
    /// Frees `list`'s array when it is owned and not held inside the shape;
    /// `list` becomes empty.
    void release(PointList& list) noexcept
    {
        if (list.ownsData && list.data != smallPoints_)
            delete[] list.data;
        list = PointList();
    }

    std::int32_t direction_ = defaultDirection;
    PointList points_;
    mutable std::int32_t boxValid_ = 0;
    mutable GRect box_;
    GPoint start_;
    GPoint end_;
    GPoint corner_;
    GPoint smallPoints_[smallListPoints];
};
