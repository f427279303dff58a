#pragma once
// What a back-end's writeRaster did with an image or a pattern. A pattern
// that did not go out whole is never selected: the pen or brush that
// wanted it paints nothing (the null source), and a drawing left out for
// want of memory is reported (GChannelSink::outOfMemory is kept).

#include <cstdint>

enum class GRasterSent : std::uint8_t {
    written, ///< the image or pattern went out whole
    skipped  ///< nothing went out: nothing to print, a bitmap it cannot take, or no memory
};
