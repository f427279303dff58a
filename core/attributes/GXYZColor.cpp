/*
 * Moves colour bytes between the x, y, z form and other colours by way of GRGBColor, position by
 * position and without any colour arithmetic.
 */
#include "GXYZColor.h"

#include "GRGBColor.h"

GOBJECT_DEFINE(GXYZColor)

GXYZColor::GXYZColor(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t alpha) noexcept
    : GChannelColor({x, y, z}, alpha)
{
}

GXYZColor::~GXYZColor() = default;

GXYZColor& GXYZColor::assignColor(const GColor& colour)
{
    GRGBColor c = colour.rgb();
    channels_ = {c.red(), c.green(), c.blue()};
    // Alpha is asked of the colour itself, because the rgb() form of a GXYZColor reports 255
    // whatever its alpha is.
    alpha_ = colour.alpha();
    return *this;
}

std::uint8_t GXYZColor::components(std::uint8_t& x, std::uint8_t& y, std::uint8_t& z,
                                   std::uint8_t& alpha) const noexcept
{
    x = channels_[0];
    y = channels_[1];
    z = channels_[2];
    alpha = alpha_;
    return alpha_;
}

GRGBColor GXYZColor::rgb() const
{
    return GRGBColor(x(), y(), z(), 255);
}

int GXYZColor::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Class id and the GObject part must agree before the bytes are compared.
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    return sameBytes(other);
}
