#pragma once
// A horizontal and a vertical scale factor, held by the page transform and
// the render session and copied by the page filters. A plain value: not
// persistable, no class id.

class GScaleFactors {
public:
    /// Both factors 1.0.
    constexpr GScaleFactors() noexcept = default;
    /// Takes both factors unchanged.
    constexpr GScaleFactors(float x, float y) noexcept : x_(x), y_(y) {}
    constexpr GScaleFactors(const GScaleFactors&) noexcept = default;
    constexpr GScaleFactors& operator=(const GScaleFactors&) noexcept = default;

    constexpr float x() const noexcept { return x_; }
    constexpr float y() const noexcept { return y_; }
    void setX(float x) noexcept { x_ = x; }
    void setY(float y) noexcept { y_ = y; }
    /// Sets both factors, x first.
    void set(float x, float y) noexcept;

    /// True when both factors compare equal as floats (so a NaN factor makes
    /// a pair unequal even to itself).
    constexpr bool operator==(const GScaleFactors& other) const noexcept
    {
        return x_ == other.x_ && y_ == other.y_;
    }
    constexpr bool operator!=(const GScaleFactors& other) const noexcept { return !(*this == other); }

private:
    float x_ = 1.0f;
    float y_ = 1.0f;
};
