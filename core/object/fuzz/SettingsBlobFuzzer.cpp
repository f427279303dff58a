// The path of a DEVMODE's private settings blob: expand it, then restore
// whatever object it holds in each stream format, and delete it. Input that
// does not expand is taken as an expanded blob, so mutations that zlib's
// checksum would stop still reach the restore.
#include "GInputStreamHolder.h"
#include "GStreamCompressor.h"
#include "RWCollectable.h"
#include "RWSpanIStream.h"
#include "RWSpanOStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> blob(GStreamCompressor::maxExpandedSize);
    RWSpanIStream in(data, size);
    RWSpanOStream out(blob.data(), blob.size());
    std::size_t length = 0;
    if (GStreamCompressor().uncompressStream(in, out)) {
        length = out.written();
    } else if (size <= blob.size()) {
        std::copy(data, data + size, blob.begin());
        length = size;
    }
    for (int format : {0, 1, 2}) {
        GInputStreamHolder holder(blob.data(), length, format);
        RWCollectable* obj = nullptr;
        *holder.stream() >> obj;
        delete obj;
    }
    return 0;
}
