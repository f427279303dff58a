#pragma once
// A keyed setting holding a signed 16-bit value: the most common setting of
// the system. The key's meaning belongs to the code that reads it. Setting
// the value never touches the changed flag.
//
// Stored form: the GAttribute part, u32 version (1), i16 value.

#include "GAttribute.h"
#include "GClassRegistration.h"

#include <cstdint>

class GValueAttribute : public GAttribute {
    GOBJECT_DECLARE(GValueAttribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, value 0, changed flag 1.
    GValueAttribute();
    /// The given value and key, changed flag 1.
    GValueAttribute(std::int16_t value, const std::uint32_t& key);
    GValueAttribute(const GValueAttribute& other);
    /// Key, serial, changed flag and value of `other`.
    GValueAttribute& operator=(const GValueAttribute& other);
    ~GValueAttribute() override;

    std::int16_t value() const noexcept { return value_; }
    /// Stores `value` and returns it.
    std::int16_t setValue(std::int16_t value) noexcept;
    /// Stores 1 for a non-zero flag, else 0, and returns what it stored.
    std::int16_t setBool(std::int32_t flag) noexcept;
    /// 1 when the value is non-zero, else 0.
    std::int32_t asBool() const noexcept { return value_ != 0 ? 1 : 0; }
    /// 1 when the value is 0, else 0.
    std::int32_t isZero() const noexcept { return value_ == 0 ? 1 : 0; }

    /// GAttribute's + 6.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the value as it was.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids, keys and values.
    int equalTo(const GObject* other) const override;
    /// 763 for this class and any class derived from it.
    RWClassID familyId() const override;
    /// The peripheral's visitValueAttribute with this attribute.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int16_t value_ = 0;
};
