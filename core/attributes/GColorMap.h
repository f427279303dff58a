#pragma once
// The colour map code for the drawing commands it travels with; translated
// through the configuration's association list under key 537.
//
// Stored form: the GGraphicAttribute part, u32 version (1), i32 setting.

#include "GClassRegistration.h"
#include "GColorSettingAttribute.h"

#include <cstdint>

class GColorMap : public GColorSettingAttribute {
    GOBJECT_DECLARE(GColorMap)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The key of the configuration's translation list.
    static constexpr std::uint32_t colorMapListKey = 537;

    /// Setting 15, key 0.
    GColorMap() noexcept = default;
    GColorMap(std::int32_t setting, const std::uint32_t& key) noexcept;
    GColorMap(const GColorMap& other) noexcept = default;
    GColorMap& operator=(const GColorMap& other) noexcept = default;
    ~GColorMap() override;

    std::int32_t setting() const noexcept { return setting_; }
    /// mapSettingValue(537, configuration, value()).
    std::int16_t deviceValue(const GCountedPtr& configuration) const override;
    std::int16_t value() const override { return static_cast<std::int16_t>(setting_); }

    /// Same class and setting; the key is not compared.
    int equalTo(const GObject* other) const override;
    /// visitColorMap.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t setting_ = 15;
};
