#include "GXYZColor.h"

#include "GRGBColor.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GXYZColor)

GXYZColor::GXYZColor(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t alpha) noexcept
    : x_(x), y_(y), z_(z), alpha_(alpha)
{
}

GXYZColor& GXYZColor::operator=(const GXYZColor& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        x_ = other.x_;
        y_ = other.y_;
        z_ = other.z_;
        alpha_ = other.alpha_;
    }
    return *this;
}

GXYZColor::~GXYZColor() = default;

GXYZColor& GXYZColor::assignColor(const GColor& colour)
{
    GRGBColor c = colour.rgb();
    x_ = c.red();
    y_ = c.green();
    z_ = c.blue();
    alpha_ = colour.alpha();
    return *this;
}

std::uint8_t GXYZColor::components(std::uint8_t& x, std::uint8_t& y, std::uint8_t& z,
                                   std::uint8_t& alpha) const noexcept
{
    x = x_;
    y = y_;
    z = z_;
    alpha = alpha_;
    return alpha_;
}

void GXYZColor::setAlpha(std::uint8_t alpha)
{
    alpha_ = alpha;
}

std::uint8_t GXYZColor::alpha() const
{
    return alpha_;
}

GRGBColor GXYZColor::rgb() const
{
    return GRGBColor(x_, y_, z_, 255);
}

int GXYZColor::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GXYZColor*>(other);
    return o && o->x_ == x_ && o->y_ == y_ && o->z_ == z_ && o->alpha_ == alpha_ ? 1 : 0;
}

std::uint32_t GXYZColor::binaryStoreSize() const
{
    return GColor::binaryStoreSize() + 8;
}

void GXYZColor::saveGuts(RWvostream& s) const
{
    GColor::saveGuts(s);
    s << version() << x_ << y_ << z_ << alpha_;
}

void GXYZColor::saveGuts(RWFile& f) const
{
    GColor::saveGuts(f);
    f.Write(version());
    f.Write(x_);
    f.Write(y_);
    f.Write(z_);
    f.Write(alpha_);
}

template <typename In> void GXYZColor::restoreParts(In& in)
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
        x_ = bytes[0];
        y_ = bytes[1];
        z_ = bytes[2];
        alpha_ = bytes[3];
    }
}

void GXYZColor::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GXYZColor::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

// ---- Arithmetic --------------------------------------------------------------

GXYZColor& GXYZColor::combine(std::uint8_t x, std::uint8_t y, std::uint8_t z, Op op)
{
    x_ = op(x_, x);
    y_ = op(y_, y);
    z_ = op(z_, z);
    setAlpha(255);
    return *this;
}

GXYZColor GXYZColor::made(std::uint8_t x, std::uint8_t y, std::uint8_t z, Op op) const
{
    return GXYZColor(op(x_, x), op(y_, y), op(z_, z), 255);
}

GXYZColor& GXYZColor::operator+=(const GXYZColor& o)
{
    return combine(o.x_, o.y_, o.z_, add);
}

GXYZColor& GXYZColor::operator-=(const GXYZColor& o)
{
    return combine(o.x_, o.y_, o.z_, subtract);
}

GXYZColor& GXYZColor::operator*=(const GXYZColor& o)
{
    return combine(o.x_, o.y_, o.z_, multiply);
}

GXYZColor& GXYZColor::operator/=(const GXYZColor& o)
{
    return combine(o.x_, o.y_, o.z_, divide);
}

GXYZColor& GXYZColor::operator+=(std::uint8_t v)
{
    return combine(v, v, v, add);
}

GXYZColor& GXYZColor::operator-=(std::uint8_t v)
{
    return combine(v, v, v, subtract);
}

GXYZColor& GXYZColor::operator*=(std::uint8_t v)
{
    return combine(v, v, v, multiply);
}

GXYZColor& GXYZColor::operator/=(std::uint8_t v)
{
    return combine(v, v, v, divide);
}

GXYZColor GXYZColor::operator+(const GXYZColor& o) const
{
    return made(o.x_, o.y_, o.z_, add);
}

GXYZColor GXYZColor::operator-(const GXYZColor& o) const
{
    return made(o.x_, o.y_, o.z_, subtract);
}

GXYZColor GXYZColor::operator*(const GXYZColor& o) const
{
    return made(o.x_, o.y_, o.z_, multiply);
}

GXYZColor GXYZColor::operator/(const GXYZColor& o) const
{
    return made(o.x_, o.y_, o.z_, divide);
}

GXYZColor GXYZColor::operator+(std::uint8_t v) const
{
    return made(v, v, v, add);
}

GXYZColor GXYZColor::operator-(std::uint8_t v) const
{
    return made(v, v, v, subtract);
}

GXYZColor GXYZColor::operator*(std::uint8_t v) const
{
    return made(v, v, v, multiply);
}

GXYZColor GXYZColor::operator/(std::uint8_t v) const
{
    return made(v, v, v, divide);
}
