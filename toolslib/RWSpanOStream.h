#pragma once
// A standard output stream over a caller's fixed memory block. It never
// grows: a write past the end fails the stream. Seeking to the end tells
// the room of the block, as the whole-stream coder expects.

#include <cstddef>
#include <ostream>
#include <streambuf>

class RWSpanOStream : public std::ostream {
public:
    RWSpanOStream(void* data, std::size_t size);
    /// Bytes from the start of the block up to the furthest byte written
    /// (a seek alone writes nothing).
    std::size_t written() const noexcept { return buf_.high(); }

private:
    class Buf : public std::streambuf {
    public:
        Buf(char* p, std::size_t n);
        std::size_t high() const noexcept;

    protected:
        int_type overflow(int_type c) override;
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    private:
        std::size_t high_ = 0;
        std::ptrdiff_t seekedTo_ = 0; ///< position of the last seek; writes move it
    };
    Buf buf_;
};
