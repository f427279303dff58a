#include "GStreamCompressor.h"

#include <limits>
#include <memory>
#include <new>
#include <optional>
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

// A zlib stream set up once and reset for each blob: setting up a deflate
// stream allocates about 270 KB (window, hash chains, pending buffer),
// which cost far more than coding a settings blob of a few kilobytes. A
// reset stream codes exactly as a fresh one.
class Coder {
public:
    explicit Coder(bool deflating) : deflating_(deflating)
    {
        ready_ = (deflating ? deflateInit(&z_, Z_DEFAULT_COMPRESSION) : inflateInit(&z_)) == Z_OK;
    }
    ~Coder()
    {
        if (ready_)
            static_cast<void>(deflating_ ? deflateEnd(&z_) : inflateEnd(&z_));
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    /// The stream at its start, or null when it could not be set up.
    z_stream* fresh()
    {
        if (ready_)
            ready_ = (deflating_ ? deflateReset(&z_) : inflateReset(&z_)) == Z_OK;
        return ready_ ? &z_ : nullptr;
    }

private:
    z_stream z_{};
    bool deflating_;
    bool ready_ = false;
};

// Set once this thread's coders are destroyed: a static destroyed after
// them at exit gets a coder of its own.
thread_local bool threadCodersGone = false;

struct ThreadCoders {
    Coder deflater{true};
    Coder inflater{false};
    ~ThreadCoders() { threadCodersGone = true; }
};

// One pass of the whole input into the output; the return of the last
// call to the coder (Z_STREAM_END when the output took all of it).
int code(bool deflating, const std::uint8_t* in, std::size_t inLength, std::uint8_t* out, std::size_t& outLength)
{
    constexpr std::size_t most = std::numeric_limits<uInt>::max();
    if (inLength > most || outLength > most)
        return Z_BUF_ERROR;
    std::optional<Coder> own;
    Coder* coder = nullptr;
    if (!threadCodersGone) {
        thread_local ThreadCoders coders;
        coder = deflating ? &coders.deflater : &coders.inflater;
    } else {
        coder = &own.emplace(deflating);
    }
    z_stream* z = coder->fresh();
    if (!z)
        return Z_MEM_ERROR;
    z->next_in = const_cast<Bytef*>(in);
    z->avail_in = static_cast<uInt>(inLength);
    z->next_out = out;
    z->avail_out = static_cast<uInt>(outLength);
    const int result = deflating ? deflate(z, Z_FINISH) : inflate(z, Z_FINISH);
    outLength -= z->avail_out;
    // Nothing of the caller's stays reachable from the kept stream.
    z->next_in = nullptr;
    z->next_out = nullptr;
    return result;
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
    std::size_t packedLength = n;
    if (code(true, source.get(), n, packed.get(), packedLength) != Z_STREAM_END)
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
    std::size_t expandedLength = maxExpandedSize;
    if (code(false, source.get(), n, expanded.get(), expandedLength) != Z_STREAM_END)
        return 0;
    // An output that cannot take every byte would leave truncated settings.
    return writeAll(out, expanded.get(), expandedLength) ? 1 : 0;
}
