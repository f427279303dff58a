#pragma once
// A keyed setting holding a bounded signed 16-bit value with a minimum, a
// maximum and a step. The constructor corrects its arguments so that
// minimum <= value <= maximum and step != 0; of the setters, setValue,
// increment and decrement clamp the value into the range, while
// setMinimum and setMaximum only keep minimum <= maximum (the value may
// then lie outside until it is set again). No setter touches the changed
// flag.
//
// Stored form: the GAttribute part, u32 version (1), then minimum, maximum,
// step and value, each i16. A restore takes the four as stored, without
// the constructor's corrections.

#include "GAttribute.h"
#include "GClassRegistration.h"

#include <cstdint>

class GRangeAttribute : public GAttribute {
    GOBJECT_DECLARE(GRangeAttribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0; minimum 0, maximum 0, step 1, value 0; changed flag 1.
    GRangeAttribute();
    /// The given fields and key, corrected in this order: a maximum below the
    /// minimum becomes the minimum; a value below the minimum becomes the
    /// minimum, then one above the maximum becomes the maximum; a step of 0
    /// becomes 1 (a negative step is kept).
    GRangeAttribute(std::int16_t minimum, std::int16_t maximum, std::int16_t step, std::int16_t value,
                    const std::uint32_t& key);
    GRangeAttribute(const GRangeAttribute& other);
    /// Key, serial, changed flag and the four fields of `other`.
    GRangeAttribute& operator=(const GRangeAttribute& other);
    ~GRangeAttribute() override;

    std::int16_t minimum() const noexcept { return minimum_; }
    std::int16_t maximum() const noexcept { return maximum_; }
    std::int16_t step() const noexcept { return step_; }
    std::int16_t value() const noexcept { return value_; }
    /// The minimum becomes `minimum`, or the maximum when `minimum` lies above it.
    void setMinimum(std::int16_t minimum) noexcept;
    /// The maximum becomes `maximum`, or the minimum when `maximum` lies below it.
    void setMaximum(std::int16_t maximum) noexcept;
    /// Any step, 0 included (increment and decrement then change nothing).
    void setStep(std::int16_t step) noexcept { step_ = step; }
    /// Stores `value` raised to the minimum, then lowered to the maximum.
    void setValue(std::int16_t value) noexcept;
    /// value + step (value - step), clamped as setValue does.
    void increment() noexcept;
    void decrement() noexcept;
    /// 1 when minimum <= `value` <= maximum, else 0.
    std::int32_t isInRange(std::int16_t value) const noexcept;

    /// GAttribute's + 12.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the fields as they were.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids, keys and all four fields.
    int equalTo(const GObject* other) const override;
    /// 762 for this class and any class derived from it.
    RWClassID familyId() const override;
    /// The peripheral's visitRangeAttribute with this attribute.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int16_t clamped(std::int32_t value) const noexcept;

    std::int16_t minimum_ = 0;
    std::int16_t maximum_ = 0;
    std::int16_t step_ = 1;
    std::int16_t value_ = 0;
};
