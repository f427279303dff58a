#pragma once
// A signed 32-bit lookup key, by which tables such as the TrueType
// font-file pool find their entries. Polymorphic so that tables can hold
// keys of derived kinds; not persistable.

#include <cstdint>

class GNumericKey {
public:
    explicit GNumericKey(std::int32_t number) noexcept : number_(number) {}
    GNumericKey(const GNumericKey&) noexcept = default;
    GNumericKey& operator=(const GNumericKey&) noexcept = default;
    virtual ~GNumericKey();

    std::int32_t value() const noexcept { return number_; }
    /// True for the same object or equal numbers.
    bool operator==(const GNumericKey& other) const noexcept
    {
        return this == &other || number_ == other.number_;
    }

private:
    std::int32_t number_;
};
