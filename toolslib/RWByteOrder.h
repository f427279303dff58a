#pragma once
// Fixed-width values to and from bytes in a named byte order. The one place
// where the class library decides byte order.

#include <bit>
#include <cstdint>
#include <cstring>

namespace rwdetail {

enum class ByteOrder : std::uint8_t { little = 0, big = 1 };

inline constexpr ByteOrder hostOrder =
    std::endian::native == std::endian::little ? ByteOrder::little : ByteOrder::big;

inline void encode(std::uint32_t v, unsigned width, ByteOrder order, unsigned char* out) noexcept
{
    for (unsigned i = 0; i < width; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : width - 1 - i);
        out[i] = static_cast<unsigned char>(v >> shift);
    }
}

inline std::uint32_t decode(const unsigned char* in, unsigned width, ByteOrder order) noexcept
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : width - 1 - i);
        v |= static_cast<std::uint32_t>(in[i]) << shift;
    }
    return v;
}

inline void encode64(std::uint64_t v, ByteOrder order, unsigned char* out) noexcept
{
    for (unsigned i = 0; i < 8; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : 7 - i);
        out[i] = static_cast<unsigned char>(v >> shift);
    }
}

inline std::uint64_t decode64(const unsigned char* in, ByteOrder order) noexcept
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : 7 - i);
        v |= static_cast<std::uint64_t>(in[i]) << shift;
    }
    return v;
}

/// Sign-extends the low `width` bytes of v.
inline std::int32_t signExtend(std::uint32_t v, unsigned width) noexcept
{
    if (width >= 4)
        return static_cast<std::int32_t>(v);
    unsigned bits = 8 * width;
    std::uint32_t sign = 1u << (bits - 1);
    v &= (1u << bits) - 1;
    return static_cast<std::int32_t>((v ^ sign) - sign);
}

} // namespace rwdetail
