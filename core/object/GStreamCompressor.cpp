#include "GStreamCompressor.h"

#include <memory>
#include <new>
#include <zlib.h>

namespace {

using Buffer = std::unique_ptr<std::uint8_t[]>;

Buffer allocate(std::size_t n)
{
    return Buffer(new (std::nothrow) std::uint8_t[n == 0 ? 1 : n]);
}

// Reads the whole stream from its start; false when it cannot be measured
// or read.
bool readAll(std::istream& in, Buffer& bytes, std::size_t& length)
{
    if (!in.seekg(0, std::ios::end))
        return false;
    std::streamoff end = in.tellg();
    if (end < 0 || !in.seekg(0, std::ios::beg))
        return false;
    length = static_cast<std::size_t>(end);
    bytes = allocate(length);
    if (!bytes)
        return false;
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(length)))
        return false;
    return true;
}

// The room of the output: the position of its end.
bool roomOf(std::ostream& out, std::size_t& room)
{
    if (!out.seekp(0, std::ios::end))
        return false;
    std::streamoff end = out.tellp();
    if (end < 0 || !out.seekp(0, std::ios::beg))
        return false;
    room = static_cast<std::size_t>(end);
    return true;
}

bool writeAll(std::ostream& out, const std::uint8_t* p, std::size_t n)
{
    out.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

GStreamCompressor::~GStreamCompressor() = default;

int GStreamCompressor::compressStream(std::istream& in, std::ostream& out)
{
    Buffer source;
    std::size_t n = 0;
    if (!readAll(in, source, n))
        return 0;
    // The compressed form gets no more room than the input: data that does
    // not shrink is not worth storing compressed.
    Buffer packed = allocate(n);
    if (!packed)
        return 0;
    uLongf packedLength = static_cast<uLongf>(n);
    if (compress(packed.get(), &packedLength, source.get(), static_cast<uLong>(n)) != Z_OK)
        return 0;
    std::size_t room = 0;
    if (!roomOf(out, room) || packedLength > room)
        return 0;
    return writeAll(out, packed.get(), packedLength) ? 1 : 0;
}

int GStreamCompressor::uncompressStream(std::istream& in, std::ostream& out)
{
    Buffer source;
    std::size_t n = 0;
    if (!readAll(in, source, n))
        return 0;
    Buffer expanded = allocate(maxExpandedSize);
    if (!expanded)
        return 0;
    uLongf expandedLength = maxExpandedSize;
    if (uncompress(expanded.get(), &expandedLength, source.get(), static_cast<uLong>(n)) != Z_OK)
        return 0;
    // An output that cannot take every byte would leave truncated settings.
    return writeAll(out, expanded.get(), expandedLength) ? 1 : 0;
}
