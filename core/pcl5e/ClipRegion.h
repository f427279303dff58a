#pragma once
// The area a clip leaves for drawing, in device dots, for a language whose
// only clip is one upright window: shapes are cut to it before they are
// sent, strokes are turned into the outlines their pen covers and cut the
// same way, and what only the printer can draw (images, glyphs) is placed
// under windows that tile it.
//
// The polygon arithmetic is the Clipper library's (Debian's
// libpolyclipping); no Clipper type crosses this header.
//
// A region is a value; its operations do not change it and are safe on
// any region, an empty one included. Coordinates beyond a 16-bit dot are
// clamped on the way out.

#include "GPoint.h"
#include "GRect.h"

#include <cstdint>
#include <vector>

class ClipRegion {
public:
    /// A closed figure's corners (the edge back to the first is implied),
    /// or an open line's points.
    using Ring = std::vector<GPoint>;
    using Rings = std::vector<Ring>;
    /// How rings that cross or nest enclose an area.
    enum class Rule : std::uint8_t { evenOdd, nonZero };
    /// Where something lies against the region.
    enum class Placement : std::uint8_t { inside, outside, across };

    /// How a stroke's pen covers its line.
    struct Pen {
        std::int32_t width = 1; ///< dots, 1 at least
        enum class Cap : std::uint8_t { flat, square, round } cap = Cap::flat;
        enum class Join : std::uint8_t { miter, round, bevel } join = Join::miter;
        double miterLimit = 10.0;         ///< miter length over the width
        std::vector<std::int32_t> dashes; ///< on, off, on ... in dots; empty: solid
        std::int32_t dashOffset = 0;      ///< dots into the pattern at each line's start
    };

    /// No clip: everything is inside.
    ClipRegion() = default;
    /// What `rings` enclose under `rule`; with `outside`, what lies within
    /// `page` but outside them.
    static ClipRegion of(const Rings& rings, Rule rule, bool outside, const GRect& page);

    /// No clip at all.
    bool isWhole() const noexcept { return whole_; }
    /// Nothing is left to draw in.
    bool isEmpty() const noexcept { return !whole_ && area_.empty(); }
    /// The region is one upright rectangle (which a window carries
    /// exactly); `box` is set to it.
    bool isRectangle(GRect& box) const;
    /// The smallest box around the region (all 0 when empty).
    const GRect& bounds() const noexcept { return bounds_; }
    /// The region's rings: outer rings and holes, none crossing another.
    const Rings& rings() const noexcept { return area_; }

    /// The part of what `rings` enclose under `rule` that lies in the region.
    Rings cut(const Rings& rings, Rule rule) const;
    /// The part of the area a pen covers along `lines` (each closed when
    /// `closed`) that lies in the region.
    Rings cutStroke(const Rings& lines, bool closed, const Pen& pen) const;
    /// Where `box` (right and bottom excluded) lies.
    Placement place(const GRect& box) const;
    /// The region within `box` as upright rectangles of whole dots, a dot
    /// belonging when its centre lies inside; rows alike share a rectangle.
    std::vector<GRect> rectangles(const GRect& box) const;
    /// The runs of row `y` (x from, x to, to excluded) in the region, left
    /// to right, the dots whose centres lie inside.
    std::vector<GPoint> rowRuns(std::int32_t y) const;

private:
    bool whole_ = true;
    Rings area_;
    GRect bounds_;
};
