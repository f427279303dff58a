/*
 * Stores coordinates unchanged; the single-coordinate setters hand back what they stored.
 */
#include "GPoint.h"

std::int16_t GPoint::setX(std::int16_t x) noexcept
{
    x_ = x;
    return x_;
}

std::int16_t GPoint::setY(std::int16_t y) noexcept
{
    y_ = y;
    return y_;
}

void GPoint::set(std::int16_t x, std::int16_t y) noexcept
{
    x_ = x;
    y_ = y;
}
