#pragma once

// Bytes of a record as the class library frames it inside a file: a header
// (u16 object tag, u16 class id, u32 body length, u32 objects inside), then
// the body, which starts with the GObject part (version, key, serial). Used
// where a few small records are written or read in one go; everything is
// little-endian whatever the host.

#include "GObject.h"
#include "RWByteOrder.h"
#include "RWCollectable.h"

#include <cstdint>

namespace whole {

constexpr std::uint16_t objectTag = 1;
constexpr std::size_t headerBytes = 12;

using rwbytes::loadLe16;
using rwbytes::loadLe32;
using rwbytes::storeLe16;
using rwbytes::storeLe32;

// A record header and the GObject part of its body.
inline void putHead(std::uint8_t* p, RWClassID id, std::uint32_t body, std::uint32_t inner, const GObject& o)
{
    storeLe16(p, objectTag);
    storeLe16(p + 2, id);
    storeLe32(p + 4, body);
    storeLe32(p + 8, inner);
    storeLe32(p + 12, GObject::version());
    storeLe32(p + 16, o.key());
    storeLe32(p + 20, o.serial());
}

inline bool isHead(const std::uint8_t* p, RWClassID id, std::uint32_t body, std::uint32_t inner)
{
    return loadLe16(p) == objectTag && loadLe16(p + 2) == id && loadLe32(p + 4) == body && loadLe32(p + 8) == inner &&
           loadLe32(p + 12) == GObject::version();
}

// Key and serial as GObject's restore takes them (a stored serial of 0
// keeps the one the object drew).
inline void takeIdentity(GObject& o, const std::uint8_t* head)
{
    o.setKey(loadLe32(head + 16));
    if (const std::uint32_t serial = loadLe32(head + 20))
        o.setSerial(serial);
}

} // namespace whole
