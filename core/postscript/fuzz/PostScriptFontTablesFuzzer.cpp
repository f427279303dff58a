// Runs the TrueType readers of the Type 42 download (character map, loca,
// glyf division) and the outline-to-charstring converter of the Type 1
// download over arbitrary bytes.
#include "GTTCharacterMap.h"
#include "PSFontCodec.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    GTTCmapChoice table;
    if (selectDownloadCmapSubtable(bytes, table))
        for (std::uint32_t v = 0; v < 0x10000; v += 97)
            (void)cmapSubtableGlyph(bytes, table, static_cast<std::uint16_t>(v));
    std::vector<std::uint32_t> loca;
    const auto glyphs = static_cast<std::uint16_t>(size / 4);
    if (psfont::readLoca(bytes, size % 2 ? 1 : 0, glyphs, 0x200000, loca)) {
        std::vector<psfont::GlyfPiece> pieces;
        (void)psfont::glyfPieces(loca, psfont::maxSfntsString, 256, pieces);
    }
    std::vector<std::uint8_t> charstring;
    (void)psfont::charstringFromOutline(bytes, charstring);
    return 0;
}
