#pragma once
// A point of page, raster and clip geometry in 16-bit device units.
// A plain value: not persistable, copied and compared as a whole.

#include <cstdint>

class GPoint {
public:
    /// The origin (0, 0).
    constexpr GPoint() noexcept = default;
    /// Each coordinate is stored as 16 bits; wider values wrap modulo 65536.
    constexpr GPoint(int x, int y) noexcept
        : x_(static_cast<std::int16_t>(x)), y_(static_cast<std::int16_t>(y))
    {
    }
    constexpr GPoint(const GPoint&) noexcept = default;
    constexpr GPoint& operator=(const GPoint&) noexcept = default;

    /// True when both coordinates are equal.
    constexpr bool operator==(const GPoint& other) const noexcept
    {
        return this == &other || (x_ == other.x_ && y_ == other.y_);
    }
    constexpr bool operator!=(const GPoint& other) const noexcept { return !(*this == other); }

    constexpr std::int16_t x() const noexcept { return x_; }
    constexpr std::int16_t y() const noexcept { return y_; }
    /// Each setter returns the value stored.
    std::int16_t setX(std::int16_t x) noexcept;
    std::int16_t setY(std::int16_t y) noexcept;
    void set(std::int16_t x, std::int16_t y) noexcept;

private:
    std::int16_t x_ = 0;
    std::int16_t y_ = 0;
};
