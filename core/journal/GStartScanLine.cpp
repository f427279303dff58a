/*
 * Leaves construction, copying and assignment to GScanLineBoundary and adds the dispatch that
 * tells a peripheral a scan-line area begins.
 */
#include "GStartScanLine.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GStartScanLine)

GStartScanLine::GStartScanLine() noexcept = default;

GStartScanLine::GStartScanLine(GObject* state, const std::uint32_t& key) noexcept
    : GScanLineBoundary(state, key)
{
}

GStartScanLine::GStartScanLine(const GStartScanLine& other) noexcept = default;

GStartScanLine& GStartScanLine::operator=(const GStartScanLine& other) noexcept
{
    GScanLineBoundary::operator=(other);
    return *this;
}

GStartScanLine::~GStartScanLine() = default;

std::int16_t GStartScanLine::accept(GPeripheral* peripheral)
{
    // Without a peripheral nothing is visited and the result is 0.
    return peripheral ? peripheral->visitStartScanLine(this) : std::int16_t{0};
}
