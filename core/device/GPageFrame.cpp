/*
 * Works out how a page is turned, scaled and centred in a cell. The placement reads the two
 * frames' rotations, not their angles, and works in cell coordinates throughout.
 */
#include "GPageFrame.h"

#include "GMedia.h"

#include <algorithm>

GPageFrame::GPageFrame(std::int32_t angle, const GPoint& origin, const GPoint& extent, std::int32_t rotation)
    : angle_(normalizeDegrees(angle)), origin_(origin), extent_(extent), rotation_(normalizeDegrees(rotation))
{
}

bool GPageFrame::isEqual(const GPageFrame& other) const
{
    return angle_ == other.angle_ && origin_ == other.origin_ && extent_ == other.extent_;
}

void GPageFrame::setAngle(std::int32_t angle)
{
    angle_ = normalizeDegrees(angle);
}

GTransformAttribute GPageFrame::placementTransform(const GPageFrame& cell, const GPageFrame& page)
{
    const std::int32_t c = normalizeDegrees(cell.rotation_ + page.rotation_);
    const std::int32_t cellW = cell.extent_.x();
    const std::int32_t cellH = cell.extent_.y();
    std::int32_t px = cell.origin_.x();
    std::int32_t py = cell.origin_.y();
    // At a quarter turn the page's height lies along the cell's width, so m and l are the page's
    // sides as the cell sees them.
    const bool across = c == 90 || c == 270;
    const std::int32_t m = across ? page.extent_.y() : page.extent_.x();
    const std::int32_t l = across ? page.extent_.x() : page.extent_.y();
    // Start from the corner where the turned page begins; the switch below then moves inward from
    // it, so offsets from a far edge are subtracted.
    if (c == 90 || c == 180)
        py += cellH;
    if (c == 180 || c == 270)
        px += cellW;

    // Stays 0 for a page without size, which also avoids dividing by zero. Example: a 100 x 200
    // page at 90 in a 300 x 200 cell at (0, 0) has m 200 and l 100, so s is min(1.5, 2) = 1.5;
    // with page origin (0, 0), dx is 0, dy is 25 and the result's origin is (0, 175).
    float s = 0.0f;
    if (m > 0 && l > 0)
        s = std::min(static_cast<float>(cellW) / static_cast<float>(m),
                     static_cast<float>(cellH) / static_cast<float>(l));
    const auto dx = static_cast<std::int32_t>((static_cast<float>(cellW) - static_cast<float>(m) * s) / 2.0f +
                                              s * static_cast<float>(page.origin_.x()));
    const auto dy = static_cast<std::int32_t>((static_cast<float>(cellH) - static_cast<float>(l) * s) / 2.0f +
                                              s * static_cast<float>(page.origin_.y()));
    switch (c) {
    case 90:
        px += dx;
        py -= dy;
        break;
    case 180:
        px -= dx;
        py -= dy;
        break;
    case 270:
        px -= dx;
        py += dy;
        break;
    default:
        px += dx;
        py += dy;
        break;
    }
    return GTransformAttribute(static_cast<std::int16_t>(c), GPoint(px, py), GScaleFactors(s, s));
}
