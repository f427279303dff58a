/*
 * Gives a raster command a class of its own that answers 1 to isPreScaled and leaves the rest to
 * GRasterGraphic. Because accept is inherited, a visitor has to ask isPreScaled to tell the two
 * apart. The inherited equalTo compares class ids, so a pre-scaled command never equals a plain
 * one with the same rectangles.
 */
#include "GPreScaledRasterGraphic.h"

GOBJECT_DEFINE(GPreScaledRasterGraphic)

GPreScaledRasterGraphic::GPreScaledRasterGraphic() noexcept = default;

GPreScaledRasterGraphic::GPreScaledRasterGraphic(const GBitmap& image, GObject* state, const GRect& source,
                                                 const GRect& destination, const GBitmap& secondBitmap)
    : GRasterGraphic(image, state, source, destination, secondBitmap)
{
}

GPreScaledRasterGraphic::GPreScaledRasterGraphic(const GBitmap& image, const GRect& source,
                                                 const GRect& destination, const GBitmap& secondBitmap,
                                                 GObject* state, const std::uint32_t& key)
    : GRasterGraphic(image, source, destination, secondBitmap, state, key)
{
}

GPreScaledRasterGraphic::GPreScaledRasterGraphic(const GPreScaledRasterGraphic& other) = default;

GPreScaledRasterGraphic& GPreScaledRasterGraphic::operator=(const GPreScaledRasterGraphic& other) = default;

GPreScaledRasterGraphic::~GPreScaledRasterGraphic() = default;

std::int32_t GPreScaledRasterGraphic::isPreScaled() const
{
    return 1;
}
