#pragma once
// The integer trigonometry of the vector output: angles in tenths of a
// degree, sines and cosines scaled by 32,768, and the cutting of elliptic
// arcs into at most four Bezier curves of at most 90 degrees. Everything
// is integer arithmetic on two fixed tables, so the points written are the
// same on every machine.

#include "GPoint.h"
#include "GRect.h"

#include <array>
#include <cstdint>

struct GPcl5eTrigonometry {
    /// sin(k degrees) x 65,536 rounded down, k = 0..89, nine entries one
    /// more; entry 90 is stored as 0 and read as 65,536.
    static const std::array<std::uint16_t, 91> sineTable;
    /// atan(i / 100) in hundredths of a degree rounded down, i = 0..100.
    static const std::array<std::int16_t, 101> arctangentTable;

    /// Sine of `angle` tenths of a degree (any value), scaled by 32,768.
    static std::int32_t sine(std::int32_t angle) noexcept;
    static std::int32_t cosine(std::int32_t angle) noexcept { return sine(angle + 900); }
    /// Angle (0..3,599) of the vector (x, y), y growing downward.
    static std::int32_t arctangent(std::int32_t x, std::int32_t y) noexcept;

    /// At most 3 x 4 + 1 points.
    static constexpr int maxArcPoints = 13;
    struct ArcPoints {
        std::array<GPoint, maxArcPoints> points{};
        int count = 0;
    };
    /// The Bezier points of the arc of the ellipse inscribed in `box` from
    /// `start` to `end` (points on the rays from the centre): the first
    /// point, then two control points and an end point per piece. Direction
    /// 0 runs counter-clockwise on the page, any other value clockwise.
    /// Coinciding start and end give the whole ellipse.
    static ArcPoints arc(const GRect& box, const GPoint& start, const GPoint& end,
                         std::int32_t direction) noexcept;

    /// arc() remembering its last result: an arc depends on its box's size
    /// and its points' places around the centre only, so the same arc
    /// elsewhere (a page of equal ellipses) is the last one moved.
    class ArcMemo {
    public:
        const ArcPoints& arc(const GRect& box, const GPoint& start, const GPoint& end,
                             std::int32_t direction) noexcept;

    private:
        std::array<std::int32_t, 7> key_{};
        bool valid_ = false;
        std::int32_t cx_ = 0, cy_ = 0;
        ArcPoints points_;
    };
};
