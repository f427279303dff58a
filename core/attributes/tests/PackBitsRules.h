#pragma once
// A PackBits coder that follows the run cutting rules literally, one byte at
// a time: the reference the fast coders are checked against.

#include <cstdint>
#include <vector>

namespace rastertest {

/// Codes `in` with the cutting rules of GPackBitsStage.
inline std::vector<std::uint8_t> packBitsByRules(const std::vector<std::uint8_t>& in)
{
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> literal;
    std::uint8_t repeatByte = 0;
    unsigned repeat = 0;
    auto closeLiteral = [&] {
        if (!literal.empty()) {
            out.push_back(static_cast<std::uint8_t>(literal.size() - 1));
            out.insert(out.end(), literal.begin(), literal.end());
            literal.clear();
        }
    };
    auto closeRepeat = [&] {
        if (repeat) {
            out.push_back(static_cast<std::uint8_t>(257 - repeat));
            out.push_back(repeatByte);
            repeat = 0;
        }
    };
    for (std::uint8_t b : in) {
        if (repeat) {
            // A repeat run grows by equal bytes up to 128 copies.
            if (b == repeatByte && repeat < 128) {
                ++repeat;
                continue;
            }
            closeRepeat();
            literal.push_back(b);
            continue;
        }
        std::size_t n = literal.size();
        if (n == 1 && b == literal[0]) {
            // A one-byte literal followed by the same byte becomes a repeat of 2.
            literal.clear();
            repeatByte = b;
            repeat = 2;
        } else if (n >= 2 && literal[n - 1] == literal[n - 2] && b == literal[n - 1]) {
            // Two equal bytes leave the literal and form a repeat of 3.
            literal.resize(n - 2);
            closeLiteral();
            repeatByte = b;
            repeat = 3;
        } else if (n == 128) {
            // Held open at 128 only because it ended in a pair.
            closeLiteral();
            literal.push_back(b);
        } else {
            literal.push_back(b);
            if (literal.size() == 128 && literal[126] != literal[127])
                closeLiteral();
        }
    }
    closeLiteral();
    closeRepeat();
    return out;
}

} // namespace rastertest
