/*
 * Expands PackBits data in one pass, reading a control byte and then the literal bytes or the
 * single repeated byte it calls for. Input that ends inside a run gives null, while empty input
 * gives an empty vector.
 */
#include "PackBitsReader.h"

#include <cstddef>

namespace drvtest {

std::optional<std::vector<std::uint8_t>> unpackBits(std::span<const std::uint8_t> in)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < in.size()) {
        // Read as signed: 0x02 copies three bytes, and 0xFE is -2, which repeats the next byte 1 +
        // 2 = 3 times.
        const auto n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            const std::size_t count = static_cast<std::size_t>(n) + 1;
            if (in.size() - i < count)
                return std::nullopt;
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                       in.begin() + static_cast<std::ptrdiff_t>(i + count));
            i += count;
        } else if (n != -128) {
            if (i >= in.size())
                return std::nullopt;
            out.insert(out.end(), static_cast<std::size_t>(1 - n), in[i++]);
        }
    }
    return out;
}

} // namespace drvtest
