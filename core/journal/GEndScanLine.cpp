/*
 * Marks the end of a scan-line run for the visiting peripheral. It adds no data of its own: state,
 * key and assignment go straight to the boundary base.
 */
#include "GEndScanLine.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GEndScanLine)

GEndScanLine::GEndScanLine() noexcept = default;

GEndScanLine::GEndScanLine(GObject* state, const std::uint32_t& key) noexcept : GScanLineBoundary(state, key)
{
}

GEndScanLine::GEndScanLine(const GEndScanLine& other) noexcept = default;

GEndScanLine& GEndScanLine::operator=(const GEndScanLine& other) noexcept
{
    GScanLineBoundary::operator=(other);
    return *this;
}

GEndScanLine::~GEndScanLine() = default;

std::int16_t GEndScanLine::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitEndScanLine(this) : std::int16_t{0};
}
