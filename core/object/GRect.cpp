/*
 * Computes sizes, moves, ordering and overlap of rectangles, doing the arithmetic in int and
 * narrowing the result to 16 bits.
 */
#include "GRect.h"

#include <algorithm>

std::int16_t GRect::width() const noexcept
{
    // From left -30000 to right 30000 the int difference is 60000, which narrows to -5536.
    return static_cast<std::int16_t>(right() - left());
}

std::int16_t GRect::height() const noexcept
{
    return static_cast<std::int16_t>(bottom() - top());
}

void GRect::offset(const GPoint& by) noexcept
{
    topLeft_.set(static_cast<std::int16_t>(left() + by.x()), static_cast<std::int16_t>(top() + by.y()));
    bottomRight_.set(static_cast<std::int16_t>(right() + by.x()),
                     static_cast<std::int16_t>(bottom() + by.y()));
}

void GRect::normalize() noexcept
{
    if (right() < left()) {
        std::int16_t l = left();
        setLeft(right());
        setRight(l);
    }
    if (bottom() < top()) {
        std::int16_t t = top();
        setTop(bottom());
        setBottom(t);
    }
}

bool GRect::isEmpty() const noexcept
{
    // Only equal edges count: left 10 with right 5 is reversed, not empty.
    return left() == right() || top() == bottom();
}

GRect& GRect::intersection(const GRect& other, GRect& out) const noexcept
{
    // The edges are read into locals before `out` is written, which lets it alias an input. Spans
    // 0..10 and 10..20 give l = r = 10, and the strict comparison turns that into zeros.
    std::int16_t l = std::max(left(), other.left());
    std::int16_t t = std::max(top(), other.top());
    std::int16_t r = std::min(right(), other.right());
    std::int16_t b = std::min(bottom(), other.bottom());
    out = (l < r && t < b) ? GRect(l, t, r, b) : GRect();
    return out;
}
