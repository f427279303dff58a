#pragma once
// An angle in degrees, used for text escapement and orientation. The value
// is always kept in [0, 360): the constructor and the assignment from
// degrees fold any finite angle into that range. A plain value: not
// persistable.

class GAngle {
public:
    /// A full turn.
    static constexpr float fullTurn = 360.0f;
    static constexpr float negativeFullTurn = -360.0f;
    /// Radians per degree: the float nearest pi / 180.
    static constexpr float degreeFactor = 0.017453292f;

    /// 0 degrees.
    constexpr GAngle() noexcept = default;
    /// Folds `degrees` into [0, 360) (see assignment).
    GAngle(float degrees) noexcept;
    GAngle(const GAngle&) noexcept = default;
    GAngle& operator=(const GAngle&) noexcept = default;
    /// Folds `degrees` into [0, 360) in extended precision and rounds the
    /// result to float once, so a tiny negative angle can become exactly
    /// 360.0. A negative zero is kept as it is. Infinities and NaN, which
    /// have no place on the circle, become 0.
    GAngle& operator=(float degrees) noexcept;

    /// The stored angle in degrees.
    float degrees() const noexcept { return degrees_; }
    /// Sine and cosine of degrees() * degreeFactor, computed in extended
    /// precision.
    double sin() const noexcept;
    double cos() const noexcept;

private:
    static float normalize(float degrees) noexcept;

    float degrees_ = 0.0f;
};
