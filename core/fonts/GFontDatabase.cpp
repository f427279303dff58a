#include "GFontDatabase.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> uniqueIdCounter{1};
}

GFontDatabase::GFontDatabase(GRenderSession* session) noexcept : session_(session) {}

GFontDatabase::~GFontDatabase()
{
    clear();
}

void GFontDatabase::clear()
{
    loadedFileName_ = RWWString();
    ++clears_;
}

std::uint32_t GFontDatabase::nextUniqueId() noexcept
{
    std::uint32_t id = uniqueIdCounter.fetch_add(1, std::memory_order_relaxed);
    while (id == 0)
        id = uniqueIdCounter.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void GFontDatabase::setUniqueIdCounter(std::uint32_t next) noexcept
{
    uniqueIdCounter.store(next, std::memory_order_relaxed);
}
