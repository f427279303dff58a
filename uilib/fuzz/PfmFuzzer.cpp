// PFM bytes read as the font installer reads them, on a printer that
// reserves "!" and on one that reserves ESC: no read leaves the data, and
// an accepted font has a whole entry record.
#include "GFontMetricsFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const gfontmetrics::ReservedTest tests[] = {
        [](const std::string& s) { return s.find('!') != std::string::npos; },
        [](const std::string& s) { return s.find('\x1b') != std::string::npos; },
    };
    for (const auto& reserved : tests) {
        const gfontmetrics::PfmFont font = gfontmetrics::parsePfm(data, size, reserved);
        if (!font.parsed)
            continue;
        if (!font.nameRead || font.selectionString.empty() || font.selectionKind > 1 ||
            font.record.size() != 32 + font.faceName.size() + font.selectionString.size() ||
            (font.record[24] | font.record[25] << 8) != 2)
            std::abort();
    }
    return 0;
}
