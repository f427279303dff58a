#pragma once
// A narrow input stream (over a caller's memory block or a file) paired
// with a virtual input stream of one of three formats, so that stored
// objects can be read from printer data, files and buffers by format code:
//   0  portable text (RWpistream)
//   1  binary, little-endian (RWbistream)
//   2  endian-neutral (RWeistream; the byte order comes from its header)
// Any other code gives a holder without a virtual stream.

#include "RWWString.h"
#include "RWvistream.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>

class GInputStreamHolder {
public:
    /// Reads the caller's block of `length` bytes, which must outlive the
    /// holder and is never written.
    GInputStreamHolder(const void* data, std::size_t length, int format);
    /// Opens the named file for binary input (the name is converted with
    /// toNarrowString). A file that cannot be opened leaves the narrow
    /// stream failed, and the virtual stream fails on first use.
    GInputStreamHolder(const RWWString& fileName, int format);
    GInputStreamHolder(const GInputStreamHolder&) = delete;
    GInputStreamHolder& operator=(const GInputStreamHolder&) = delete;
    /// Deletes the virtual stream, then the narrow stream.
    virtual ~GInputStreamHolder();

    /// The virtual stream, owned by the holder; null for an unknown format.
    virtual RWvistream* stream() const noexcept;
    /// The read position of the narrow stream in bytes, -1 when it cannot
    /// tell (a failed stream).
    virtual std::int64_t position() const;

private:
    void attach(int format);

    std::unique_ptr<std::istream> narrow_;
    std::unique_ptr<RWvistream> stream_;
};
