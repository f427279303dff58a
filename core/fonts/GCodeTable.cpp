/*
 * Maps 16-bit codes through pages chosen by the high byte, and sorts encodings into wide,
 * multi-byte and byte codes. The table owns its pages, and a lookup fails for a code whose page is
 * not set.
 */
#include "GCodeTable.h"

GCodeTable::GCodeTable(std::uint32_t id) noexcept : id_(id) {}

GCodeTable::~GCodeTable() = default;

GCodeTable::Page* GCodeTable::setPage(std::uint16_t code, Page* page)
{
    std::unique_ptr<Page>& slot = pages_[code >> 8];
    // Passing the held page again must not delete it; any other pointer, null included, replaces
    // and frees the old page.
    if (slot.get() != page)
        slot.reset(page);
    return page;
}

std::int32_t GCodeTable::lookup(std::uint16_t code, std::uint16_t& out) const noexcept
{
    const Page* page = pages_[code >> 8].get();
    if (!page)
        return 0;
    // Code 0x8140 reads entry 0x40 of page 0x81.
    out = (*page)[code & 0xFF];
    return 1;
}

std::int32_t GCodeTable::isEqual(const GCodeTable* other) const noexcept
{
    // Tables with the same id count as equal; their pages are not compared.
    return other && (other == this || other->id_ == id_) ? 1 : 0;
}

std::int32_t GCodeTable::codeKind(std::int32_t encoding) noexcept
{
    if (encoding == 1 || encoding == 16)
        return wideCodes;
    if (encoding >= 17 && encoding <= 23)
        return multiByteCodes;
    return byteCodes;
}

std::int32_t GCodeTable::isLeadByte(std::int32_t encoding, std::uint8_t byte) noexcept
{
    struct Range {
        std::uint8_t first;
        std::uint8_t last;
    };
    // Lead-byte ranges of the encodings 17 to 23; an empty second range is {1, 0}.
    static constexpr Range ranges[7][2] = {
        {{0x81, 0x9F}, {0xE0, 0xFC}}, // 17
        {{0xA1, 0xFE}, {1, 0}},       // 18
        {{0x81, 0xFE}, {1, 0}},       // 19
        {{0xA1, 0xFE}, {1, 0}},       // 20
        {{0x81, 0xFE}, {1, 0}},       // 21
        {{0x84, 0xF9}, {1, 0}},       // 22
        {{0x81, 0xFE}, {1, 0}},       // 23
    };
    // Keeps the table index below within 0 to 6.
    if (encoding < 17 || encoding > 23)
        return 0;
    // The empty range {1, 0} matches nothing, as no byte is both at least 1 and at most 0.
    for (const Range& r : ranges[encoding - 17])
        if (byte >= r.first && byte <= r.last)
            return 1;
    return 0;
}
