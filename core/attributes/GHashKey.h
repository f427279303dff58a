#pragma once
// A 32-bit key with a 16-bit hash, exported for callers outside the core.

#include <cstdint>

class GHashKey {
public:
    /// Value 0.
    constexpr GHashKey() noexcept = default;
    constexpr explicit GHashKey(std::uint32_t value) noexcept : value_(value) {}
    constexpr GHashKey(const GHashKey&) noexcept = default;
    constexpr GHashKey& operator=(const GHashKey&) noexcept = default;

    constexpr std::uint32_t value() const noexcept { return value_; }
    constexpr bool operator==(const GHashKey& other) const noexcept { return value_ == other.value_; }
    constexpr bool operator!=(const GHashKey& other) const noexcept { return value_ != other.value_; }

    /// The high half of the key's value XOR its low half.
    static constexpr std::uint16_t hash(const GHashKey& key) noexcept
    {
        return static_cast<std::uint16_t>((key.value_ >> 16) ^ (key.value_ & 0xFFFFu));
    }

private:
    std::uint32_t value_ = 0;
};
