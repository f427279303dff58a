#pragma once
// A narrow output stream (over a caller's memory block or a file) paired
// with a virtual output stream of one of three formats:
//   0  portable text (RWpostream)
//   1  binary, little-endian (RWbostream)
//   2  endian-neutral in the host's byte order (RWeostream; its 4-byte
//      header is written at once)
// Any other code gives a holder without a virtual stream.
//
// A memory block never grows: a write that does not fit fails the virtual
// stream (good() turns 0), so a caller learns that its block was too small
// instead of keeping truncated data.

#include "RWWString.h"
#include "RWvostream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

class GOutputStreamHolder {
public:
    /// Writes into the caller's block of `length` bytes, which must outlive
    /// the holder. The bytes written are the block's first ones.
    GOutputStreamHolder(void* data, std::size_t length, int format);
    /// Creates or truncates the named file for binary output (the name is
    /// converted with toNarrowString). A file that cannot be opened leaves
    /// the narrow stream failed, and the virtual stream fails on first use.
    GOutputStreamHolder(const RWWString& fileName, int format);
    GOutputStreamHolder(const GOutputStreamHolder&) = delete;
    GOutputStreamHolder& operator=(const GOutputStreamHolder&) = delete;
    /// Deletes the virtual stream, then the narrow stream (closing a file).
    /// Call stream()->flush() and test good() first to learn whether
    /// everything reached the file.
    virtual ~GOutputStreamHolder();

    /// The virtual stream, owned by the holder; null for an unknown format.
    virtual RWvostream* stream() const noexcept;
    /// The write position of the narrow stream in bytes, -1 when it cannot
    /// tell (a failed stream).
    virtual std::int64_t position() const;

private:
    void attach(int format);

    std::unique_ptr<std::ostream> narrow_;
    std::unique_ptr<RWvostream> stream_;
};
