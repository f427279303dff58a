#pragma once
// A keyed setting holding an unsigned 32-bit value. It never reaches a
// peripheral: its accept answers 0 without calling one.
//
// Stored form: the GAttribute part, u32 version (1), u32 value.

#include "GAttribute.h"
#include "GClassRegistration.h"

#include <cstdint>

class GValue32Attribute : public GAttribute {
    GOBJECT_DECLARE(GValue32Attribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, value 0, changed flag 1.
    GValue32Attribute();
    /// The given value and key, changed flag 1.
    GValue32Attribute(std::uint32_t value, const std::uint32_t& key);
    GValue32Attribute(const GValue32Attribute& other);
    /// Key, serial, changed flag and value of `other`.
    GValue32Attribute& operator=(const GValue32Attribute& other);
    ~GValue32Attribute() override;

    std::uint32_t value() const noexcept { return value_; }
    void setValue(std::uint32_t value) noexcept { value_ = value; }

    /// GAttribute's + 8.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the value as it was.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids, keys and values.
    int equalTo(const GObject* other) const override;
    /// 789 for this class and any class derived from it.
    RWClassID familyId() const override;
    /// 0; the peripheral is not called.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::uint32_t value_ = 0;
};
