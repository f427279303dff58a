/*
 * Turns text back into typed values. Numbers go through token, which isolates one word, and
 * std::from_chars, which must consume all of it. Byte arrays are decoded byte by byte instead,
 * because their length is not limited by the token buffer. A failure sticks to the stream, and the
 * failing read yields zero.
 */
#include "RWpistream.h"

#include <charconv>
#include <cstring>
#include <limits>

RWpistream::RWpistream(std::istream& is) : RWvistream(is, RWStreamFormat::portable) {}

void RWpistream::skipSpace()
{
    while (isWhite(peekByte()))
        takeByte();
}

std::string_view RWpistream::token(char (&buffer)[longestToken])
{
    const std::size_t n = takeWord(buffer, longestToken);
    // takeWord reports an overlong word as longestToken + 1, so this test must come before n is
    // used as the length of the view.
    if (n == 0 || n > longestToken) {
        setFail();
        return {};
    }
    return {buffer, n};
}

std::uint32_t RWpistream::getUnsigned(unsigned width)
{
    char buffer[longestToken];
    const std::string_view t = token(buffer);
    if (!good())
        return 0;
    std::uint32_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined. Width 1 gives
    // 255 and width 2 gives 65535.
    std::uint32_t max = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    // The end pointer check rejects trailing characters such as "12x". A minus sign is no match
    // for an unsigned target, so "-1" fails too.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > max) {
        setFail();
        return 0;
    }
    return v;
}

std::int32_t RWpistream::getSigned(unsigned width)
{
    char buffer[longestToken];
    const std::string_view t = token(buffer);
    if (!good())
        return 0;
    std::int32_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Width 1 allows -128 to 127, width 2 allows -32768 to 32767.
    std::int32_t max = width >= 4 ? std::numeric_limits<std::int32_t>::max() : (1 << (8 * width - 1)) - 1;
    std::int32_t min = width >= 4 ? std::numeric_limits<std::int32_t>::min() : -(1 << (8 * width - 1));
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > max || v < min) {
        setFail();
        return 0;
    }
    return v;
}

template <typename T> static bool parseFloating(std::string_view t, T& v)
{
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

float RWpistream::getFloat()
{
    char buffer[longestToken];
    const std::string_view t = token(buffer);
    float v = 0;
    if (good() && !parseFloating(t, v)) {
        setFail();
        v = 0;
    }
    return v;
}

double RWpistream::getDouble()
{
    char buffer[longestToken];
    const std::string_view t = token(buffer);
    double v = 0;
    if (good() && !parseFloating(t, v)) {
        setFail();
        v = 0;
    }
    return v;
}

static int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void RWpistream::getBytes(std::uint8_t* p, std::size_t n)
{
    skipSpace();
    std::size_t i = 0;
    // Without the colon the loop below never starts, and the whole array is zeroed.
    if (takeByte() != ':')
        setFail();
    for (; i < n && good(); ++i) {
        const int c = takeByte();
        if (c < 0)
            break;
        if (c == '\\') {
            // hexValue maps the -1 of an ended input to -1, so a truncated escape fails here.
            // "\5c" gives 5 * 16 + 12 = 92, the backslash itself.
            const int hi = hexValue(takeByte());
            const int lo = hexValue(takeByte());
            if (hi < 0 || lo < 0) {
                setFail();
                break;
            }
            p[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        } else if (c > ' ' && c <= '~') {
            p[i] = static_cast<std::uint8_t>(c);
        } else {
            setFail();
            break;
        }
    }
    if (!good()) {
        if (i < n) // an empty array may have no buffer at all
            std::memset(p + i, 0, n - i);
        return;
    }
    // The array ends its line.
    const int next = peekByte();
    // Further text here means the stored array is longer than n. The end of the input is accepted
    // in place of the newline.
    if (next >= 0 && !isWhite(next))
        setFail();
    else if (next >= 0)
        takeByte();
}
