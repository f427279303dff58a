#pragma once
// The two values of the use-cache flag that the font reads and renders take
// (readTable, readTablePart, glyphData, glyphImage, renderGlyph). The flag
// stays a 32-bit int in those signatures, which the platform's readers and
// rasterizers override; these name what it may be.

#include <cstdint>

enum : std::int32_t {
    kCacheBypassed = 0, // read or render without keeping the result
    kCacheUsed = 1,     // keep what is read or rendered in the reader's caches
};
