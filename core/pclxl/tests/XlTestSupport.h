#pragma once
// A flush callback that keeps every buffer load, and a helper that runs
// writers into a stream and returns the bytes they produced.

#include "XlStream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace xltest {

using Bytes = std::vector<std::uint8_t>;

struct CaptureCallback : XlFlushCallback {
    std::vector<Bytes> loads;
    Bytes joined;
    std::int32_t flush(XlStream*, std::uint32_t, const std::uint8_t* data, std::int32_t length) override
    {
        loads.emplace_back(data, data + length);
        joined.insert(joined.end(), data, data + length);
        return 0;
    }
};

/// Runs `write` into a fresh stream of `bufferSize` bytes, flushes, and
/// returns everything the callback received; `error` gets the stream's
/// error field.
inline Bytes written(const std::function<void(XlStream*)>& write, std::int16_t* error = nullptr,
                     std::int32_t bufferSize = 8192)
{
    CaptureCallback cb;
    XlStream* s = xlCreateStream(bufferSize, &cb, 0);
    write(s);
    if (error)
        *error = s->error;
    (void)xlFlushStream(s);
    xlDeleteStream(s);
    return cb.joined;
}

} // namespace xltest
