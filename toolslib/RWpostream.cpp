/*
 * Formats each value into a local buffer or string, appends a newline and hands the whole line to
 * emit in one call. The width arguments are ignored, since decimal text needs no padding.
 */
#include "RWpostream.h"

#include <charconv>
#include <string>

RWpostream::RWpostream(std::ostream& os) : RWvostream(os, RWStreamFormat::portable) {}

void RWpostream::putUnsigned(std::uint32_t v, unsigned)
{
    // The longest value, "-2147483648", takes 11 characters plus the newline.
    char buf[16];
    // The limit passed is one short of the buffer, which keeps room for the newline.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr++ = '\n';
    emit(buf, static_cast<std::size_t>(r.ptr - buf));
}

void RWpostream::putSigned(std::int32_t v, unsigned)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr++ = '\n';
    emit(buf, static_cast<std::size_t>(r.ptr - buf));
}

void RWpostream::putFloat(float v)
{
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr++ = '\n';
    emit(buf, static_cast<std::size_t>(r.ptr - buf));
}

void RWpostream::putDouble(double v)
{
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr++ = '\n';
    emit(buf, static_cast<std::size_t>(r.ptr - buf));
}

void RWpostream::putBytes(const std::uint8_t* p, std::size_t n)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Enough for the colon, newline and unescaped bytes; escapes make the string grow.
    out.reserve(n + 2);
    out.push_back(':'); // marks the array, so an empty one is still there
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = p[i];
        // Space is escaped too, because white space ends a line's value: "a b" becomes ":a\20b".
        if (c > ' ' && c <= '~' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('\\');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    out.push_back('\n');
    emit(out.data(), out.size());
}
