#pragma once
// A miter join (join style 0) with its miter limit. Of the joint family, so
// it replaces a GJoint in a graphic state.
//
// Stored form: the whole GJoint form, u32 version (1), f32 miter limit.

#include "GJoint.h"

class GMiterJoint : public GJoint {
    GOBJECT_DECLARE(GMiterJoint)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Join style 0, limit 0.0, key 0.
    GMiterJoint() noexcept;
    /// Join style 0 and the given limit.
    GMiterJoint(float miterLimit, const std::uint32_t& key) noexcept;
    GMiterJoint(const GMiterJoint& other) noexcept = default;
    GMiterJoint& operator=(const GMiterJoint& other) noexcept = default;
    ~GMiterJoint() override;

    float miterLimit() const noexcept { return miterLimit_; }

    /// Same class, GJoint equality and equal limits.
    int equalTo(const GObject* other) const override;
    /// visitMiterJoint.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    float miterLimit_ = 0.0f;
};
