#pragma once
// The fill rule of areas: 0 even-odd, 1 non-zero winding, 2 not set.
//
// Stored form: the GGraphicAttribute part, u32 version (1), i32 fill mode.

#include "GClassRegistration.h"
#include "GGraphicAttribute.h"

#include <cstdint>

class GFillMode : public GGraphicAttribute {
    GOBJECT_DECLARE(GFillMode)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Fill mode 2, key 0.
    GFillMode() noexcept = default;
    GFillMode(std::int32_t fillMode, const std::uint32_t& key) noexcept;
    GFillMode(const GFillMode& other) noexcept = default;
    GFillMode& operator=(const GFillMode& other) noexcept = default;
    ~GFillMode() override;

    std::int32_t fillMode() const noexcept { return fillMode_; }

    /// Same class and fill mode; the key is not compared.
    int equalTo(const GObject* other) const override;
    /// visitFillMode.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t fillMode_ = 2;
};
