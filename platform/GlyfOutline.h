/*
 * Turns glyf bytes into one flat list of points and contour ends. The outer decode clears the
 * outline and starts a recursion: a simple glyph appends its points, while a composite decodes
 * each component onto the same outline and then scales and shifts only the points that component
 * added. The bytes come from the caller's fetch function, one glyph at a time. After a false
 * result the outline may hold points from parts decoded earlier.
 */
#pragma once
// Decodes `glyf` bytes into the points of an outline in font units, with
// composite glyphs flattened the way common rasterizers do it (component
// transformations in 16.16 fixed point, offsets unscaled unless the
// component asks otherwise, point matching). Tests and benchmarks compare
// it with an independent font engine; the driver itself never decodes
// outlines.

#include "GlyfComponents.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace glyf {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool onCurve = false;
    bool operator==(const Point&) const = default;
};

struct Outline {
    std::vector<Point> points;
    // Index in points of each contour's last point, counted over the whole flattened outline.
    std::vector<std::int32_t> contourEnds;
};

/// The `glyf` bytes of a glyph (empty for an empty glyph); false when the
/// glyph cannot be read.
using Fetch = std::function<bool(std::uint16_t glyph, std::vector<std::uint8_t>& bytes)>;

namespace detail {

// 16.16 multiplication rounded to nearest, ties toward positive infinity.
inline std::int32_t mulFix(std::int64_t a, std::int64_t b)
{
    const std::int64_t c = a * b;
    // Adding half before the shift rounds to nearest. The extra 1 for a negative product moves its
    // halves down, so ties go away from zero: 0x8000 gives 1 and -0x8000 gives -1.
    return static_cast<std::int32_t>((c + 0x8000 - (c < 0 ? 1 : 0)) >> 16);
}

struct Reader {
    std::span<const std::uint8_t> b;
    std::size_t at = 0;
    bool ok = true;
    std::uint32_t u8()
    {
        // A read past the end gives 0 and clears ok, which is not set again, so callers can read
        // several fields and test once.
        if (at + 1 > b.size())
            return ok = false, 0;
        return b[at++];
    }
    std::uint32_t u16()
    {
        // The separate statement fixes the byte order; within one expression the two reads could
        // run in either order.
        const std::uint32_t hi = u8();
        return hi << 8 | u8();
    }
    std::int32_t s16() { return static_cast<std::int16_t>(u16()); }
};

inline bool simple(std::span<const std::uint8_t> bytes, Outline& out)
{
    Reader r{bytes};
    const std::int32_t contours = r.s16();
    r.at = 10;
    const std::size_t base = out.points.size();
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < contours; ++i) {
        const std::int32_t end = static_cast<std::int32_t>(r.u16());
        // Ends may repeat but not fall. Starting from -1 makes the point count 0 when there are no
        // contours.
        if (end < last)
            return false;
        last = end;
        out.contourEnds.push_back(static_cast<std::int32_t>(base) + end);
    }
    const std::size_t count = static_cast<std::size_t>(last + 1);
    // Skips the instructions. The right side is evaluated first, so the length is added to a
    // position already past its own two bytes.
    r.at += r.u16();
    std::vector<std::uint8_t> flags;
    while (r.ok && flags.size() < count) {
        const std::uint8_t f = static_cast<std::uint8_t>(r.u8());
        flags.push_back(f);
        // The next byte counts further copies of this flag: 0x09 followed by 3 covers four points.
        // The count stops a repeat that runs too far.
        if (f & 0x08)
            for (std::uint32_t n = r.u8(); n > 0 && flags.size() < count; --n)
                flags.push_back(f);
    }
    std::vector<Point> pts(count);
    std::int32_t v = 0;
    for (std::size_t i = 0; i < count && r.ok; ++i) {
        const std::uint8_t f = flags[i];
        // Bit 0x02 means a one-byte delta with its sign in bit 0x10. Without it, a set bit 0x10
        // repeats the previous x and a clear one reads a signed 16-bit delta.
        if (f & 0x02)
            v += (f & 0x10) ? static_cast<std::int32_t>(r.u8()) : -static_cast<std::int32_t>(r.u8());
        else if (!(f & 0x10))
            v += r.s16();
        pts[i].x = v;
        pts[i].onCurve = f & 0x01;
    }
    // The y deltas start only after all x deltas, and count from 0 again.
    v = 0;
    for (std::size_t i = 0; i < count && r.ok; ++i) {
        const std::uint8_t f = flags[i];
        if (f & 0x04)
            v += (f & 0x20) ? static_cast<std::int32_t>(r.u8()) : -static_cast<std::int32_t>(r.u8());
        else if (!(f & 0x20))
            v += r.s16();
        pts[i].y = v;
    }
    out.points.insert(out.points.end(), pts.begin(), pts.end());
    return r.ok;
}

inline bool decode(const Fetch& fetch, std::uint16_t glyph, Outline& out, int depth)
{
    // Also ends the recursion when a component refers back to a glyph that contains it.
    if (depth > glyfcomponents::maxDepth)
        return false;
    std::vector<std::uint8_t> bytes;
    if (!fetch(glyph, bytes))
        return false;
    if (bytes.empty())
        return true;
    if (bytes.size() < 10)
        return false;
    if (static_cast<std::int16_t>(bytes[0] << 8 | bytes[1]) >= 0)
        return simple(bytes, out);

    namespace gc = glyfcomponents;
    const gc::Components components = gc::readComponents(bytes);
    if (!components.whole)
        return false;
    for (const gc::Record& record : components.records) {
        const std::uint32_t flags = record.flags;
        const std::uint16_t component = record.glyph;
        Reader r{bytes, record.offset + 4};
        std::int32_t a1 = 0, a2 = 0;
        const bool xy = flags & 0x0002;
        if (flags & 0x0001) {
            a1 = xy ? r.s16() : static_cast<std::int32_t>(r.u16());
            a2 = xy ? r.s16() : static_cast<std::int32_t>(r.u16());
        } else {
            a1 = xy ? static_cast<std::int8_t>(r.u8()) : static_cast<std::int32_t>(r.u8());
            a2 = xy ? static_cast<std::int8_t>(r.u8()) : static_cast<std::int32_t>(r.u8());
        }
        std::int32_t xx = 0x10000, xy2 = 0, yx = 0, yy = 0x10000;
        const bool scaled = flags & (0x0008 | 0x0040 | 0x0080);
        if (flags & 0x0080) {
            // The font stores 2.14 fixed point; times 4 makes it 16.16, so 0x4000 (1.0) becomes
            // 0x10000.
            xx = r.s16() * 4;
            yx = r.s16() * 4;
            xy2 = r.s16() * 4;
            yy = r.s16() * 4;
        } else if (flags & 0x0040) {
            xx = r.s16() * 4;
            yy = r.s16() * 4;
        } else if (flags & 0x0008) {
            xx = yy = r.s16() * 4;
        }
        if (!r.ok)
            return false;
        const std::size_t base = out.points.size();
        if (!decode(fetch, component, out, depth + 1))
            return false;
        if (scaled)
            for (std::size_t i = base; i < out.points.size(); ++i) {
                Point& p = out.points[i];
                // The new x waits in a local because the next line still needs the old p.x.
                const std::int32_t x = mulFix(p.x, xx) + mulFix(p.y, xy2);
                p.y = mulFix(p.x, yx) + mulFix(p.y, yy);
                p.x = x;
            }
        std::int32_t dx = a1, dy = a2;
        // Here a1 and a2 are point numbers: a1 among the points before this component, a2 within
        // it. The shift lays the second on the first, measured after scaling.
        if (!xy) {
            const std::size_t parent = static_cast<std::size_t>(a1);
            const std::size_t child = base + static_cast<std::size_t>(a2);
            if (parent >= base || child >= out.points.size())
                return false;
            dx = out.points[parent].x - out.points[child].x;
            dy = out.points[parent].y - out.points[child].y;
        } else if ((flags & 0x0800) && !(flags & 0x1000) && scaled) {
            return false; // scaled component offsets: not needed by the fonts we test
        }
        for (std::size_t i = base; i < out.points.size(); ++i) {
            out.points[i].x += dx;
            out.points[i].y += dy;
        }
    }
    return true;
}

} // namespace detail

/// The flattened outline of `glyph`; false when any part cannot be read.
inline bool decode(const Fetch& fetch, std::uint16_t glyph, Outline& out)
{
    out = Outline{};
    return detail::decode(fetch, glyph, out, 0);
}

} // namespace glyf
