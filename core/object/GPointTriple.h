#pragma once
// Three points held together, part of the exported geometry interface.
// A plain value: not persistable.

#include "GPoint.h"

class GPointTriple {
public:
    constexpr GPointTriple(const GPoint& first, const GPoint& second, const GPoint& third) noexcept
        : first_(first), second_(second), third_(third)
    {
    }
    constexpr GPointTriple(const GPointTriple&) noexcept = default;
    constexpr GPointTriple& operator=(const GPointTriple&) noexcept = default;

    /// The points themselves; writing through the references changes them.
    GPoint& first() noexcept { return first_; }
    const GPoint& first() const noexcept { return first_; }
    GPoint& second() noexcept { return second_; }
    const GPoint& second() const noexcept { return second_; }
    GPoint& third() noexcept { return third_; }
    const GPoint& third() const noexcept { return third_; }

private:
    GPoint first_;
    GPoint second_;
    GPoint third_;
};
