#pragma once
// Builders of drawing commands shared by the journal tests: point lists,
// small bitmaps and a graphic bundle.

#include "GBitmap.h"
#include "GCap.h"
#include "GGraphicBundle.h"
#include "GPoint.h"
#include "GPointListGraphic.h"
#include "GRect.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace journaltest {

using Points = GPointListGraphic::Points;

/// A holder borrowing `points` (which must outlive what is built from it).
inline std::unique_ptr<Points> borrowing(std::vector<GPoint>& points)
{
    return std::unique_ptr<Points>(
        Points::borrow(points.empty() ? nullptr : points.data(), static_cast<std::uint32_t>(points.size())));
}

/// A holder owning a copy of `points`: a shape built from it copies them.
inline std::unique_ptr<Points> owning(std::initializer_list<GPoint> points)
{
    std::vector<GPoint> v(points);
    return std::unique_ptr<Points>(
        Points::copyOf(v.empty() ? nullptr : v.data(), static_cast<std::uint32_t>(v.size())));
}

/// The points of a shape's own list, in order.
inline std::vector<GPoint> pointsOf(const GPointListGraphic& shape)
{
    std::vector<GPoint> out;
    for (std::uint32_t i = 0; i < shape.pointCount(); ++i)
        out.push_back(*shape.pointAt(i));
    return out;
}

/// A 1-bit bitmap of `width` x 2 pixels over `bits` (two rows of one byte).
/// With `borrowed` the bitmap reads the caller's bytes; otherwise it owns a
/// copy.
inline GBitmap oneBitBitmap(std::int16_t width, std::uint8_t* bits, bool borrowed)
{
    GBitmapDescription d;
    d.ownsBits = borrowed ? 0 : 1;
    d.bits = borrowed ? bits : new std::uint8_t[2];
    if (!borrowed)
        std::memcpy(d.bits, bits, 2);
    d.byteSize = 2;
    d.bounds = GRect(0, 0, width, 2);
    d.bitsPerPixel = 1;
    return GBitmap(d);
}

/// A bundle holding one cap (style `style`).
inline GGraphicBundle* bundleWithCap(std::int32_t style)
{
    auto* bundle = new GGraphicBundle;
    bundle->setCap(new GCap(style, 0));
    return bundle;
}

} // namespace journaltest
