/*
 * Carries three bytes that are all given at construction; with no setters, a component changes
 * only when a whole triple is assigned.
 */
#pragma once
// A plain red, green, blue byte triple. A value: not persistable.

#include <cstdint>

class GRGBTriple {
public:
    constexpr GRGBTriple(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
        : red_(red), green_(green), blue_(blue)
    {
    }
    constexpr GRGBTriple(const GRGBTriple&) noexcept = default;
    constexpr GRGBTriple& operator=(const GRGBTriple&) noexcept = default;

    constexpr std::uint8_t red() const noexcept { return red_; }
    constexpr std::uint8_t green() const noexcept { return green_; }
    constexpr std::uint8_t blue() const noexcept { return blue_; }

    // Compares the three bytes member by member; C++20 derives != from it.
    constexpr bool operator==(const GRGBTriple&) const noexcept = default;

private:
    std::uint8_t red_;
    std::uint8_t green_;
    std::uint8_t blue_;
};
