#pragma once
// Fixed-width values to and from bytes in a named byte order, the checked
// offset test and the checked narrowing. The one place where the tree
// decides byte order: the class library's streams, the stored records, the
// printer languages' font and header bytes and the Windows stand-in's
// records all use these. Header-only and below both libraries.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace rwdetail {

enum class ByteOrder : std::uint8_t { little = 0, big = 1 };

inline constexpr ByteOrder hostOrder =
    std::endian::native == std::endian::little ? ByteOrder::little : ByteOrder::big;

constexpr void encode(std::uint32_t v, unsigned width, ByteOrder order, unsigned char* out) noexcept
{
    for (unsigned i = 0; i < width; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : width - 1 - i);
        out[i] = static_cast<unsigned char>(v >> shift);
    }
}

constexpr std::uint32_t decode(const unsigned char* in, unsigned width, ByteOrder order) noexcept
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : width - 1 - i);
        v |= static_cast<std::uint32_t>(in[i]) << shift;
    }
    return v;
}

constexpr void encode64(std::uint64_t v, ByteOrder order, unsigned char* out) noexcept
{
    for (unsigned i = 0; i < 8; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : 7 - i);
        out[i] = static_cast<unsigned char>(v >> shift);
    }
}

constexpr std::uint64_t decode64(const unsigned char* in, ByteOrder order) noexcept
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned shift = 8 * (order == ByteOrder::little ? i : 7 - i);
        v |= static_cast<std::uint64_t>(in[i]) << shift;
    }
    return v;
}

/// Sign-extends the low `width` bytes of v.
constexpr std::int32_t signExtend(std::uint32_t v, unsigned width) noexcept
{
    if (width >= 4)
        return static_cast<std::int32_t>(v);
    unsigned bits = 8 * width;
    std::uint32_t sign = 1u << (bits - 1);
    v &= (1u << bits) - 1;
    return static_cast<std::int32_t>((v ^ sign) - sign);
}

} // namespace rwdetail

namespace rwbytes {

using rwdetail::ByteOrder;

/// True when `length` bytes at `offset` lie within `size` bytes; no sum
/// can wrap, whatever the three values.
constexpr bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept
{
    return offset <= size && size - offset >= length;
}

/// True when `length` bytes at `at` lie within `data`.
constexpr bool fits(std::span<const std::uint8_t> data, std::uint64_t at, std::uint64_t length) noexcept
{
    return fits(at, length, data.size());
}

/// True when `v` has the same value as a `To`.
template <std::integral To, std::integral From> constexpr bool inRange(From v) noexcept
{
    return std::in_range<To>(v);
}

/// `v` as a `To`; a value outside its range becomes the nearest limit
/// instead of wrapping.
template <std::integral To, std::integral From> constexpr To clampTo(From v) noexcept
{
    if (std::cmp_less(v, std::numeric_limits<To>::min()))
        return std::numeric_limits<To>::min();
    if (std::cmp_greater(v, std::numeric_limits<To>::max()))
        return std::numeric_limits<To>::max();
    return static_cast<To>(v);
}

/// The `width`-byte value at `at`; 0 when it does not lie within `data`.
constexpr std::uint32_t read(std::span<const std::uint8_t> data, std::size_t at, unsigned width,
                             ByteOrder order) noexcept
{
    return fits(at, width, data.size()) ? rwdetail::decode(data.data() + at, width, order) : 0;
}

constexpr std::uint16_t be16(std::span<const std::uint8_t> data, std::size_t at) noexcept
{
    return static_cast<std::uint16_t>(read(data, at, 2, ByteOrder::big));
}
constexpr std::uint32_t be32(std::span<const std::uint8_t> data, std::size_t at) noexcept
{
    return read(data, at, 4, ByteOrder::big);
}
constexpr std::uint16_t le16(std::span<const std::uint8_t> data, std::size_t at) noexcept
{
    return static_cast<std::uint16_t>(read(data, at, 2, ByteOrder::little));
}
constexpr std::uint32_t le32(std::span<const std::uint8_t> data, std::size_t at) noexcept
{
    return read(data, at, 4, ByteOrder::little);
}

/// Writes the low `width` bytes of `v` at `at`; nothing when they do not
/// lie within `data`. False then.
constexpr bool write(std::span<std::uint8_t> data, std::size_t at, std::uint32_t v, unsigned width,
                     ByteOrder order) noexcept
{
    if (!fits(at, width, data.size()))
        return false;
    rwdetail::encode(v, width, order, data.data() + at);
    return true;
}

constexpr void putBe16(std::span<std::uint8_t> data, std::size_t at, std::uint32_t v) noexcept
{
    (void)write(data, at, v, 2, ByteOrder::big);
}
constexpr void putBe32(std::span<std::uint8_t> data, std::size_t at, std::uint32_t v) noexcept
{
    (void)write(data, at, v, 4, ByteOrder::big);
}
constexpr void putLe16(std::span<std::uint8_t> data, std::size_t at, std::uint32_t v) noexcept
{
    (void)write(data, at, v, 2, ByteOrder::little);
}
constexpr void putLe32(std::span<std::uint8_t> data, std::size_t at, std::uint32_t v) noexcept
{
    (void)write(data, at, v, 4, ByteOrder::little);
}

/// Unchecked forms for a pointer the caller has already bounded (a record
/// of known size): reads and writes at `p`.
constexpr std::uint16_t loadBe16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(rwdetail::decode(p, 2, ByteOrder::big));
}
constexpr std::uint32_t loadBe32(const std::uint8_t* p) noexcept
{
    return rwdetail::decode(p, 4, ByteOrder::big);
}
constexpr std::uint16_t loadLe16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(rwdetail::decode(p, 2, ByteOrder::little));
}
constexpr std::uint32_t loadLe32(const std::uint8_t* p) noexcept
{
    return rwdetail::decode(p, 4, ByteOrder::little);
}
constexpr void storeBe16(std::uint8_t* p, std::uint32_t v) noexcept
{
    rwdetail::encode(v, 2, ByteOrder::big, p);
}
constexpr void storeBe32(std::uint8_t* p, std::uint32_t v) noexcept
{
    rwdetail::encode(v, 4, ByteOrder::big, p);
}
constexpr void storeLe16(std::uint8_t* p, std::uint32_t v) noexcept
{
    rwdetail::encode(v, 2, ByteOrder::little, p);
}
constexpr void storeLe32(std::uint8_t* p, std::uint32_t v) noexcept
{
    rwdetail::encode(v, 4, ByteOrder::little, p);
}

/// Appends the low `width` bytes of `v`.
inline void append(std::vector<std::uint8_t>& out, std::uint32_t v, unsigned width, ByteOrder order)
{
    for (unsigned i = 0; i < width; ++i) {
        const unsigned shift = 8 * (order == ByteOrder::little ? i : width - 1 - i);
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

inline void appendBe16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    append(out, v, 2, ByteOrder::big);
}
inline void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    append(out, v, 4, ByteOrder::big);
}
inline void appendLe16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    append(out, v, 2, ByteOrder::little);
}
inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    append(out, v, 4, ByteOrder::little);
}

/// A record field of `N` bytes in byte order `O`: records built from these
/// have no padding and the same bytes on every host.
template <typename V, unsigned N, ByteOrder O> struct Field {
    std::uint8_t bytes[N];

    constexpr V get() const noexcept { return static_cast<V>(rwdetail::decode(bytes, N, O)); }
    constexpr void set(V v) noexcept { rwdetail::encode(static_cast<std::uint32_t>(v), N, O, bytes); }
};

} // namespace rwbytes

using Le16 = rwbytes::Field<std::uint16_t, 2, rwbytes::ByteOrder::little>;
using Le32 = rwbytes::Field<std::uint32_t, 4, rwbytes::ByteOrder::little>;
using Be16 = rwbytes::Field<std::uint16_t, 2, rwbytes::ByteOrder::big>;
using Be32 = rwbytes::Field<std::uint32_t, 4, rwbytes::ByteOrder::big>;
static_assert(sizeof(Le16) == 2 && sizeof(Le32) == 4 && sizeof(Be16) == 2 && sizeof(Be32) == 4);
