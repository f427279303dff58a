#pragma once
// The line join of strokes: 0 miter, 1 round, 2 bevel, 3 none. The keyed
// constructor takes a join style of 0 as 3 (a miter join comes as
// GMiterJoint, which carries its limit); setJoinStyle stores 0 as given.
//
// Stored form: the GGraphicAttribute part, u32 version (1), i32 join style.

#include "GClassRegistration.h"
#include "GGraphicAttribute.h"

#include <cstdint>

class GJoint : public GGraphicAttribute {
    GOBJECT_DECLARE(GJoint)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Join style 3, key 0.
    GJoint() noexcept = default;
    /// A join style of 0 is kept as 3.
    GJoint(std::int32_t joinStyle, const std::uint32_t& key) noexcept;
    GJoint(const GJoint& other) noexcept = default;
    GJoint& operator=(const GJoint& other) noexcept = default;
    ~GJoint() override;

    /// Stores `style` as given (0 included) and returns it.
    virtual std::int32_t setJoinStyle(std::int32_t style);
    virtual std::int32_t joinStyle() const { return joinStyle_; }

    /// Same class, equal keys and join styles.
    int equalTo(const GObject* other) const override;
    /// visitJoint.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t joinStyle_ = 3;
};
