#pragma once
// An 8-bit grey level with alpha.
//
// Stored form: the GColor part, u32 version (1), then level and alpha, one
// byte each.
//
// Arithmetic works on the level as GChannelColor describes.

#include "GChannelColor.h"

#include <cstdint>

class GGrayColor : public GChannelColor<GGrayColor, 1> {
    GOBJECT_DECLARE(GGrayColor)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Level 0, alpha 0.
    GGrayColor() noexcept = default;
    GGrayColor(std::uint8_t level, std::uint8_t alpha) noexcept;
    /// Copies the key and serial as well as the bytes.
    GGrayColor(const GGrayColor& other) noexcept = default;
    /// Copies the GObject part and the bytes unless `other` is this object.
    GGrayColor& operator=(const GGrayColor& other) noexcept = default;
    ~GGrayColor() override;

    std::uint8_t level() const noexcept { return channels_[0]; }
    void setLevel(std::uint8_t level) noexcept { channels_[0] = level; }
    /// Writes level and alpha and returns the alpha.
    std::uint8_t components(std::uint8_t& level, std::uint8_t& alpha) const noexcept;

    /// (level, level, level) with alpha 255.
    GRGBColor rgb() const override;

    /// 1 for the same object; otherwise 1 for the same class id, equal keys,
    /// equal level and equal alpha.
    int equalTo(const GObject* other) const override;
};
