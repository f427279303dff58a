#pragma once
// Compresses and expands a whole stream with zlib. The printer-interface
// module uses it for the settings blob in the DEVMODE's private area: it
// puts a fixed memory block under each side (RWSpanIStream / RWSpanOStream),
// calls one operation and discards the coder.
//
// Both operations read the whole input from its start into memory, so they
// are meant for blobs of a few kilobytes. They return 1 on success and 0 on
// failure; after a failure the output holds nothing the caller may use.

#include <cstdint>
#include <istream>
#include <ostream>

class GStreamCompressor {
public:
    /// The most bytes uncompressStream produces.
    static constexpr std::uint32_t maxExpandedSize = 16000;

    GStreamCompressor() noexcept = default;
    virtual ~GStreamCompressor();

    /// Compresses all of `in` (zlib format, default level) and writes the
    /// result at the start of `out`. The room of `out` is the position of
    /// its end, so `out` must be a fixed block (RWSpanOStream) or a file
    /// already as long as the room. Fails when the input is empty, when its
    /// compressed form is not shorter than the input itself, when it does not
    /// fit the room, or when a stream fails; nothing is written then.
    int compressStream(std::istream& in, std::ostream& out);
    /// Expands all of `in` (one zlib stream) and writes the result at the
    /// current position of `out`. Fails, writing nothing, when the data is
    /// damaged or expands to more than maxExpandedSize bytes; fails too when
    /// `out` cannot take every expanded byte (a block that is too small), so
    /// truncated data is never reported as success.
    int uncompressStream(std::istream& in, std::ostream& out);
};
