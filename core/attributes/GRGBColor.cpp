#include "GRGBColor.h"

GOBJECT_DEFINE(GRGBColor)

GRGBColor::GRGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) noexcept
    : GChannelColor({red, green, blue}, alpha)
{
}

GRGBColor::GRGBColor(const GRGBTriple& rgb, std::uint8_t alpha) noexcept
    : GChannelColor({rgb.red(), rgb.green(), rgb.blue()}, alpha)
{
}

GRGBColor::~GRGBColor() = default;

void GRGBColor::set(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    channels_ = {red, green, blue};
    setAlpha(alpha);
}

std::uint8_t GRGBColor::components(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue,
                                   std::uint8_t& alpha) const noexcept
{
    red = channels_[0];
    green = channels_[1];
    blue = channels_[2];
    alpha = alpha_;
    return alpha_;
}

GRGBTriple GRGBColor::negated() const noexcept
{
    return GRGBTriple(subtract(0, red()), subtract(0, green()), subtract(0, blue()));
}

GRGBColor GRGBColor::rgb() const
{
    return *this;
}

int GRGBColor::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    // Compared for every brush of every shape: the class id names the
    // class, so the checked cast is left to classes outside the table.
    if (isA() == GClassId::GRGBColor) {
        const auto* o = static_cast<const GRGBColor*>(other);
        return o->channels_ == channels_ && o->alpha_ == alpha_ ? 1 : 0;
    }
    return sameBytes(other);
}

// A byte on the left stands for a colour of that byte in every channel.

GRGBColor operator+(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255) + c;
}

GRGBColor operator-(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255) - c;
}

GRGBColor operator*(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255) * c;
}

GRGBColor operator/(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255) / c;
}
