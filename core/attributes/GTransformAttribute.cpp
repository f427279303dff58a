/*
 * Holds an angle, an origin and a pair of scale factors, stores and compares them, and combines
 * two such transforms into one. Composition works in wide integers and narrows only at the end,
 * with two local helpers that give every input a defined result, including infinite products and
 * sums beyond 16 bits. Saving and restoring use the same field order: angle, origin, scale, each
 * pair x before y.
 */
#include "GTransformAttribute.h"

#include "AttributeStreamIO.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <cmath>

GOBJECT_DEFINE(GTransformAttribute)

GTransformAttribute::GTransformAttribute() = default;

GTransformAttribute::GTransformAttribute(std::int16_t angle, const GPoint& origin, const GScaleFactors& scale)
    : angle_(angle), origin_(origin), scale_(scale)
{
}

GTransformAttribute::GTransformAttribute(const GTransformAttribute& other) = default;

GTransformAttribute& GTransformAttribute::operator=(const GTransformAttribute& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        angle_ = other.angle_;
        origin_ = other.origin_;
        scale_ = other.scale_;
    }
    return *this;
}

GTransformAttribute::~GTransformAttribute() = default;

GPoint& GTransformAttribute::origin(GPoint& out) const noexcept
{
    out = origin_;
    return out;
}

GScaleFactors& GTransformAttribute::scale(GScaleFactors& out) const noexcept
{
    out = scale_;
    return out;
}

std::uint32_t GTransformAttribute::binaryStoreSize() const
{
    // 4 for the version word, 3 x 2 for the angle and origin, 2 x 4 for the scale floats: 18.
    return GAttribute::binaryStoreSize() + 18;
}

template <typename Out> void GTransformAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, angle_);
    gstored::put(out, origin_.x());
    gstored::put(out, origin_.y());
    gstored::put(out, scale_.x());
    gstored::put(out, scale_.y());
}

template <typename In> void GTransformAttribute::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Locals take the input first, and the members are set only after all five reads succeed, so a
    // short input never leaves a new angle beside an old origin.
    std::int16_t angle = 0, x = 0, y = 0;
    float sx = 1.0f, sy = 1.0f;
    if (!attrio::read(in, angle) || !attrio::read(in, x) || !attrio::read(in, y) || !attrio::read(in, sx) ||
        !attrio::read(in, sy))
        return;
    angle_ = angle;
    origin_ = GPoint(x, y);
    scale_ = GScaleFactors(sx, sy);
}

GSTORED_FORM_DEFINE(GTransformAttribute)

int GTransformAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GTransformAttribute*>(other);
    return o && o->angle_ == angle_ && o->scale_ == scale_ && o->origin_ == origin_ ? 1 : 0;
}

std::int16_t GTransformAttribute::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitTransformAttribute(this) : 0;
}

namespace {

// trunc(offset x scale) as a 32-bit integer, without the undefined
// conversion of an out-of-range float.
std::int32_t scaledOffset(std::int16_t offset, float scale)
{
    float product = static_cast<float>(offset) * scale;
    // An infinite or NaN product counts as no offset, whereas a finite one that is too large is
    // clamped below.
    if (!std::isfinite(product))
        return 0;
    double t = std::trunc(static_cast<double>(product));
    // The limits are compared in double, which represents both exactly; a float would round
    // 2147483647 up to 2147483648.
    if (t >= 2147483647.0)
        return INT32_MAX;
    if (t <= -2147483648.0)
        return INT32_MIN;
    // Truncation goes toward zero: -7 x 0.5 = -3.5 gives -3, not -4.
    return static_cast<std::int32_t>(t);
}

std::int16_t wrap16(std::int64_t v)
{
    // Keeps the low 16 bits, so values wrap instead of saturating: 32768 becomes -32768 and 40000
    // becomes -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
}

} // namespace

// The argument order matters: the inner origin is scaled by the outer factors before the outer
// origin is added. With outer origin (10, 20), outer scale (2, 0.5) and inner origin (5, -7), the
// result is (10 + 10, 20 - 3) = (20, 17). The angles are only added and play no part in the
// origin.
GTransformAttribute composeTransforms(const GTransformAttribute& outer, const GTransformAttribute& inner)
{
    GPoint outerOrigin, innerOrigin;
    GScaleFactors outerScale, innerScale;
    outer.origin(outerOrigin);
    inner.origin(innerOrigin);
    outer.scale(outerScale);
    inner.scale(innerScale);

    const std::int16_t angle = wrap16(std::int64_t{outer.angle()} + inner.angle());
    // The sum is formed in 64 bits, so adding an origin to an offset already clamped to the 32-bit
    // limit can't overflow before wrapping.
    const GPoint origin(
        wrap16(std::int64_t{outerOrigin.x()} + scaledOffset(innerOrigin.x(), outerScale.x())),
        wrap16(std::int64_t{outerOrigin.y()} + scaledOffset(innerOrigin.y(), outerScale.y())));
    const GScaleFactors scale(outerScale.x() * innerScale.x(), outerScale.y() * innerScale.y());
    // The result is a fresh attribute: its base part comes from the default constructor, so
    // neither argument's key carries over.
    return GTransformAttribute(angle, origin, scale);
}
