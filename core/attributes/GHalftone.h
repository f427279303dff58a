#pragma once
// The halftone code for the drawing commands it travels with; translated
// through the configuration's association list under key 533. Its stored
// form is GColorSettingAttribute's.

#include "GClassRegistration.h"
#include "GColorSettingAttribute.h"

#include <cstdint>

class GHalftone : public GColorSettingAttribute {
    GOBJECT_DECLARE(GHalftone)
public:

    /// Setting 40, key 0.
    GHalftone() noexcept : GColorSettingAttribute(40) {}
    GHalftone(std::int32_t setting, const std::uint32_t& key) noexcept;
    GHalftone(const GHalftone& other) noexcept = default;
    GHalftone& operator=(const GHalftone& other) noexcept = default;
    ~GHalftone() override;

    /// mapSettingValue(533, configuration, value()).
    std::int16_t deviceValue(const GCountedPtr& configuration) const override;

    /// visitHalftone.
    std::int16_t accept(GPeripheral* peripheral) override;
};
