#pragma once
// The abstract base of the graphic attributes that carry one colour
// treatment code of the user's choice into the command stream (colour map,
// halftone). The codes are no device values: a back-end translates them
// through an association list of the printer's configuration.
//
// Stored form, the same for every such class: the GGraphicAttribute part,
// u32 version (1), i32 setting.

#include "GCountedPtr.h"
#include "GGraphicAttribute.h"

#include <cstdint>

class GColorSettingAttribute : public GGraphicAttribute {
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~GColorSettingAttribute() override;

    std::int32_t setting() const noexcept { return setting_; }
    /// The code translated through `configuration` (a configuration
    /// composite); 0 when it has no translation.
    virtual std::int16_t deviceValue(const GCountedPtr& configuration) const = 0;
    /// The code's low 16 bits.
    virtual std::int16_t value() const { return static_cast<std::int16_t>(setting_); }

    /// Same class and setting; the key is not compared.
    int equalTo(const GObject* other) const override;

protected:
    /// `setting`, key 0.
    explicit GColorSettingAttribute(std::int32_t setting) noexcept : setting_(setting) {}
    GColorSettingAttribute(std::int32_t setting, const std::uint32_t& key) noexcept
        : GGraphicAttribute(key), setting_(setting)
    {
    }
    GColorSettingAttribute(const GColorSettingAttribute& other) noexcept = default;
    GColorSettingAttribute& operator=(const GColorSettingAttribute& other) noexcept = default;

private:
    std::int32_t setting_;
};
