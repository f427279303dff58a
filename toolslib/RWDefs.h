#pragma once
// Basic types of the class library. Every stored value has a fixed width.

#include <cstddef>
#include <cstdint>

/// 16-bit class id written into every stored polymorphic record.
using RWClassID = std::uint16_t;
/// Boolean result of the class library's operations (0 or 1).
using RWBoolean = int;
/// Offset into an RWFile or a disk allocator; RWNIL marks "no block".
using RWoffset = std::int64_t;

inline constexpr RWoffset RWNIL = -1;
inline constexpr std::size_t RW_NPOS = static_cast<std::size_t>(-1);

/// Class id answered by a bare RWCollectable; never registered.
inline constexpr RWClassID RWCollectableID = 0x8000;
