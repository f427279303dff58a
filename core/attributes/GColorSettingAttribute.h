#pragma once
// The abstract base of the graphic attributes that carry one colour
// treatment code of the user's choice into the command stream (colour map,
// halftone). The codes are no device values: a back-end translates them
// through an association list of the printer's configuration.
//
// Adds no fields and no stored form; its ancestry is GGraphicAttribute's.

#include "GCountedPtr.h"
#include "GGraphicAttribute.h"

#include <cstdint>

class GColorSettingAttribute : public GGraphicAttribute {
public:
    ~GColorSettingAttribute() override;

    /// The code translated through `configuration` (a configuration
    /// composite); 0 when it has no translation.
    virtual std::int16_t deviceValue(const GCountedPtr& configuration) const = 0;
    /// The code's low 16 bits.
    virtual std::int16_t value() const = 0;

protected:
    GColorSettingAttribute() noexcept = default;
    explicit GColorSettingAttribute(const std::uint32_t& key) noexcept : GGraphicAttribute(key) {}
    GColorSettingAttribute(const GColorSettingAttribute& other) noexcept = default;
    GColorSettingAttribute& operator=(const GColorSettingAttribute& other) noexcept = default;
};
