// Arbitrary outline bytes through the composite-glyph walk that every
// reader of composites shares: it must stay inside the outline, never find
// more components than fit in it, and clearing the metrics flags must
// change nothing but those flags.
#include "GlyfComponents.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = glyfcomponents::readComponents(std::span<const std::uint8_t>(data, size));
    // A component record takes at least six bytes after the 10-byte header.
    if (!parts.records.empty() && (size < 10 || parts.records.size() > (size - 10) / 6))
        std::abort();
    std::vector<std::uint8_t> copy(data, data + size);
    glyfcomponents::clearUseMyMetrics(copy);
    for (std::size_t i = 0; i < size; ++i)
        if (copy[i] != data[i] && (copy[i] | 0x02) != data[i])
            std::abort();
    return 0;
}
