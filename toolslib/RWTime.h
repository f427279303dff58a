#pragma once
// A moment held as seconds since 1 January 1901 00:00:00 UTC in 32 bits,
// which covers 1901 to early 2037.

#include <compare>
#include <cstdint>

class RWTime {
public:
    /// Seconds between 1 January 1901 and the Unix epoch (1 January 1970).
    static constexpr std::int64_t unixEpochOffset = 2177452800;

    /// The current time. Outside the 32-bit range it is clamped to the nearest end.
    RWTime();
    explicit RWTime(std::uint32_t secondsSince1901) noexcept : secs_(secondsSince1901) {}

    /// Seconds since 1 January 1901 00:00:00 UTC.
    std::uint32_t seconds() const noexcept { return secs_; }
    /// Seconds since the Unix epoch.
    std::int64_t unixSeconds() const noexcept { return static_cast<std::int64_t>(secs_) - unixEpochOffset; }
    /// The moment `unixSeconds` after the Unix epoch, clamped to the 32-bit range.
    static RWTime fromUnixSeconds(std::int64_t unixSeconds) noexcept;

    friend bool operator==(const RWTime&, const RWTime&) noexcept = default;
    friend auto operator<=>(const RWTime&, const RWTime&) noexcept = default;

private:
    std::uint32_t secs_ = 0;
};
