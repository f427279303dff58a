// Reads arbitrary bytes as a font file through the stand-in platform: the
// font facts, advances, native outlines and drawn glyphs must stay in
// bounds, and a drawn glyph's metrics must describe its rows.
#include "GGlyphMetrics.h"
#include "SfntFont.h"
#include "StandInRenderer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const renderer::ParsedFont parsed = renderer::SfntFont::copyOf({data, size});
    const renderer::FontBytes& font = parsed->file();
    std::unique_ptr<renderer::SfntGlyphSource> source(
        renderer::SfntGlyphSource::fromMetrics(parsed, 40, 0x20, 0x7E));
    if (source && source->advances().size() != 0x7E - 0x20 + 1)
        std::abort();
    for (const std::uint16_t glyph : {0, 1, 2, 3, 36})
        (void)parsed->outline(glyph);
    for (const float angle : {0.0f, 90.0f, 33.0f}) {
        renderer::DrawnGlyph drawn;
        if (!renderer::drawFaceGlyph(font, 'A', angle, 24, 1.0f, 1.0f, drawn))
            continue;
        const GGlyphMetrics& m = drawn.metrics;
        if (m.width < 0 || m.height < 0 ||
            drawn.bits.size() != std::size_t{GGlyphMetrics::rowBytes(m.width)} * std::size_t(m.height))
            std::abort();
    }
    return 0;
}
