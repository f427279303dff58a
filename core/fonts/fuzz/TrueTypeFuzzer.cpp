// Reads fuzz input as a TrueType font file: required tables, every table
// whole and in part, every glyph outline with composites prepared, the
// metrics, the glyphs of codes in several encodings with vertical forms,
// and the downloads' cmap lookup and subset file over the tables read.

#include "GDataBuffer.h"
#include "GFontInfo.h"
#include "GTTCharacterMap.h"
#include "SfntMemoryReader.h"
#include "SfntSubset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One reader over a copy of the input serves the whole run, so later steps see whatever state
// earlier ones left in it. The tables collected first feed the subset build and the cmap lookup
// further down, and the input's length picks the options, so an input always replays the same way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    renderer::SfntMemoryReader reader(1, bytes);
    // An even length allows caching and an odd one forbids it: 12 bytes run with it, 13 without.
    reader.setCachingAllowed(size % 2 == 0);
    const GFontInfo info{};
    std::uint32_t sum = static_cast<std::uint32_t>(reader.hasRequiredTables(0));
    std::vector<std::vector<std::uint8_t>> tables;
    std::vector<sfntsubset::Table> subset{{sfntsubset::tagOf("gdir"), {}, sfntsubset::Listing::tagOnly}};
    // The bound is inclusive, so an index equal to tableCount is asked for as well.
    for (std::uint32_t t = 0; t <= GTrueTypeReader::tableCount; ++t) {
        GDataBuffer* raw = nullptr;
        sum += reader.readTable(0, t, 1, raw);
        // The bytes are copied out before the buffer is deleted; a null buffer or null data adds
        // no table.
        if (raw && raw->data())
            tables.emplace_back(raw->data(), raw->data() + raw->length());
        delete raw;
        std::uint8_t part[8];
        sum += reader.readTablePart(0, t, 2, 1, part, sizeof part);
    }
    // Zero until a call fills them in, so the loop bound below is defined even if no count is
    // written.
    std::uint16_t glyphs = 0, advance = 0;
    std::int16_t value = 0, box[4];
    reader.glyphCount(0, glyphs);
    reader.typoDescender(0, value);
    reader.boundingBox(0, box[0], box[1], box[2], box[3]);
    // Two ids beyond the capped count are tried: a count of 10 gives 0 to 11, and 65535 gives 0 to
    // 513.
    for (std::uint32_t g = 0; g < std::min<std::uint32_t>(glyphs, 512u) + 2; ++g) {
        const auto glyph = static_cast<std::uint16_t>(g);
        GDataBuffer* raw = nullptr;
        sum += reader.glyphData(0, g % 3 != 0, glyph, raw);
        delete raw;
        sum += reader.glyphOffset(0, glyph);
        sum += static_cast<std::uint32_t>(reader.prepareGlyph(0, glyph, glyph, g % 2, 16, info, 0));
        sum += static_cast<std::uint32_t>(reader.horizontalMetrics(0, glyph, advance, value));
        sum += static_cast<std::uint32_t>(reader.verticalMetrics(0, glyph, advance, value));
    }
    for (std::int32_t encoding : {0, 1, 3, 16, 17, 18, 23})
        for (std::uint32_t code = 0; code < 0x10000; code += 251)
            sum += reader.glyphIndex(0, code & 1, static_cast<std::uint16_t>(code), encoding);
    for (const auto& table : tables)
        subset.push_back({static_cast<std::uint32_t>(tables.size()), table, sfntsubset::Listing::withData});
    sum += static_cast<std::uint32_t>(sfntsubset::build(subset, {.checksums = size % 3 == 0}).bytes.size());
    GTTCmapChoice choice;
    // The front table is the first one that had data, which need not be a cmap; choice is used
    // only after a successful selection.
    if (!tables.empty() && selectDownloadCmapSubtable(tables.front(), choice))
        for (std::uint32_t code = 0; code < 0x10000; code += 97)
            sum += cmapSubtableGlyph(tables.front(), choice, static_cast<std::uint16_t>(code));
    reader.preloadTables(0, 17);
    // Returning a value that depends on sum keeps the results of the calls in use.
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
