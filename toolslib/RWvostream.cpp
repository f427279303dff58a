/*
 * Sends every encoded byte through emit, which picks the destination: the innermost capture if one
 * is open, otherwise the standard stream. Captures nest as a stack, so beginCapture and endCapture
 * must be paired.
 */
#include "RWvostream.h"

#include <ostream>

RWvostream::RWvostream(std::ostream& os, RWStreamFormat format) : os_(os), format_(format) {}

RWvostream::~RWvostream() = default;

void RWvostream::emit(const char* p, std::size_t n)
{
    if (!good() || n == 0)
        return;
    if (!captures_.empty()) {
        // Captured bytes stay in memory, so a record's size can be known before it is written.
        captures_.back().append(p, n);
        return;
    }
    os_.write(p, static_cast<std::streamsize>(n));
    if (!os_)
        setState(badbit);
}

void RWvostream::beginCapture()
{
    captures_.emplace_back();
}

// The bytes are only returned; the caller writes them with putEncoded, which lands in the
// enclosing capture if there is one.
std::string RWvostream::endCapture()
{
    if (captures_.empty())
        return {};
    std::string out = std::move(captures_.back());
    captures_.pop_back();
    return out;
}

void RWvostream::flush()
{
    // Flushing is skipped during a capture, whose bytes have not reached the stream.
    if (captures_.empty() && good()) {
        os_.flush();
        if (!os_)
            setState(badbit);
    }
}

void RWvostream::put(const char* p, std::size_t n)
{
    putBytes(reinterpret_cast<const std::uint8_t*>(p), n);
}

void RWvostream::put(const std::uint8_t* p, std::size_t n)
{
    putBytes(p, n);
}

void RWvostream::put(const std::int16_t* p, std::size_t n)
{
    // Elements carry no count or marker, so zero elements write nothing.
    for (std::size_t i = 0; i < n && good(); ++i)
        putSigned(p[i], 2);
}

void RWvostream::put(const std::uint16_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n && good(); ++i)
        putUnsigned(p[i], 2);
}

void RWvostream::put(const std::int32_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n && good(); ++i)
        putSigned(p[i], 4);
}

void RWvostream::put(const std::uint32_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n && good(); ++i)
        putUnsigned(p[i], 4);
}

void RWvostream::put(const float* p, std::size_t n)
{
    for (std::size_t i = 0; i < n && good(); ++i)
        putFloat(p[i]);
}
