// Arbitrary outline bytes through the composite-glyph walk that chooses
// the components a downloaded TrueType character brings along: it must
// stay inside the outline and never find more components than fit in it.
#include "XlFontData.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint16_t> parts;
    (void)xlCompositeComponents(data, size, parts);
    // A component record takes at least six bytes after the 10-byte header.
    if (!parts.empty() && (size < 10 || parts.size() > (size - 10) / 6))
        std::abort();
    return 0;
}
