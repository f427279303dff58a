#pragma once
// A persistable signed 32-bit number, used as a key in stored lists and dictionaries
// (the named-object store, the font database, the device-font lists).
//
// Stored form: the GObject part, u32 version (1), the value (signed 32-bit).

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GPersistableLong : public GObject {
    GOBJECT_DECLARE(GPersistableLong)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, value 0.
    GPersistableLong() noexcept;
    /// Key 0, the given value.
    explicit GPersistableLong(std::int32_t value) noexcept;
    /// Key 0 and a fresh serial (not the source's); the value is copied.
    GPersistableLong(const GPersistableLong& other) noexcept;
    GPersistableLong& operator=(const GPersistableLong&) = delete;
    ~GPersistableLong() override;

    std::int32_t value() const noexcept { return value_; }

    /// The GObject part + 8.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word; otherwise reads the value.
    GSTORED_FORM

    /// Against an object of another class (or null): the GObject address
    /// order. Otherwise 1, -1 or 0 as this value is greater than, smaller
    /// than or equal to the other's (signed comparison).
    int compareTo(const RWCollectable* other) const override;
    /// 1 for the same class id and equal values; the keys are not compared.
    RWBoolean isEqual(const RWCollectable* other) const override;
    /// 1 for the same class id, equal keys and equal values.
    int equalTo(const GObject* other) const override;

private:
    std::int32_t value_ = 0;
};
