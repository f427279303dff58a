#pragma once

// Bytes of a record as the class library frames it inside a file: a header
// (u16 object tag, u16 class id, u32 body length, u32 objects inside), then
// the body, which starts with the GObject part (version, key, serial). Used
// where a few small records are written or read in one go; everything is
// little-endian whatever the host.

#include "GObject.h"
#include "RWCollectable.h"

#include <cstdint>

namespace whole {

constexpr std::uint16_t objectTag = 1;
constexpr std::size_t headerBytes = 12;

inline void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A record header and the GObject part of its body.
inline void putHead(std::uint8_t* p, RWClassID id, std::uint32_t body, std::uint32_t inner, const GObject& o)
{
    put16(p, objectTag);
    put16(p + 2, id);
    put32(p + 4, body);
    put32(p + 8, inner);
    put32(p + 12, GObject::version());
    put32(p + 16, o.key());
    put32(p + 20, o.serial());
}

inline bool isHead(const std::uint8_t* p, RWClassID id, std::uint32_t body, std::uint32_t inner)
{
    return get16(p) == objectTag && get16(p + 2) == id && get32(p + 4) == body && get32(p + 8) == inner &&
           get32(p + 12) == GObject::version();
}

// Key and serial as GObject's restore takes them (a stored serial of 0
// keeps the one the object drew).
inline void takeIdentity(GObject& o, const std::uint8_t* head)
{
    o.setKey(get32(head + 16));
    if (const std::uint32_t serial = get32(head + 20))
        o.setSerial(serial);
}

} // namespace whole
