// The version-block reader: any bytes are read without fault, every query
// stays inside the block, and a loaded block has its translations.
#include "GVersionInfo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Every binary type gets a new GVersionInfo, so no pass sees what another loaded. The queries
// after the translation loop also run when the load failed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::vector<std::uint8_t> block(data, data + size);
    for (std::int32_t binaryType : {-1, 0, 1}) {
        GVersionInfo info;
        const bool loaded = info.loadBlock(block, binaryType);
        if (loaded != info.isLoaded() || (loaded && info.translationCount() < 1))
            std::abort();
        // Stops at four, which bounds the work when a block lists many translations.
        for (int i = 0; i < info.translationCount() && i < 4; ++i) {
            if (!info.selectTranslation(i))
                std::abort();
            GVersionInfo::Strings strings;
            info.allStrings(strings, i);
            RWWString text;
            info.codePageName(text);
        }
        std::size_t offset = 0;
        std::size_t length = 0;
        bool text = false;
        // The offset is tested first, so the subtraction cannot wrap as offset + length could. In
        // a 100-byte block, offset 90 passes with length 10 and aborts with 11.
        if (info.findValue(u"\\StringFileInfo\\040904E4\\CompanyName", offset, length, text) &&
            (offset > block.size() || length > block.size() - offset))
            std::abort();
        std::uint8_t fixed[GVersionInfo::fixedInfoSize];
        info.fixedInfo(fixed);
    }
    return 0;
}
