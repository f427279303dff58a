#pragma once
// The page transform of the graphic state: a rotation angle in degrees, an
// origin and a scale per axis. The page filters build and combine
// transforms when they place pages on sheets; peripherals find it by its
// class id in their graphic state.
//
// Stored form: the GAttribute part, u32 version (1), i16 angle, i16 origin
// x, i16 origin y, f32 x scale, f32 y scale.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GPoint.h"
#include "GScaleFactors.h"

#include <cstdint>

class GTransformAttribute : public GAttribute {
    GOBJECT_DECLARE(GTransformAttribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, angle 0, origin (0, 0), scale (1.0, 1.0), changed flag 1.
    GTransformAttribute();
    /// Key 0 and the given fields.
    GTransformAttribute(std::int16_t angle, const GPoint& origin, const GScaleFactors& scale);
    GTransformAttribute(const GTransformAttribute& other);
    /// Key, serial, changed flag and fields of `other`.
    GTransformAttribute& operator=(const GTransformAttribute& other);
    ~GTransformAttribute() override;

    /// The rotation in degrees, not reduced modulo 360.
    std::int16_t angle() const noexcept { return angle_; }
    void setAngle(const std::int16_t& angle) noexcept { angle_ = angle; }
    /// Writes the origin into `out` and returns it.
    GPoint& origin(GPoint& out) const noexcept;
    void setOrigin(const GPoint& origin) noexcept { origin_ = origin; }
    /// Writes the scale into `out` and returns it.
    GScaleFactors& scale(GScaleFactors& out) const noexcept;
    void setScale(const GScaleFactors& scale) noexcept { scale_ = scale; }

    /// GAttribute's + 18.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the fields as they were.
    GSTORED_FORM
    /// 1 only for equal class ids, keys, angles, origins and scales (exact
    /// floating-point equality).
    int equalTo(const GObject* other) const override;
    /// The peripheral's visitTransformAttribute with this transform.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int16_t angle_ = 0;
    GPoint origin_;
    GScaleFactors scale_;
};

/// The transform that applies `inner` inside `outer`: the angles added in
/// 16 bits (not reduced modulo 360); each origin coordinate is the outer
/// one plus the inner one times the outer scale of that axis, the product
/// computed in float and truncated toward zero, the sum wrapping in 16 bits
/// (the inner origin is scaled, not rotated); the scales multiplied. Key 0,
/// changed flag 1. A product that is not finite counts as 0, and one beyond
/// the 32-bit range as the nearest 32-bit value, before it wraps.
GTransformAttribute composeTransforms(const GTransformAttribute& outer, const GTransformAttribute& inner);
