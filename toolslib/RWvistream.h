#pragma once
// Abstract virtual input stream, the reading twin of RWvostream. Reads are
// bounded: by the end of the input and by the end of the record being read,
// so a damaged count or length can never run past either.

#include "RWStreamFormat.h"
#include "RWvios.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <vector>

class RWReadTable;

class RWvistream : public RWvios {
public:
    ~RWvistream() override;
    RWvistream(const RWvistream&) = delete;
    RWvistream& operator=(const RWvistream&) = delete;

    RWStreamFormat format() const noexcept { return format_; }

    RWvistream& operator>>(char& v);
    RWvistream& operator>>(signed char& v);
    RWvistream& operator>>(unsigned char& v);
    RWvistream& operator>>(std::int16_t& v);
    RWvistream& operator>>(std::uint16_t& v);
    RWvistream& operator>>(std::int32_t& v);
    RWvistream& operator>>(std::uint32_t& v);
    RWvistream& operator>>(float& v);
    RWvistream& operator>>(double& v);
    RWvistream& operator>>(bool&) = delete;
    RWvistream& operator>>(long&) = delete;
    RWvistream& operator>>(unsigned long&) = delete;
    RWvistream& operator>>(wchar_t&) = delete;

    /// Arrays written by the matching put. On failure the rest of the array is zero.
    void get(char* p, std::size_t n);
    void get(std::uint8_t* p, std::size_t n);
    void get(std::int16_t* p, std::size_t n);
    void get(std::uint16_t* p, std::size_t n);
    void get(std::int32_t* p, std::size_t n);
    void get(std::uint32_t* p, std::size_t n);
    void get(float* p, std::size_t n);

    /// Encoded bytes left before the end of the current record or the input.
    std::uint64_t remaining() const noexcept;
    /// 1 when `count` items of at least `minBinaryBytesEach` bytes in the binary
    /// form can still be in the input; otherwise marks the stream failed and
    /// returns 0. Every count read from a stream passes through here.
    int checkCount(std::uint64_t count, std::uint32_t minBinaryBytesEach);

    // Framing support for polymorphic records (used by RWCollectable).
    /// Encoded bytes consumed since construction.
    std::uint64_t position() const noexcept { return pos_; }
    /// Reads may not pass `end` (a position) until popLimit.
    void pushLimit(std::uint64_t end);
    void popLimit();
    /// Skips to `end`, which must lie at or after the current position.
    void skipTo(std::uint64_t end);
    RWReadTable* readTable() const noexcept { return table_; }
    void setReadTable(RWReadTable* t) noexcept { table_ = t; }

protected:
    RWvistream(std::istream& is, RWStreamFormat format);

    virtual std::uint32_t getUnsigned(unsigned width) = 0;
    virtual std::int32_t getSigned(unsigned width) = 0;
    virtual float getFloat() = 0;
    virtual double getDouble() = 0;
    virtual void getBytes(std::uint8_t* p, std::size_t n) = 0;

    /// Reads exactly n raw bytes; on a short read marks failure and zero-fills.
    bool take(char* p, std::size_t n);
    /// Looks at the next raw byte without consuming it; -1 at the end.
    int peekByte();
    /// The white space that separates text formats' words.
    static bool isWhite(int c) noexcept { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    /// Reads one raw byte; -1 (and the stream failed) at the end. Straight
    /// from the buffer: text formats read byte by byte.
    int takeByte();
    /// Text formats' word: skips white space (space, tab, CR, LF), then
    /// copies the bytes up to the next white space or the end into `out`
    /// and consumes the one white-space byte that ends them. Answers their
    /// count, or `capacity` + 1 (having read `capacity` + 1 of them) when
    /// the word is longer. Fails nothing itself.
    std::size_t takeWord(char* out, std::size_t capacity);

private:
    std::istream& is_;
    RWStreamFormat format_;
    std::uint64_t pos_ = 0;
    std::uint64_t end_ = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> limits_;
    RWReadTable* table_ = nullptr;
};
