/*
 * Gives stages their default behaviour: questions about size, bounds, depth and palette travel
 * back along the source pointers until a stage answers itself, and end in zero, empty or null
 * without a source.
 */
#include "GRasterStage.h"

GRasterStage::~GRasterStage() = default;

void GRasterStage::skipRows(std::uint16_t) {}

int GRasterStage::begin()
{
    ready_ = 1;
    return 1;
}

std::uint32_t GRasterStage::maxRowBytes() const
{
    return source_ ? source_->maxRowBytes() : 0;
}

GRect GRasterStage::bounds() const
{
    return source_ ? source_->bounds() : GRect();
}

std::uint8_t GRasterStage::bitsPerPixel() const
{
    return source_ ? source_->bitsPerPixel() : 0;
}

GPaletteTable* GRasterStage::palette() const
{
    return source_ ? source_->palette() : nullptr;
}

GRasterStage* GRasterStage::setSource(GRasterStage* source) noexcept
{
    source_ = source;
    return source_;
}
