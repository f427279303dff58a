#include "GRGBColor.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GRGBColor)

GRGBColor::GRGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) noexcept
    : red_(red), green_(green), blue_(blue), alpha_(alpha)
{
}

GRGBColor::GRGBColor(const GRGBTriple& rgb, std::uint8_t alpha) noexcept
    : red_(rgb.red()), green_(rgb.green()), blue_(rgb.blue()), alpha_(alpha)
{
}

GRGBColor& GRGBColor::operator=(const GRGBColor& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        red_ = other.red_;
        green_ = other.green_;
        blue_ = other.blue_;
        alpha_ = other.alpha_;
    }
    return *this;
}

GRGBColor::~GRGBColor() = default;

void GRGBColor::set(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    red_ = red;
    green_ = green;
    blue_ = blue;
    setAlpha(alpha);
}

std::uint8_t GRGBColor::components(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue,
                                   std::uint8_t& alpha) const noexcept
{
    red = red_;
    green = green_;
    blue = blue_;
    alpha = alpha_;
    return alpha_;
}

GRGBTriple GRGBColor::negated() const noexcept
{
    return GRGBTriple(subtract(0, red_), subtract(0, green_), subtract(0, blue_));
}

void GRGBColor::setAlpha(std::uint8_t alpha)
{
    alpha_ = alpha;
}

std::uint8_t GRGBColor::alpha() const
{
    return alpha_;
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
    const auto* o = dynamic_cast<const GRGBColor*>(other);
    return o && o->red_ == red_ && o->green_ == green_ && o->blue_ == blue_ && o->alpha_ == alpha_ ? 1 : 0;
}

std::uint32_t GRGBColor::binaryStoreSize() const
{
    return GColor::binaryStoreSize() + 8;
}

void GRGBColor::saveGuts(RWvostream& s) const
{
    GColor::saveGuts(s);
    s << version() << red_ << green_ << blue_ << alpha_;
}

void GRGBColor::saveGuts(RWFile& f) const
{
    GColor::saveGuts(f);
    f.Write(version());
    f.Write(red_);
    f.Write(green_);
    f.Write(blue_);
    f.Write(alpha_);
}

template <typename In> void GRGBColor::restoreParts(In& in)
{
    GColor::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ver = 0;
    if (!gstored::get(in, ver))
        return;
    if (ver != version()) {
        refuseRestore();
        return;
    }
    std::uint8_t bytes[4] = {};
    if (gstored::get(in, bytes[0]) && gstored::get(in, bytes[1]) && gstored::get(in, bytes[2]) &&
        gstored::get(in, bytes[3])) {
        red_ = bytes[0];
        green_ = bytes[1];
        blue_ = bytes[2];
        alpha_ = bytes[3];
    }
}

void GRGBColor::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GRGBColor::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

// ---- Arithmetic --------------------------------------------------------------

template <typename Op> GRGBColor& GRGBColor::combine(std::uint8_t r, std::uint8_t g, std::uint8_t b, Op op)
{
    red_ = op(red_, r);
    green_ = op(green_, g);
    blue_ = op(blue_, b);
    setAlpha(255);
    return *this;
}

template <typename Op> GRGBColor GRGBColor::made(std::uint8_t r, std::uint8_t g, std::uint8_t b, Op op) const
{
    return GRGBColor(op(red_, r), op(green_, g), op(blue_, b), 255);
}

GRGBColor& GRGBColor::operator+=(const GRGBColor& o)
{
    return combine(o.red_, o.green_, o.blue_, add);
}

GRGBColor& GRGBColor::operator-=(const GRGBColor& o)
{
    return combine(o.red_, o.green_, o.blue_, subtract);
}

GRGBColor& GRGBColor::operator*=(const GRGBColor& o)
{
    return combine(o.red_, o.green_, o.blue_, multiply);
}

GRGBColor& GRGBColor::operator/=(const GRGBColor& o)
{
    return combine(o.red_, o.green_, o.blue_, divide);
}

GRGBColor& GRGBColor::operator+=(std::uint8_t v)
{
    return combine(v, v, v, add);
}

GRGBColor& GRGBColor::operator-=(std::uint8_t v)
{
    return combine(v, v, v, subtract);
}

GRGBColor& GRGBColor::operator*=(std::uint8_t v)
{
    return combine(v, v, v, multiply);
}

GRGBColor& GRGBColor::operator/=(std::uint8_t v)
{
    return combine(v, v, v, divide);
}

GRGBColor GRGBColor::operator+(const GRGBColor& o) const
{
    return made(o.red_, o.green_, o.blue_, add);
}

GRGBColor GRGBColor::operator-(const GRGBColor& o) const
{
    return made(o.red_, o.green_, o.blue_, subtract);
}

GRGBColor GRGBColor::operator*(const GRGBColor& o) const
{
    return made(o.red_, o.green_, o.blue_, multiply);
}

GRGBColor GRGBColor::operator/(const GRGBColor& o) const
{
    return made(o.red_, o.green_, o.blue_, divide);
}

GRGBColor GRGBColor::operator+(std::uint8_t v) const
{
    return made(v, v, v, add);
}

GRGBColor GRGBColor::operator-(std::uint8_t v) const
{
    return made(v, v, v, subtract);
}

GRGBColor GRGBColor::operator*(std::uint8_t v) const
{
    return made(v, v, v, multiply);
}

GRGBColor GRGBColor::operator/(std::uint8_t v) const
{
    return made(v, v, v, divide);
}

GRGBColor operator+(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255).made(c.red_, c.green_, c.blue_, GRGBColor::add);
}

GRGBColor operator-(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255).made(c.red_, c.green_, c.blue_, GRGBColor::subtract);
}

GRGBColor operator*(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255).made(c.red_, c.green_, c.blue_, GRGBColor::multiply);
}

GRGBColor operator/(std::uint8_t v, const GRGBColor& c)
{
    return GRGBColor(v, v, v, 255).made(c.red_, c.green_, c.blue_, GRGBColor::divide);
}
