// PCM cartridge bytes: the header, title and record chain stay inside the
// data, every record is at least a PFM header long, and each is read as a
// PFM without leaving its bytes.
#include "GFontMetricsFile.h"
#include "RWByteOrder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gfontmetrics::PcmLayout layout;
    if (!gfontmetrics::parsePcm(data, size, layout))
        return 0;
    if (layout.title.size() >= gfontmetrics::pcmTitleArea)
        std::abort();
    const auto reserved = [](const std::string& s) { return s.find('!') != std::string::npos; };
    std::uint64_t previous = 0;
    for (const auto& [offset, length] : layout.records) {
        if (length < gfontmetrics::pfmHeaderSize || !rwbytes::fits(offset, length, size) || offset < previous)
            std::abort();
        previous = std::uint64_t{offset} + length;
        gfontmetrics::parsePfm(data + offset, length, reserved);
    }
    return 0;
}
