#pragma once
// The advance after each character of a text run, horizontal and vertical.
// Built from the advance widths of a run and the escapement angle of its
// font: the right angles reuse (or negate) the widths, any other angle
// spreads them over both axes, rounding the accumulated positions so that
// the advances of a run add up exactly to its rounded end point.
//
// Stored form (after the GObject part):
//   u32 version (1), u16 count,
//   i32 x present (1/0), count i16 x advances when present,
//   i32 y present (1/0), count i16 y advances when present.

#include "GAngle.h"
#include "GArrayBuffer.h"
#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GTextEscapements : public GObject {
    GOBJECT_DECLARE(GTextEscapements)
public:
    using Advances = GArrayBuffer<std::int16_t>;
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No arrays, count 0.
    GTextEscapements() noexcept;
    /// Adopts `x` and `y` (either may be null) for `count` characters.
    GTextEscapements(Advances* x, Advances* y, std::uint16_t count) noexcept;
    /// Adopts the advance widths `widths` (null allowed) and turns them into
    /// the advances of a line at `angle` (compared exactly: 0, 90, 180 and
    /// 270 are the only right angles). The count is the widths' count as a
    /// 16-bit number.
    GTextEscapements(const GAngle& angle, Advances* widths);
    /// The GObject part and count, and owned copies of both arrays.
    GTextEscapements(const GTextEscapements& other);
    GTextEscapements& operator=(const GTextEscapements&) = delete;
    ~GTextEscapements() override;

    /// The number of characters (named apart from GObject::entries, which
    /// counts a leaf's children).
    std::uint16_t count() const noexcept { return count_; }
    /// Advance `i`; 0 when the array is absent or `i` is not in it.
    std::int16_t xAt(std::uint32_t i) const noexcept { return x_ ? x_->at(i) : std::int16_t{0}; }
    std::int16_t yAt(std::uint32_t i) const noexcept { return y_ ? y_->at(i) : std::int16_t{0}; }
    /// The first advance; null when the array is absent or empty.
    const std::int16_t* xArray() const noexcept { return x_ ? x_->data() : nullptr; }
    const std::int16_t* yArray() const noexcept { return y_ ? y_->data() : nullptr; }
    /// Sets advance `i`. An absent array is first made (count zeros) unless
    /// the value is 0, which changes nothing then.
    void setXAt(std::uint32_t i, std::int16_t value);
    void setYAt(std::uint32_t i, std::int16_t value);

    /// The GObject part + 14 + 2 x count for each array present.
    std::uint32_t binaryStoreSize() const override;
    /// A version other than 1 stops after the version word. An array is
    /// made only for a flag of exactly 1, after checking that the input
    /// still holds its advances.
    GSTORED_FORM
    /// The same class, GObject parts and count, and for x then y the same
    /// holder (or both absent) or equal counts and elements.
    int equalTo(const GObject* other) const override;

private:
    static void setAt(Advances*& array, std::uint16_t count, std::uint32_t i, std::int16_t value);

    Advances* x_ = nullptr;
    Advances* y_ = nullptr;
    std::uint16_t count_ = 0;
};
