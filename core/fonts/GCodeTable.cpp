#include "GCodeTable.h"

GCodeTable::GCodeTable(std::uint32_t id) noexcept : id_(id) {}

GCodeTable::~GCodeTable() = default;

GCodeTable::Page* GCodeTable::setPage(std::uint16_t code, Page* page)
{
    std::unique_ptr<Page>& slot = pages_[code >> 8];
    if (slot.get() != page)
        slot.reset(page);
    return page;
}

std::int32_t GCodeTable::lookup(std::uint16_t code, std::uint16_t& out) const noexcept
{
    const Page* page = pages_[code >> 8].get();
    if (!page)
        return 0;
    out = (*page)[code & 0xFF];
    return 1;
}

std::int32_t GCodeTable::isEqual(const GCodeTable* other) const noexcept
{
    return other && (other == this || other->id_ == id_) ? 1 : 0;
}
