#pragma once
// A standard input stream over a caller's fixed memory block (the block must
// outlive the stream). Seekable, so readers can learn its size.

#include <cstddef>
#include <istream>
#include <streambuf>

class RWSpanIStream : public std::istream {
public:
    RWSpanIStream(const void* data, std::size_t size);

private:
    class Buf : public std::streambuf {
    public:
        Buf(const char* p, std::size_t n);

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    };
    Buf buf_;
};
