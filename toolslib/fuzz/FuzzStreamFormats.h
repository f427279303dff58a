#pragma once
// The restore fuzz targets read the same bytes in each stream format a
// stored record may come in: binary, portable and endian-neutral.

#include "RWSpanIStream.h"
#include "RWbistream.h"
#include "RWeistream.h"
#include "RWpistream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzzstreams {

/// Calls `restore` with a fresh reading stream over `data` in each format
/// in turn (binary, portable, endian-neutral); the stream lives for the call.
template <typename Restore> void forEachFormat(const std::uint8_t* data, std::size_t size, Restore restore)
{
    for (int format = 0; format < 3; ++format) {
        RWSpanIStream is(data, size);
        std::unique_ptr<RWvistream> in;
        if (format == 0)
            in = std::make_unique<RWbistream>(is);
        else if (format == 1)
            in = std::make_unique<RWpistream>(is);
        else
            in = std::make_unique<RWeistream>(is);
        restore(*in);
    }
}

} // namespace fuzzstreams
