/*
 * Implements the bounded raw reads that the concrete formats build on, and routes the typed
 * operators and array reads to their virtual getters. Each raw read checks the sticky state and
 * remaining() first, then advances pos_ by the bytes consumed. remaining() combines the input size
 * learned at construction with the innermost pushed limit, so pos_ must match what was really
 * taken from the buffer.
 */
#include "RWvistream.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>

RWvistream::RWvistream(std::istream& is, RWStreamFormat format) : is_(is), format_(format)
{
    // Learn the size of the input when the stream can tell, so counts read
    // from it can be bounded; a stream that cannot seek stays unbounded.
    std::istream::pos_type here = is_.tellg();
    if (here != std::istream::pos_type(-1) && is_.seekg(0, std::ios::end)) {
        std::istream::pos_type end = is_.tellg();
        // Sizes are relative to the starting position, matching pos_, which starts at 0 even when
        // the stream does not.
        if (end != std::istream::pos_type(-1) && end >= here)
            end_ = static_cast<std::uint64_t>(end - here);
        is_.seekg(here);
    }
    // A failed probe leaves error flags on the stream that would block later reads.
    is_.clear();
}

RWvistream::~RWvistream() = default;

std::uint64_t RWvistream::remaining() const noexcept
{
    std::uint64_t end = end_;
    // The last limit is also the tightest, because pushLimit clamps each new one to its
    // predecessor.
    if (!limits_.empty())
        end = std::min(end, limits_.back());
    return end > pos_ ? end - pos_ : 0;
}

int RWvistream::checkCount(std::uint64_t count, std::uint32_t minBinaryBytesEach)
{
    if (!good())
        return 0;
    std::uint64_t each = minBinaryBytesEach;
    if (format_ == RWStreamFormat::portable)
        each = (each + 1) / 2; // a decimal value takes at least 2 characters for 4 binary bytes
    // Items that may take no bytes cannot be bounded, and the division below needs a nonzero
    // divisor.
    if (each == 0)
        return 1;
    // Dividing avoids the overflow that count * each could cause. With 10 bytes left and 4-byte
    // items, binary admits 2 and portable, at 2 characters each, admits 5.
    if (count > remaining() / each) {
        setState(failbit);
        return 0;
    }
    return 1;
}

void RWvistream::pushLimit(std::uint64_t end)
{
    // A nested record cannot reach past the one that encloses it.
    if (!limits_.empty())
        end = std::min(end, limits_.back());
    limits_.push_back(end);
}

void RWvistream::popLimit()
{
    if (!limits_.empty())
        limits_.pop_back();
}

void RWvistream::skipTo(std::uint64_t end)
{
    char buf[512];
    // take fails when a limit or the input ends before `end`, which also stops the loop. A gap of
    // 1000 bytes is read as 512 and then 488.
    while (good() && pos_ < end) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, end - pos_));
        take(buf, n);
    }
}

bool RWvistream::take(char* p, std::size_t n)
{
    // Returning early keeps a null p away from memset and read.
    if (n == 0)
        return good();
    // A request beyond the bound consumes nothing; the output is zeroed so callers never see stale
    // bytes.
    if (!good() || n > remaining()) {
        if (good())
            setState(failbit | eofbit);
        std::memset(p, 0, n);
        return false;
    }
    is_.read(p, static_cast<std::streamsize>(n));
    std::size_t got = static_cast<std::size_t>(is_.gcount());
    // Bytes from a short read still count, keeping the position in step with the input.
    pos_ += got;
    if (got != n) {
        setState(failbit | eofbit);
        std::memset(p + got, 0, n - got);
        return false;
    }
    return true;
}

int RWvistream::peekByte()
{
    // Reaching the end here sets no failure, so callers can test for optional trailing white
    // space.
    if (!good() || remaining() == 0)
        return -1;
    std::streambuf* const buffer = is_.rdbuf();
    const int c = buffer ? buffer->sgetc() : std::char_traits<char>::eof();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

int RWvistream::takeByte()
{
    std::streambuf* const buffer = good() && remaining() > 0 ? is_.rdbuf() : nullptr;
    const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
        if (good())
            setState(failbit | eofbit);
        return -1;
    }
    ++pos_;
    return c;
}

// Works on the buffer directly and settles pos_ once at the end. For " 12\n7" it stores "12",
// returns 2 and advances by 4.
std::size_t RWvistream::takeWord(char* out, std::size_t capacity)
{
    std::streambuf* const buffer = good() ? is_.rdbuf() : nullptr;
    if (!buffer)
        return 0;
    // One bound for the whole word rather than one per byte.
    std::uint64_t left = remaining();
    std::uint64_t used = 0;
    constexpr int end = std::char_traits<char>::eof();
    int c = end;
    // The bound is tested before sgetc, so a byte beyond the current record is not even looked at.
    while (left > used && (c = buffer->sgetc()) != end && isWhite(c)) {
        buffer->sbumpc();
        ++used;
    }
    std::size_t n = 0;
    while (left > used && (c = buffer->sgetc()) != end && !isWhite(c)) {
        buffer->sbumpc();
        ++used;
        // The extra byte has been consumed but is not stored, so `out` is never overrun.
        if (n == capacity) {
            ++n;
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    // The loop stopped before the bound and not at the end, so the next byte must be white space.
    if (n > 0 && n <= capacity && left > used && buffer->sgetc() != end) {
        buffer->sbumpc(); // the white space that ends the word
        ++used;
    }
    pos_ += used;
    return n;
}

RWvistream& RWvistream::operator>>(char& v)
{
    // Plain char travels as unsigned, matching operator<<, so its text form is 0 to 255 whatever
    // the platform's char signedness.
    v = static_cast<char>(getUnsigned(1));
    return *this;
}

RWvistream& RWvistream::operator>>(signed char& v)
{
    v = static_cast<signed char>(getSigned(1));
    return *this;
}

RWvistream& RWvistream::operator>>(unsigned char& v)
{
    v = static_cast<unsigned char>(getUnsigned(1));
    return *this;
}

RWvistream& RWvistream::operator>>(std::int16_t& v)
{
    v = static_cast<std::int16_t>(getSigned(2));
    return *this;
}

RWvistream& RWvistream::operator>>(std::uint16_t& v)
{
    v = static_cast<std::uint16_t>(getUnsigned(2));
    return *this;
}

RWvistream& RWvistream::operator>>(std::int32_t& v)
{
    v = getSigned(4);
    return *this;
}

RWvistream& RWvistream::operator>>(std::uint32_t& v)
{
    v = getUnsigned(4);
    return *this;
}

RWvistream& RWvistream::operator>>(float& v)
{
    v = getFloat();
    return *this;
}

RWvistream& RWvistream::operator>>(double& v)
{
    v = getDouble();
    return *this;
}

void RWvistream::get(char* p, std::size_t n)
{
    // Characters go through getBytes as one block, unlike the wider types, which are read one
    // value at a time.
    getBytes(reinterpret_cast<std::uint8_t*>(p), n);
}

void RWvistream::get(std::uint8_t* p, std::size_t n)
{
    getBytes(p, n);
}

// The getters are protected, so callers pass a lambda made inside a member function.
template <typename T, typename F> static void getEach(RWvistream& s, T* p, std::size_t n, F read)
{
    std::size_t i = 0;
    for (; i < n && s.good(); ++i)
        p[i] = read();
    // Elements after the failing one are zeroed without calling the getter again.
    for (; i < n; ++i)
        p[i] = T{};
}

void RWvistream::get(std::int16_t* p, std::size_t n)
{
    getEach(*this, p, n, [this] { return static_cast<std::int16_t>(getSigned(2)); });
}

void RWvistream::get(std::uint16_t* p, std::size_t n)
{
    getEach(*this, p, n, [this] { return static_cast<std::uint16_t>(getUnsigned(2)); });
}

void RWvistream::get(std::int32_t* p, std::size_t n)
{
    getEach(*this, p, n, [this] { return getSigned(4); });
}

void RWvistream::get(std::uint32_t* p, std::size_t n)
{
    getEach(*this, p, n, [this] { return getUnsigned(4); });
}

void RWvistream::get(float* p, std::size_t n)
{
    getEach(*this, p, n, [this] { return getFloat(); });
}
