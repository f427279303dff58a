/*
 * Copies a glyph's native outline out of the parsed font into a new buffer for the caller, and
 * makes the pool create readers of this kind for its font files.
 */
#include "SfntOutlineReader.h"

#include "GDataBuffer.h"

#include <cstring>

namespace renderer {

std::int32_t SfntOutlineReader::renderGlyph(std::uint32_t, std::int32_t, std::uint16_t glyphOrCode,
                                            std::uint16_t, GDataBuffer*& image, std::int32_t, std::int32_t,
                                            const GFontInfo&)
{
    // Cleared first, so an absent font or an empty outline returns 0 with no stale pointer left in
    // `image`.
    image = nullptr;
    if (!font_)
        return 0;
    const auto outline = font_->outline(glyphOrCode);
    if (outline.empty())
        return 0;
    auto* bytes = new std::uint8_t[outline.size()];
    std::memcpy(bytes, outline.data(), outline.size());
    image = new GDataBuffer(bytes, static_cast<std::uint32_t>(outline.size()), GDataBuffer::Ownership::owned);
    return static_cast<std::int32_t>(outline.size());
}

SfntMemoryReader* OutlineFontFilePool::makeReader(std::uint32_t id, const ParsedFont& font)
{
    return new SfntOutlineReader(id, font);
}

} // namespace renderer
