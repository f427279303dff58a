#pragma once
// Decimal numbers in PCL commands. A text run moves the cursor before
// nearly every character, so positions on a page (0 to 9,999 dots) go by
// digit pairs without a division loop; anything else by std::to_chars.
// The text is the same either way.

#include <charconv>
#include <cstdint>
#include <cstring>

class PclDecimal {
public:
    /// The widest number written: a sign and ten digits.
    static constexpr int widest = 11;

    /// Writes `v` in decimal at `out`, which has room for `widest` bytes,
    /// and returns the end of what it wrote.
    static char* write(char* out, std::int32_t v) noexcept
    {
        if (v < 0 || v > 9999)
            return std::to_chars(out, out + widest, v).ptr;
        const auto u = static_cast<std::uint32_t>(v);
        // u / 100 by a multiply, exact below 43,699, where a compiler may
        // keep a division in code it takes for rare.
        const std::uint32_t high = (u * 5243u) >> 19, low = u - high * 100;
        if (u >= 1000) {
            std::memcpy(out, pairs + 2 * high, 2);
            std::memcpy(out + 2, pairs + 2 * low, 2);
            return out + 4;
        }
        if (u >= 100) {
            out[0] = static_cast<char>('0' + high);
            std::memcpy(out + 1, pairs + 2 * low, 2);
            return out + 3;
        }
        if (u >= 10) {
            std::memcpy(out, pairs + 2 * u, 2);
            return out + 2;
        }
        out[0] = static_cast<char>('0' + u);
        return out + 1;
    }

private:
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
};
