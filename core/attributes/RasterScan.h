#pragma once
// Word-at-a-time scans shared by the row encoders. Internal to the
// attributes folder. Each function reads only inside the ranges it is given.

#include <bit>
#include <cstdint>
#include <cstring>

namespace rasterScan {

inline constexpr std::uint64_t ones = 0x0101010101010101ull;
inline constexpr std::uint64_t highs = 0x8080808080808080ull;
inline constexpr bool wordScan = std::endian::native == std::endian::little;

inline std::uint64_t load(const std::uint8_t* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(std::uint8_t* p, std::uint64_t v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

/// High bit set in the lowest zero byte of v (bits above it may be wrong).
inline std::uint64_t lowestZeroByte(std::uint64_t v) noexcept
{
    return (v - ones) & ~v & highs;
}

/// High bit set in exactly the zero bytes of v.
inline std::uint64_t zeroBytes(std::uint64_t v) noexcept
{
    std::uint64_t low = ~highs;
    return ~(((v & low) + low) | v | low);
}

/// Length of the run of bytes equal to p[0] starting at p; p < end.
inline std::uint32_t runLength(const std::uint8_t* p, const std::uint8_t* end) noexcept
{
    const std::uint8_t* q = p + 1;
    if constexpr (wordScan) {
        std::uint64_t splat = ones * p[0];
        while (end - q >= 8) {
            std::uint64_t x = load(q) ^ splat;
            if (x)
                return static_cast<std::uint32_t>(q - p) + (std::countr_zero(x) >> 3);
            q += 8;
        }
    }
    while (q < end && *q == p[0])
        ++q;
    return static_cast<std::uint32_t>(q - p);
}

/// First t in [p, last] with t[0] == t[1] == t[2], or null. t + 2 must stay
/// inside the data for every t up to `last`.
inline const std::uint8_t* findTriple(const std::uint8_t* p, const std::uint8_t* last) noexcept
{
    if constexpr (wordScan) {
        // Eight candidate starts per step need ten readable bytes.
        while (last - p >= 7) {
            std::uint64_t x = load(p);
            std::uint64_t e = (x ^ load(p + 1)) | (x ^ load(p + 2));
            if (std::uint64_t z = lowestZeroByte(e))
                return p + (std::countr_zero(z) >> 3);
            p += 8;
        }
    }
    for (; p <= last; ++p) {
        if (p[0] == p[1] && p[0] == p[2])
            return p;
    }
    return nullptr;
}

/// First i in [from, n) with a[i] != b[i], else n.
inline std::uint32_t firstDiff(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                               std::uint32_t n) noexcept
{
    std::uint32_t i = from;
    if constexpr (wordScan) {
        while (n - i >= 8) {
            std::uint64_t x = load(a + i) ^ load(b + i);
            if (x)
                return i + (std::countr_zero(x) >> 3);
            i += 8;
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

/// First i in [from, n) with a[i] == b[i], else n.
inline std::uint32_t firstSame(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                               std::uint32_t n) noexcept
{
    std::uint32_t i = from;
    if constexpr (wordScan) {
        while (n - i >= 8) {
            if (std::uint64_t z = lowestZeroByte(load(a + i) ^ load(b + i)))
                return i + (std::countr_zero(z) >> 3);
            i += 8;
        }
    }
    while (i < n && a[i] != b[i])
        ++i;
    return i;
}

/// Number of bytes whose high bit is set in a mask from zeroBytes.
inline std::uint32_t countFlags(std::uint64_t flags) noexcept
{
    // Gathers one bit per byte into the top byte; no popcount instruction needed.
    return static_cast<std::uint32_t>(((flags >> 7) * ones) >> 56);
}

/// Number of i in [0, n) with a[i] == b[i].
inline std::uint32_t countSame(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) noexcept
{
    std::uint32_t count = 0;
    std::uint32_t i = 0;
    if constexpr (wordScan) {
        for (; n - i >= 8; i += 8)
            count += countFlags(zeroBytes(load(a + i) ^ load(b + i)));
    }
    for (; i < n; ++i)
        count += a[i] == b[i];
    return count;
}

} // namespace rasterScan
