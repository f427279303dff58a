/*
 * Grey colour over a single channel plus alpha; conversion to RGB repeats the level three times
 * and drops the alpha.
 */
#include "GGrayColor.h"

#include "GRGBColor.h"

GOBJECT_DEFINE(GGrayColor)

GGrayColor::GGrayColor(std::uint8_t level, std::uint8_t alpha) noexcept : GChannelColor({level}, alpha) {}

GGrayColor::~GGrayColor() = default;

std::uint8_t GGrayColor::components(std::uint8_t& level, std::uint8_t& alpha) const noexcept
{
    level = channels_[0];
    alpha = alpha_;
    return alpha_;
}

GRGBColor GGrayColor::rgb() const
{
    return GRGBColor(level(), level(), level(), 255);
}

int GGrayColor::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The null and class tests come first because sameBytes is only meaningful between two objects
    // of the same class.
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    return sameBytes(other);
}
