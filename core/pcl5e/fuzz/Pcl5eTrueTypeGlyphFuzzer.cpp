// TrueType characters as a font file may hold them: the input becomes the
// outlines of glyphs 1 and 2 (byte 0 splits it), so composites may name
// each other, themselves or glyphs past the font. Downloading both walks
// the composite records and their nesting, staying inside the outlines.
#include "GPcl5e.h"
#include "GPcl5eDownloadedFont.h"
#include "GTTFont.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* pool = [] {
        auto* p = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(p);
        return p;
    }();
    // One handle, its file replaced each run, so the pool does not grow.
    constexpr std::uint32_t handle = 1;
    if (size < 1)
        return 0;
    const std::size_t split = 1 + data[0] * (size - 1) / 256;
    const sfnt::Bytes first(data + 1, data + split), second(data + split, data + size);
    pool->registerFont(
        handle, std::make_shared<const std::vector<std::uint8_t>>(
                      sfnt::build(sfnt::fontTables({sfnt::Bytes{}, first, second}, {{'A', 1}, {'B', 2}}))));
    GFontInfo info;
    GTTFont font(handle, info, GFontRequest{}, nullptr);
    GPcl5e lang;
    GPcl5eDownloadedFont record(&lang);
    (void)lang.downloadTrueTypeGlyph(font, record, 1, 0x8001);
    (void)lang.downloadTrueTypeGlyph(font, record, 2, 0x8002);
    return 0;
}
