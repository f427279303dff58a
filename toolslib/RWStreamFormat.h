#pragma once
// The three encodings of the virtual streams.

#include <cstdint>

enum class RWStreamFormat : std::uint8_t {
    portable = 0,      ///< decimal text, one value a line
    binary = 1,        ///< little-endian memory image
    endianNeutral = 2  ///< a 4-byte header naming the byte order, then values in that order
};
