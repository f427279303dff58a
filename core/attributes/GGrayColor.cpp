#include "GGrayColor.h"

#include "GRGBColor.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GGrayColor)

GGrayColor::GGrayColor(std::uint8_t level, std::uint8_t alpha) noexcept : level_(level), alpha_(alpha) {}

GGrayColor& GGrayColor::operator=(const GGrayColor& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        level_ = other.level_;
        alpha_ = other.alpha_;
    }
    return *this;
}

GGrayColor::~GGrayColor() = default;

std::uint8_t GGrayColor::components(std::uint8_t& level, std::uint8_t& alpha) const noexcept
{
    level = level_;
    alpha = alpha_;
    return alpha_;
}

void GGrayColor::setAlpha(std::uint8_t alpha)
{
    alpha_ = alpha;
}

std::uint8_t GGrayColor::alpha() const
{
    return alpha_;
}

GRGBColor GGrayColor::rgb() const
{
    return GRGBColor(level_, level_, level_, 255);
}

int GGrayColor::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GGrayColor*>(other);
    return o && o->level_ == level_ && o->alpha_ == alpha_ ? 1 : 0;
}

std::uint32_t GGrayColor::binaryStoreSize() const
{
    return GColor::binaryStoreSize() + 6;
}

void GGrayColor::saveGuts(RWvostream& s) const
{
    GColor::saveGuts(s);
    s << version() << level_ << alpha_;
}

void GGrayColor::saveGuts(RWFile& f) const
{
    GColor::saveGuts(f);
    f.Write(version());
    f.Write(level_);
    f.Write(alpha_);
}

template <typename In> void GGrayColor::restoreParts(In& in)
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
    std::uint8_t level = 0;
    std::uint8_t alpha = 0;
    if (gstored::get(in, level) && gstored::get(in, alpha)) {
        level_ = level;
        alpha_ = alpha;
    }
}

void GGrayColor::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GGrayColor::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

// ---- Arithmetic --------------------------------------------------------------

GGrayColor& GGrayColor::combine(std::uint8_t level, std::uint8_t (*op)(std::uint8_t, std::uint8_t))
{
    level_ = op(level_, level);
    setAlpha(255);
    return *this;
}

GGrayColor& GGrayColor::operator+=(const GGrayColor& o)
{
    return combine(o.level_, add);
}

GGrayColor& GGrayColor::operator-=(const GGrayColor& o)
{
    return combine(o.level_, subtract);
}

GGrayColor& GGrayColor::operator*=(const GGrayColor& o)
{
    return combine(o.level_, multiply);
}

GGrayColor& GGrayColor::operator/=(const GGrayColor& o)
{
    return combine(o.level_, divide);
}

GGrayColor& GGrayColor::operator+=(std::uint8_t v)
{
    return combine(v, add);
}

GGrayColor& GGrayColor::operator-=(std::uint8_t v)
{
    return combine(v, subtract);
}

GGrayColor& GGrayColor::operator*=(std::uint8_t v)
{
    return combine(v, multiply);
}

GGrayColor& GGrayColor::operator/=(std::uint8_t v)
{
    return combine(v, divide);
}

GGrayColor GGrayColor::operator+(const GGrayColor& o) const
{
    return GGrayColor(add(level_, o.level_), 255);
}

GGrayColor GGrayColor::operator-(const GGrayColor& o) const
{
    return GGrayColor(subtract(level_, o.level_), 255);
}

GGrayColor GGrayColor::operator*(const GGrayColor& o) const
{
    return GGrayColor(multiply(level_, o.level_), 255);
}

GGrayColor GGrayColor::operator/(const GGrayColor& o) const
{
    return GGrayColor(divide(level_, o.level_), 255);
}

GGrayColor GGrayColor::operator+(std::uint8_t v) const
{
    return GGrayColor(add(level_, v), 255);
}

GGrayColor GGrayColor::operator-(std::uint8_t v) const
{
    return GGrayColor(subtract(level_, v), 255);
}

GGrayColor GGrayColor::operator*(std::uint8_t v) const
{
    return GGrayColor(multiply(level_, v), 255);
}

GGrayColor GGrayColor::operator/(std::uint8_t v) const
{
    return GGrayColor(divide(level_, v), 255);
}
