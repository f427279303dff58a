#pragma once
// The colour map code for the drawing commands it travels with; translated
// through the configuration's association list under key 537. Its stored
// form is GColorSettingAttribute's.

#include "GClassRegistration.h"
#include "GColorSettingAttribute.h"

#include <cstdint>

class GColorMap : public GColorSettingAttribute {
    GOBJECT_DECLARE(GColorMap)
public:

    /// Setting 15, key 0.
    GColorMap() noexcept : GColorSettingAttribute(15) {}
    GColorMap(std::int32_t setting, const std::uint32_t& key) noexcept;
    GColorMap(const GColorMap& other) noexcept = default;
    GColorMap& operator=(const GColorMap& other) noexcept = default;
    ~GColorMap() override;

    /// mapSettingValue(537, configuration, value()).
    std::int16_t deviceValue(const GCountedPtr& configuration) const override;

    /// visitColorMap.
    std::int16_t accept(GPeripheral* peripheral) override;
};
