/*
 * Writes land directly in the caller's block, which is the whole put area, and the furthest byte
 * written is derived from the put pointer and carried across seeks.
 */
#include "RWSpanOStream.h"

#include <algorithm>

RWSpanOStream::Buf::Buf(char* p, std::size_t n)
{
    setp(p, p + n);
}

std::size_t RWSpanOStream::Buf::high() const noexcept
{
    std::ptrdiff_t here = pptr() - pbase();
    // A pointer away from seekedTo_ means bytes were written since the last seek: after a seek to
    // 8 and two bytes, here is 10.
    return here != seekedTo_ ? std::max(high_, static_cast<std::size_t>(here)) : high_;
}

RWSpanOStream::Buf::int_type RWSpanOStream::Buf::overflow(int_type)
{
    return traits_type::eof(); // full: the block never grows
}

RWSpanOStream::Buf::pos_type RWSpanOStream::Buf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which)
{
    if (!(which & std::ios_base::out))
        return pos_type(off_type(-1));
    // Bank the mark before the pointer moves, or a seek back would lose the bytes just written.
    high_ = high();
    off_type size = epptr() - pbase();
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? pptr() - pbase() : size;
    off_type target = base + off;
    if (target < 0 || target > size)
        return pos_type(off_type(-1));
    char* start = pbase();
    char* end = epptr();
    // setp puts the pointer back at the start, so the relative pbump lands on target.
    setp(start, end);
    pbump(static_cast<int>(target));
    seekedTo_ = static_cast<std::ptrdiff_t>(target);
    return pos_type(target);
}

RWSpanOStream::Buf::pos_type RWSpanOStream::Buf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

RWSpanOStream::RWSpanOStream(void* data, std::size_t size)
    : std::ostream(nullptr), buf_(static_cast<char*>(data), size)
{
    rdbuf(&buf_);
}
