/*
 * Forgets what was sent for a font: base unload, then marked codes, then glyph count.
 */
#include "GPostScriptDownloadedFont.h"

#include <vector>

GPostScriptDownloadedFont::~GPostScriptDownloadedFont() = default;

void GPostScriptDownloadedFont::unload()
{
    GDownloadedFont::unload();
    // Collected first, so that unmarkCode does not change the set while forEachCode walks it.
    std::vector<std::uint32_t> codes;
    forEachCode(
        [](std::uint32_t code, void* user) -> std::int32_t {
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(code);
            return 1;
        },
        &codes);
    for (const std::uint32_t code : codes)
        unmarkCode(code);
    if (const std::int16_t count = glyphCount(); count != 0)
        addGlyphs(static_cast<std::int16_t>(-count));
}
