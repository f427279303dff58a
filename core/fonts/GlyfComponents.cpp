/*
 * Steps through the component records of a composite glyph for two users: one collects the
 * records, the other edits their flags in place. Both go through walk, which finds each record's
 * start and size and decides when to stop, so on damaged bytes they cover the same records. No
 * state is kept between calls.
 */
#include "GlyfComponents.h"

#include "RWByteOrder.h"
#include "SfntTables.h"

#include <cstring>

namespace glyfcomponents {

namespace {

// The bytes of the record with `flags`: a record carries one
// transformation at most, and the larger flag wins.
constexpr std::size_t recordSize(std::uint16_t flags) noexcept
{
    constexpr std::uint16_t argsAreWords = 0x0001, haveScale = 0x0008, haveXYScale = 0x0040,
                            haveTwoByTwo = 0x0080;
    const std::size_t arguments = (flags & argsAreWords) ? 4 : 2;
    // The widest transformation is tested first. Flags 0x0021 give 4 + 4 + 0 = 8 bytes; flags
    // 0x00C1 set two transformation bits and give 4 + 4 + 8 = 16.
    const std::size_t transform = (flags & haveTwoByTwo)  ? 8
                                  : (flags & haveXYScale) ? 4
                                  : (flags & haveScale)   ? 2
                                                          : 0;
    return 4 + arguments + transform;
}

// Calls `visit` for each whole record; false when the walk was cut.
template <typename Visit> bool walk(std::span<const std::uint8_t> glyph, Visit&& visit)
{
    constexpr std::uint16_t moreComponents = 0x0020;
    if (!isComposite(glyph))
        return true;
    // Records start after the 10-byte glyph header. isComposite needs only two of those bytes, so
    // a glyph of 2 to 9 bytes can get here; the first parse then fails and the walk counts as cut.
    std::size_t at = 10;
    for (std::uint32_t n = 0;; ++n) {
        // Tested before the next read, so a glyph whose 4096th record is its last still ends
        // whole.
        if (n >= maxComponents)
            return false;
        const auto head = sfnttables::parse<sfnttables::ComponentGlyph>(glyph, at);
        if (!head.ok())
            return false;
        const std::uint16_t flags = head.fields.flags.get();
        const std::size_t size = recordSize(flags);
        // The parse above proved only the four fixed bytes; arguments and transformation must fit
        // too before the record is visited.
        if (!rwbytes::fits(at, size, glyph.size()))
            return false;
        visit(Record{at, size, flags, head.fields.glyphIndex.get()});
        at += size;
        if (!(flags & moreComponents))
            return true;
    }
}

} // namespace

bool isComposite(std::span<const std::uint8_t> glyph) noexcept
{
    // parsePrefix accepts a short header and leaves absent fields zero, so holds is what tells a
    // missing contour count from a real one. An empty glyph fails it and counts as simple.
    const auto header = sfnttables::parsePrefix<sfnttables::GlyphHeader>(glyph);
    return header.holds(header.fields.numberOfContours) && header.fields.numberOfContours.get() < 0;
}

std::vector<std::uint16_t> Components::glyphs() const
{
    std::vector<std::uint16_t> out;
    out.reserve(records.size());
    for (const Record& r : records)
        out.push_back(r.glyph);
    return out;
}

Components readComponents(std::span<const std::uint8_t> glyph)
{
    Components out;
    out.whole = walk(glyph, [&](const Record& r) { out.records.push_back(r); });
    return out;
}

void clearUseMyMetrics(std::span<std::uint8_t> glyph) noexcept
{
    constexpr std::uint16_t useMyMetrics = 0x0200;
    (void)walk(glyph, [&](const Record& r) {
        if (r.flags & useMyMetrics) {
            // The flags are the record's first two bytes, so they go back at its offset: 0x0220
            // becomes 0x0020. The bits that set the record's size and continue the walk stay as
            // they were.
            Be16 flags;
            flags.set(static_cast<std::uint16_t>(r.flags & ~useMyMetrics));
            std::memcpy(glyph.data() + r.offset, &flags, sizeof flags);
        }
    });
}

} // namespace glyfcomponents
