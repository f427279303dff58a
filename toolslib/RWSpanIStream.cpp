/*
 * Serves reads straight from the caller's block by making it the whole get area, so only seeking
 * needs code of its own.
 */
#include "RWSpanIStream.h"

RWSpanIStream::Buf::Buf(const char* p, std::size_t n)
{
    char* b = const_cast<char*>(p); // never written: this buffer has no put area
    setg(b, b, b + n);
}

RWSpanIStream::Buf::pos_type RWSpanIStream::Buf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    off_type target = base + off;
    // The end itself is a valid target: in a 10-byte block 10 passes, while 11 or -1 fails and
    // leaves the position unchanged.
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

RWSpanIStream::Buf::pos_type RWSpanIStream::Buf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

RWSpanIStream::RWSpanIStream(const void* data, std::size_t size)
    : std::istream(nullptr), buf_(static_cast<const char*>(data), size)
{
    // The base is built before buf_, so it starts with a null buffer; rdbuf also clears the badbit
    // that caused.
    rdbuf(&buf_);
}
