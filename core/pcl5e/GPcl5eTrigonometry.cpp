/*
 * Computes the angles and curve points of ellipses from two lookup tables. sine folds any angle
 * into one turn and reads values prepared from interpolatedSine, while arctangent folds a vector
 * into the first 45 degrees and unfolds the result. arc uses both to place Bezier points around a
 * box's centre. ArcMemo wraps arc and is the part that keeps a result between calls, so the
 * reference it returns shows new points after its next call.
 */
#include "GPcl5eTrigonometry.h"

#include <algorithm>
#include <cstdlib>

// The last entry is 0 because 65,536 does not fit in 16 bits; interpolatedSine puts the real value
// back.
const std::array<std::uint16_t, 91> GPcl5eTrigonometry::sineTable = {
    0,     1143,  2287,  3429,  4571,  5711,  6850,  7986,  9120,  10252, 11380, 12504, 13625,
    14742, 15854, 16961, 18064, 19160, 20251, 21336, 22414, 23486, 24550, 25606, 26655, 27696,
    28729, 29752, 30767, 31772, 32768, 33753, 34728, 35693, 36647, 37589, 38521, 39440, 40348,
    41243, 42125, 42995, 43852, 44695, 45525, 46341, 47142, 47930, 48702, 49460, 50203, 50931,
    51643, 52339, 53019, 53684, 54331, 54963, 55577, 56175, 56755, 57319, 57864, 58393, 58903,
    59395, 59870, 60326, 60764, 61183, 61583, 61965, 62328, 62672, 62997, 63303, 63589, 63856,
    64103, 64332, 64540, 64729, 64898, 65047, 65177, 65286, 65376, 65446, 65496, 65526, 0};

const std::array<std::int16_t, 101> GPcl5eTrigonometry::arctangentTable = {
    0,    57,   114,  171,  229,  286,  343,  400,  457,  514,  571,  627,  684,  740,  796,  853,  909,
    964,  1020, 1075, 1130, 1185, 1240, 1295, 1349, 1403, 1457, 1510, 1564, 1617, 1669, 1722, 1774, 1826,
    1877, 1929, 1979, 2030, 2080, 2130, 2180, 2229, 2278, 2326, 2374, 2422, 2470, 2517, 2564, 2610, 2656,
    2702, 2747, 2792, 2836, 2881, 2924, 2968, 3011, 3054, 3096, 3138, 3179, 3221, 3261, 3302, 3342, 3382,
    3421, 3460, 3499, 3537, 3575, 3612, 3650, 3686, 3723, 3759, 3795, 3830, 3865, 3900, 3935, 3969, 4003,
    4036, 4069, 4102, 4134, 4166, 4198, 4230, 4261, 4292, 4322, 4353, 4383, 4412, 4442, 4471, 4500};

namespace {

// The table with the entry 0 before index 0 that the interpolation reads.
std::int32_t atanEntry(std::int32_t i) noexcept
{
    return i < 0 ? 0 : GPcl5eTrigonometry::arctangentTable[static_cast<std::size_t>(std::min(i, 100))];
}

// The interpolated sine of a turn's tenths of a degree 0..3599.
std::int32_t interpolatedSine(std::int32_t a) noexcept
{
    // Folds the turn onto 0 to 900 and leaves the sign to the return: 1200 becomes 600 and stays
    // positive, 2100 becomes 300 and is negated.
    const std::int32_t quadrant = a / 900;
    if (quadrant == 1)
        a = 1800 - a;
    else if (quadrant == 2)
        a = a - 1800;
    else if (quadrant == 3)
        a = 3600 - a;
    std::int32_t e = GPcl5eTrigonometry::sineTable[static_cast<std::size_t>(a / 10)];
    std::int32_t g = 65536;
    // From 89 degrees on, the right-hand neighbour is the entry stored as 0, so g keeps 65,536. In
    // the other branch e is 0 only at exactly 90 degrees.
    if (a < 890)
        g = GPcl5eTrigonometry::sineTable[static_cast<std::size_t>(a / 10 + 1)];
    else if (e == 0)
        e = 65536;
    // Interpolates between whole degrees and halves the table's scale. For 305 this is (32768 + 5
    // * 985 / 10) / 2 = 16630.
    const std::int32_t h = (e + (a % 10) * (g - e) / 10) / 2;
    return quadrant < 2 ? h : -h;
}

} // namespace

std::int32_t GPcl5eTrigonometry::sine(std::int32_t angle) noexcept
{
    // The remainder keeps the sign of the angle: -300 stays -300 and is then lifted to 3300.
    std::int32_t a = angle % 3600;
    if (a < 0)
        a += 3600;
    // Every tenth of a degree once: an ellipse asks for dozens of sines.
    static const auto sines = [] {
        std::array<std::int32_t, 3600> all{};
        for (std::int32_t i = 0; i < 3600; ++i)
            all[static_cast<std::size_t>(i)] = interpolatedSine(i);
        return all;
    }();
    return sines[static_cast<std::size_t>(a)];
}

std::int32_t GPcl5eTrigonometry::arctangent(std::int32_t x, std::int32_t y) noexcept
{
    const std::int32_t up = -y;
    // Vectors on the axes are answered directly, the zero vector as 0, so the division below never
    // has a zero divisor.
    if (x == 0)
        return up == 0 ? 0 : (up > 0 ? 900 : 2700);
    if (up == 0)
        return x > 0 ? 0 : 1800;
    const std::int64_t ax = std::llabs(x), ay = std::llabs(up);
    const std::int64_t larger = std::max(ax, ay), smaller = std::min(ax, ay);
    // The ratio of the shorter to the longer side in thousandths, 0 to 1000; 64 bits keep the
    // product from overflowing.
    const auto r = static_cast<std::int32_t>(smaller * 1000 / larger);
    // Takes the nearest table entry, leaving m between -5 and 4 to interpolate. For (300, -200), r
    // is 666, i is 67 and m is -4, so the result is (3382 - 16) / 10 = 336.
    const std::int32_t i = (r + 5) / 10;
    const std::int32_t m = r - 10 * i;
    std::int32_t correction = 0;
    if (m > 0)
        correction = (atanEntry(i + 1) - atanEntry(i)) * m / 10;
    else if (m < 0)
        correction = (atanEntry(i) - atanEntry(i - 1)) * m / 10;
    std::int32_t angle = (correction + atanEntry(i)) / 10;
    // Past 45 degrees the ratio was taken the other way up, so the angle is mirrored: (200, -300)
    // gives 900 - 336 = 564.
    if (ay > ax)
        angle = 900 - angle;
    if (x < 0 && up > 0)
        angle = 1800 - angle;
    else if (x < 0 && up < 0)
        angle = angle + 1800;
    else if (x > 0 && up < 0)
        angle = 3600 - angle;
    // A vector just below the positive x axis can reach 3600 here, which must read as 0: (2000, 1)
    // does so.
    return angle % 3600;
}

GPcl5eTrigonometry::ArcPoints GPcl5eTrigonometry::arc(const GRect& box, const GPoint& start,
                                                      const GPoint& end, std::int32_t direction) noexcept
{
    const std::int32_t cx = (box.left() + box.right()) / 2, cy = (box.top() + box.bottom()) / 2;
    const std::int32_t rx = (box.right() - box.left()) / 2, ry = (box.bottom() - box.top()) / 2;
    std::int32_t sx = start.x() - cx, sy = start.y() - cy;
    std::int32_t ex = end.x() - cx, ey = end.y() - cy;
    // Onto a circle: the product first, then the quotient, so that no
    // precision is lost to an integer ratio of the radii.
    if (ry < rx && ry != 0) {
        // Stretches the shorter axis so that the angles are those of a circle, as point() needs.
        // With radii 200 and 100, the offset (100, 50) becomes (100, 100), 45 degrees.
        sy = static_cast<std::int32_t>(static_cast<std::int64_t>(sy) * rx / ry);
        ey = static_cast<std::int32_t>(static_cast<std::int64_t>(ey) * rx / ry);
    } else if (rx != 0) {
        sx = static_cast<std::int32_t>(static_cast<std::int64_t>(sx) * ry / rx);
        ex = static_cast<std::int32_t>(static_cast<std::int64_t>(ex) * ry / rx);
    }
    // The loop below walks from q to p with falling angles, so a non-zero direction exchanges the
    // two ends.
    std::int32_t px = ex, py = ey, qx = sx, qy = sy;
    if (direction != 0) {
        px = sx;
        py = sy;
        qx = ex;
        qy = ey;
    }
    const std::int32_t t = arctangent(px, py);
    // Only identical offsets mean the whole ellipse. Different points on one ray give a sweep of
    // 0, hence no pieces and a single point.
    const std::int32_t u = (px == qx && py == qy) ? t + 3600 : arctangent(qx, qy);
    std::int32_t sweep = u - t;
    if (sweep < 0)
        sweep += 3600;
    // Rounds up so that no piece exceeds 90 degrees: 900 gives one piece, 901 two, 3600 four. The
    // guard below avoids dividing by zero when the sweep is 0.
    const std::int32_t n = (sweep + 899) / 900;
    const std::int32_t piece = n ? sweep / n : 1;
    // The control distance 4/3 * tan(piece / 4) as a fraction of the radius, scaled by 5000. A
    // 90-degree piece gives 2761, about 0.552 of the radius.
    const std::int32_t k = sine(piece / 4) * 20000 / cosine(piece / 4) / 3;
    const std::int32_t kx = rx * k / 5000, ky = ry * k / 5000;

    ArcPoints out;
    const auto point = [&](std::int32_t a) {
        return GPoint(static_cast<std::int16_t>(cx + rx * cosine(a) / 32767),
                      static_cast<std::int16_t>(cy - ry * sine(a) / 32767));
    };
    std::int32_t angle = u;
    out.points[0] = point(angle);
    out.count = 1;
    for (std::int32_t i = 0; i < n && out.count + 3 <= maxArcPoints; ++i) {
        const GPoint p = point(angle);
        const std::int32_t s = sine(angle), c = cosine(angle);
        // On the page, falling angles move along (sine, cosine). The first control point lies
        // ahead of p on that tangent, the second behind q.
        out.points[static_cast<std::size_t>(out.count++)] =
            GPoint(static_cast<std::int16_t>(p.x() + s * kx / 32767),
                   static_cast<std::int16_t>(p.y() + c * ky / 32767));
        angle -= piece;
        if (angle < 0)
            angle += 3600;
        const GPoint q = point(angle);
        const std::int32_t s2 = sine(angle), c2 = cosine(angle);
        out.points[static_cast<std::size_t>(out.count++)] =
            GPoint(static_cast<std::int16_t>(q.x() - kx * s2 / 32767),
                   static_cast<std::int16_t>(q.y() - ky * c2 / 32767));
        out.points[static_cast<std::size_t>(out.count++)] = q;
    }
    // This direction was walked from the end point; reversing the whole list puts the start first
    // and keeps each control point beside its own end.
    if (direction == 1)
        std::reverse(out.points.begin(), out.points.begin() + out.count);
    return out;
}

const GPcl5eTrigonometry::ArcPoints& GPcl5eTrigonometry::ArcMemo::arc(const GRect& box, const GPoint& start,
                                                                    const GPoint& end,
                                                                    std::int32_t direction) noexcept
{
    // Must halve the box exactly as arc() does, or the offsets in the key and the later move would
    // refer to another centre.
    const std::int32_t cx = (box.left() + box.right()) / 2, cy = (box.top() + box.bottom()) / 2;
    const std::array<std::int32_t, 7> key = {box.right() - box.left(), box.bottom() - box.top(),
                                             start.x() - cx, start.y() - cy, end.x() - cx, end.y() - cy,
                                             direction};
    if (!valid_ || key != key_) {
        points_ = GPcl5eTrigonometry::arc(box, start, end, direction);
        key_ = key;
        valid_ = true;
    } else if (cx != cx_ || cy != cy_) {
        // Every point is the centre plus an offset, cut to 16 bits: moving
        // the cut points cuts the same.
        const std::int32_t dx = cx - cx_, dy = cy - cy_;
        for (int i = 0; i < points_.count; ++i) {
            GPoint& p = points_.points[static_cast<std::size_t>(i)];
            p = GPoint(static_cast<std::int16_t>(p.x() + dx), static_cast<std::int16_t>(p.y() + dy));
        }
    }
    // Updated on every path, because the stored points now lie around this centre and the next
    // move is measured from it.
    cx_ = cx;
    cy_ = cy;
    return points_;
}
