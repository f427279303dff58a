/*
 * Cuts shapes and pen strokes to a clip area, and breaks that area into runs and rectangles of
 * dots. Input rings are scaled to quarter dots, go through Clipper, and come back through ringsOf
 * rounded to whole dots. ClipRegion::of resolves the fill rule once and keeps the resulting rings,
 * so later operations read them as non-zero. Row and rectangle queries do without Clipper: they
 * take the kept rings' edges and follow the winding along the middle of a dot row. A whole region
 * keeps no rings, so whole_ has to be tested before an empty area_ is taken to mean that nothing
 * is left.
 */
#include "ClipRegion.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Work is done in quarter dots: crossings and pen edges fall between dots.
constexpr double unit = 4.0;
// The most dashes one stroke is cut into.
constexpr std::size_t maxDashes = 100000;

// Scaling by 4 keeps whole dots exact: the point (10, 3) becomes (40, 12).
Path pathOf(const ClipRegion::Ring& ring)
{
    Path path;
    path.reserve(ring.size());
    for (const GPoint& p : ring)
        path.emplace_back(static_cast<cInt>(p.x() * unit), static_cast<cInt>(p.y() * unit));
    return path;
}

Paths pathsOf(const ClipRegion::Rings& rings)
{
    Paths paths;
    paths.reserve(rings.size());
    for (const auto& ring : rings)
        if (!ring.empty())
            paths.push_back(pathOf(ring));
    return paths;
}

// Rounds to the nearest dot, halves away from zero: 6 quarter dots are 1.5 dots and give 2, and -6
// gives -2. The clamp comes before the cast, so a far coordinate sticks at the 16-bit limit
// instead of wrapping to the other side.
std::int16_t dot(double quarterDots)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(quarterDots / unit), -32768L, 32767L));
}

// Rounding can make neighbouring points equal, so repeats are dropped, also across the seam from
// last to first. What is left with fewer than three corners encloses nothing and is left out.
// isRectangle counts corners and relies on this tidying.
ClipRegion::Rings ringsOf(const Paths& paths)
{
    ClipRegion::Rings rings;
    for (const Path& path : paths) {
        ClipRegion::Ring ring;
        for (const IntPoint& p : path) {
            const GPoint g(dot(static_cast<double>(p.X)), dot(static_cast<double>(p.Y)));
            if (ring.empty() || ring.back() != g)
                ring.push_back(g);
        }
        while (ring.size() > 1 && ring.front() == ring.back())
            ring.pop_back();
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    return rings;
}

ClipperLib::PolyFillType fillOf(ClipRegion::Rule rule)
{
    return rule == ClipRegion::Rule::evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

// Right and bottom are taken as edge positions, not as the last dots: a box from 0 to 10 spans 40
// quarter dots, which is ten whole dots.
Path boxPath(const GRect& box)
{
    const auto x0 = static_cast<cInt>(box.left() * unit), y0 = static_cast<cInt>(box.top() * unit);
    const auto x1 = static_cast<cInt>(box.right() * unit), y1 = static_cast<cInt>(box.bottom() * unit);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// One boolean operation; an error in the library (only memory, at our
// coordinates) leaves nothing.
Paths combine(ClipperLib::ClipType type, const Paths& subject, ClipperLib::PolyFillType subjectFill,
              const Paths& clip, ClipperLib::PolyFillType clipFill)
{
    // Both inputs are added as closed polygons. With an empty clip, a union resolves the subject's
    // own crossings and overlaps under its fill rule.
    Paths out;
    try {
        ClipperLib::Clipper c;
        c.AddPaths(subject, ClipperLib::ptSubject, true);
        c.AddPaths(clip, ClipperLib::ptClip, true);
        c.Execute(type, out, subjectFill, clipFill);
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

// Clipper gives holes the opposite orientation to outer rings, so their signed areas subtract in
// the sum. The sign of the total depends on orientation, which is why place takes the absolute
// value.
double areaOf(const Paths& paths)
{
    double a = 0;
    for (const Path& p : paths)
        a += ClipperLib::Area(p);
    return a;
}

// The dashes of `line` as open lines: on, off, on ... lengths in quarter
// dots, starting `offset` into the pattern.
void appendDashes(const Path& line, bool closed, const std::vector<double>& pattern, double offset,
                  Paths& out)
{
    const double period = std::accumulate(pattern.begin(), pattern.end(), 0.0);
    // A single point or a pattern without length cannot be walked, so the line goes out undashed.
    if (line.size() < 2 || period <= 0) {
        out.push_back(line);
        return;
    }
    std::size_t index = 0;
    double left = pattern[0];
    // Walks the offset off the pattern to find the entry in force at the line's start. With {8, 4}
    // and offset 10, the 8 is used up, 2 of the 4 are skipped, and the line begins in a gap with 2
    // left. An even index means pen down.
    for (double skip = std::fmod(std::max(offset, 0.0), period); skip > 0;) {
        const double step = std::min(skip, left);
        skip -= step;
        left -= step;
        if (left <= 0)
            left = pattern[index = (index + 1) % pattern.size()];
    }
    // Lives across segments, so a dash that runs round a corner keeps the corner as a point and
    // gets a proper join there.
    Path current;
    // A closed line has one more segment, from its last point back to its first; the modulo on `i`
    // below supplies that end.
    const std::size_t n = closed ? line.size() + 1 : line.size();
    for (std::size_t i = 1; i < n; ++i) {
        const IntPoint a = line[i - 1], b = line[i % line.size()];
        const double length = std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
        double at = 0;
        const auto point = [&](double t) {
            const double f = length > 0 ? t / length : 0;
            return IntPoint(a.X + static_cast<cInt>(std::llround(static_cast<double>(b.X - a.X) * f)),
                            a.Y + static_cast<cInt>(std::llround(static_cast<double>(b.Y - a.Y) * f)));
        };
        while (at < length) {
            // Leaves the count above the limit on purpose: cutStroke recognises the overflow by it
            // and falls back to the solid line.
            if (out.size() > maxDashes)
                return;
            const double step = std::min(left, length - at);
            if (index % 2 == 0) {
                if (current.empty())
                    current.push_back(point(at));
                current.push_back(point(at + step));
            }
            at += step;
            left -= step;
            if (left <= 0) {
                if (index % 2 == 0 && current.size() >= 2)
                    out.push_back(current);
                current.clear();
                left = pattern[index = (index + 1) % pattern.size()];
            }
        }
    }
    // The line may end in the middle of a dash, which the loop has not yet put out.
    if (index % 2 == 0 && current.size() >= 2)
        out.push_back(current);
}

// An edge of the region's rings that is not level, from its upper end;
// `direction` is 1 when the ring runs down along it.
struct Edge {
    // y0 is less than y1 in what edgesOf builds, so runsAt can divide by their difference.
    double x0, y0, x1, y1;
    int direction;
};

// Level edges are skipped because a row's centre line cannot cross them. Sorting by upper end lets
// rectangles take edges in as its rows go down.
std::vector<Edge> edgesOf(const ClipRegion::Rings& rings)
{
    std::vector<Edge> edges;
    for (const auto& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const GPoint& a = ring[i];
            const GPoint& b = ring[(i + 1) % ring.size()];
            if (a.y() < b.y())
                edges.push_back({double(a.x()), double(a.y()), double(b.x()), double(b.y()), 1});
            else if (b.y() < a.y())
                edges.push_back({double(b.x()), double(b.y()), double(a.x()), double(a.y()), -1});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    return edges;
}

// The runs of row `y` among `edges`: the dots whose centres lie where the
// winding is not 0 (the region's rings never cross, so it is 0 outside).
std::vector<GPoint> runsAt(const std::vector<Edge>& edges, std::int32_t y)
{
    // Ring corners lie on whole dots and c on a half, so a row's centre line does not pass through
    // a corner and no crossing is counted twice.
    const double c = y + 0.5;
    std::vector<std::pair<double, int>> crossings;
    for (const Edge& e : edges)
        if (e.y0 <= c && c < e.y1)
            crossings.emplace_back(e.x0 + (c - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction);
    std::sort(crossings.begin(), crossings.end());
    std::vector<GPoint> runs;
    int winding = 0;
    double from = 0;
    for (const auto& [x, direction] : crossings) {
        const int before = winding;
        winding += direction;
        if (before == 0 && winding != 0) {
            from = x;
        } else if (before != 0 && winding == 0) {
            // A dot x belongs when x + 0.5 lies from `from` up to but not including the far
            // crossing. Crossings at 2.5 and 6.0 give first 2 and end 6: dots 2 to 5. A span that
            // holds no centre gives end equal to first and is dropped.
            const auto first = static_cast<std::int32_t>(std::ceil(from - 0.5));
            const auto end = static_cast<std::int32_t>(std::ceil(x - 0.5));
            if (end <= first)
                continue;
            const auto a = static_cast<std::int16_t>(std::clamp(first, -32768, 32767));
            const auto b = static_cast<std::int16_t>(std::clamp(end, -32768, 32767));
            // Rings that touch can end one run where the next begins; these are joined, so the
            // runs returned are separated by at least one dot.
            if (!runs.empty() && runs.back().y() >= a)
                runs.back() = GPoint(runs.back().x(), std::max(runs.back().y(), b));
            else
                runs.emplace_back(a, b);
        }
    }
    return runs;
}

} // namespace

// The inverted case subtracts the shape from the page box, so the region is limited to the page;
// otherwise the shape is kept wherever it lies. The bounds are taken from the rounded rings, so
// they match what the other methods work on.
ClipRegion ClipRegion::of(const Rings& rings, Rule rule, bool outside, const GRect& page)
{
    ClipRegion region;
    // A default region is whole; without this, an empty result would let everything through.
    region.whole_ = false;
    const Paths shape = pathsOf(rings);
    const Paths area = outside ? combine(ClipperLib::ctDifference, {boxPath(page)}, ClipperLib::pftNonZero,
                                         shape, fillOf(rule))
                               : combine(ClipperLib::ctUnion, shape, fillOf(rule), {}, fillOf(rule));
    region.area_ = ringsOf(area);
    bool first = true;
    std::int16_t l = 0, t = 0, r = 0, b = 0;
    for (const Ring& ring : region.area_)
        for (const GPoint& p : ring) {
            l = first ? p.x() : std::min(l, p.x());
            t = first ? p.y() : std::min(t, p.y());
            r = first ? p.x() : std::max(r, p.x());
            b = first ? p.y() : std::max(b, p.y());
            first = false;
        }
    region.bounds_ = GRect(l, t, r, b);
    return region;
}

// Checks that from corner to corner exactly one of x and y changes, which rules out sloping sides.
// `box` is left untouched when the answer is false.
bool ClipRegion::isRectangle(GRect& box) const
{
    if (whole_ || area_.size() != 1 || area_.front().size() != 4)
        return false;
    const Ring& q = area_.front();
    for (std::size_t i = 0; i < 4; ++i) {
        const GPoint& a = q[i];
        const GPoint& b = q[(i + 1) % 4];
        if ((a.x() != b.x()) == (a.y() != b.y()))
            return false;
    }
    box = bounds_;
    return true;
}

ClipRegion::Rings ClipRegion::cut(const Rings& rings, Rule rule) const
{
    const Paths shape = pathsOf(rings);
    // Even without a clip the rings go through a union, so the caller gets resolved rings in both
    // cases.
    if (whole_)
        return ringsOf(combine(ClipperLib::ctUnion, shape, fillOf(rule), {}, fillOf(rule)));
    return ringsOf(
        combine(ClipperLib::ctIntersection, shape, fillOf(rule), pathsOf(area_), ClipperLib::pftNonZero));
}

// Thins out the centre lines, cuts them into dashes, widens them with Clipper's offsetting and
// then cuts the outlines to the region. The order matters: dashes must exist before widening so
// that their ends receive caps.
ClipRegion::Rings ClipRegion::cutStroke(const Rings& lines, bool closed, const Pen& pen) const
{
    Paths centre = pathsOf(lines);
    // A line of no length has no direction for flat caps: it covers nothing.
    if (!closed && pen.cap == Pen::Cap::flat)
        std::erase_if(centre, [](const Path& line) {
            return std::all_of(line.begin(), line.end(),
                               [&](const IntPoint& p) { return p == line.front(); });
        });
    if (!pen.dashes.empty()) {
        std::vector<double> pattern;
        for (const std::int32_t d : pen.dashes)
            pattern.push_back(std::max(d, 0) * unit);
        if (std::accumulate(pattern.begin(), pattern.end(), 0.0) > 0) {
            // Pen up or down is read from the index being odd or even, which must survive the wrap
            // at the end. {2, 1, 3} becomes on 2, off 1, on 3, off 2, on 1, off 3.
            if (pattern.size() % 2 != 0) // an odd pattern runs twice, on and off swapped
                pattern.insert(pattern.end(), pattern.begin(), pattern.end());
            Paths dashes;
            for (std::size_t i = 0; i < centre.size() && dashes.size() <= maxDashes; ++i)
                appendDashes(centre[i], closed, pattern, pen.dashOffset * unit, dashes);
            // Dashes beyond counting (a tiny pattern along long lines) are
            // drawn as the solid line they make up.
            if (dashes.size() <= maxDashes) {
                // Dashes are open lines even when they come from a closed figure, so the end type
                // below must be one with caps.
                centre.swap(dashes);
                closed = false;
            }
        }
    }
    Paths covered;
    try {
        const ClipperLib::JoinType join = pen.join == Pen::Join::round   ? ClipperLib::jtRound
                                          : pen.join == Pen::Join::miter ? ClipperLib::jtMiter
                                                                         : ClipperLib::jtSquare;
        const ClipperLib::EndType end = closed                        ? ClipperLib::etClosedLine
                                        : pen.cap == Pen::Cap::round  ? ClipperLib::etOpenRound
                                        : pen.cap == Pen::Cap::square ? ClipperLib::etOpenSquare
                                                                      : ClipperLib::etOpenButt;
        ClipperLib::ClipperOffset offset(std::max(pen.miterLimit, 1.0), unit / 4);
        offset.AddPaths(centre, join, end);
        // The offset is half the pen width to each side: a width of 3 dots gives 6 quarter dots.
        // Widths below 1 count as 1.
        offset.Execute(covered, std::max(pen.width, 1) * unit / 2);
    } catch (const std::exception&) {
        return {};
    }
    if (whole_)
        return ringsOf(covered);
    return ringsOf(combine(ClipperLib::ctIntersection, covered, ClipperLib::pftNonZero, pathsOf(area_),
                           ClipperLib::pftNonZero));
}

// Compares areas in square quarter dots, of which one dot has 16. A box of 10 by 10 dots measures
// 1600; up to 0.5 inside counts as outside, from 1599.5 it is inside, and between them it lies
// across.
ClipRegion::Placement ClipRegion::place(const GRect& box) const
{
    if (whole_)
        return Placement::inside;
    if (box.width() <= 0 || box.height() <= 0)
        return Placement::outside;
    const Paths square{boxPath(box)};
    const double whole = std::abs(areaOf(square));
    const double in = std::abs(areaOf(combine(ClipperLib::ctIntersection, square, ClipperLib::pftNonZero,
                                              pathsOf(area_), ClipperLib::pftNonZero)));
    if (in <= 0.5)
        return Placement::outside;
    return in >= whole - 0.5 ? Placement::inside : Placement::across;
}

// Builds the edge list anew for the one row; rectangles sweeps a single list instead.
std::vector<GPoint> ClipRegion::rowRuns(std::int32_t y) const
{
    if (whole_)
        return {GPoint(std::int16_t{-32768}, std::int16_t{32767})};
    return runsAt(edgesOf(area_), y);
}

std::vector<GRect> ClipRegion::rectangles(const GRect& box) const
{
    std::vector<GRect> out;
    // Rectangles still growing down, by their run, with their tops: a run
    // the next row repeats goes on, one it lacks is closed.
    struct Open {
        GPoint run;
        std::int16_t top;
    };
    std::vector<Open> open;
    // The edges the rows cross, swept down: the rows of a large image under
    // a long outline meet a few edges each.
    const std::vector<Edge> all = whole_ ? std::vector<Edge>() : edgesOf(area_);
    std::vector<Edge> active;
    std::size_t next = 0;
    // Goes one row past the box, where no runs are gathered, so that the rectangles still open are
    // closed. Rows 0 to 2 with run 0 to 5 and row 3 with run 0 to 8 give a rectangle closed at y =
    // 3 and one closed at y = 4.
    for (std::int32_t y = box.top(); y <= box.bottom(); ++y) {
        const double c = y + 0.5;
        for (; next < all.size() && all[next].y0 <= c; ++next)
            active.push_back(all[next]);
        // Must follow the additions: edges that end above the box are taken in at its first row
        // and have to go again at once.
        std::erase_if(active, [c](const Edge& e) { return e.y1 <= c; });
        std::vector<GPoint> runs;
        if (y < box.bottom())
            for (const GPoint& run : whole_ ? rowRuns(y) : runsAt(active, y)) {
                const std::int16_t a = std::max(run.x(), box.left()), b = std::min(run.y(), box.right());
                if (b > a)
                    runs.emplace_back(a, b);
            }
        // Hides the edge index `next` for the rest of the loop body; the index itself keeps its
        // place for the following row.
        std::vector<Open> next;
        for (const Open& o : open) {
            if (std::find(runs.begin(), runs.end(), o.run) != runs.end())
                next.push_back(o);
            else
                out.emplace_back(o.run.x(), o.top, o.run.y(), static_cast<std::int16_t>(y));
        }
        for (const GPoint& run : runs)
            if (std::none_of(open.begin(), open.end(), [&](const Open& o) { return o.run == run; }))
                next.push_back({run, static_cast<std::int16_t>(y)});
        open.swap(next);
    }
    return out;
}
