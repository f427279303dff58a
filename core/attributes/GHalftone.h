#pragma once
// The halftone code for the drawing commands it travels with; translated
// through the configuration's association list under key 533.
//
// Stored form: the GGraphicAttribute part, u32 version (1), i32 setting.

#include "GClassRegistration.h"
#include "GColorSettingAttribute.h"

#include <cstdint>

class GHalftone : public GColorSettingAttribute {
    GOBJECT_DECLARE(GHalftone)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The key of the configuration's translation list.
    static constexpr std::uint32_t halftoneListKey = 533;

    /// Setting 40, key 0.
    GHalftone() noexcept = default;
    GHalftone(std::int32_t setting, const std::uint32_t& key) noexcept;
    GHalftone(const GHalftone& other) noexcept = default;
    GHalftone& operator=(const GHalftone& other) noexcept = default;
    ~GHalftone() override;

    std::int32_t setting() const noexcept { return setting_; }
    /// mapSettingValue(533, configuration, value()).
    std::int16_t deviceValue(const GCountedPtr& configuration) const override;
    std::int16_t value() const override { return static_cast<std::int16_t>(setting_); }

    /// Same class and setting; the key is not compared.
    int equalTo(const GObject* other) const override;
    /// visitHalftone.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t setting_ = 40;
};
