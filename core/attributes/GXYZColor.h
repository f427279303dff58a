#pragma once
// A colour of three bytes labelled x, y and z, with alpha. Its conversion to
// GRGBColor copies the three bytes as red, green and blue: nothing is
// converted.
//
// Stored form: the GColor part, u32 version (1), then x, y, z and alpha, one
// byte each.
//
// Arithmetic works on x, y and z as GChannelColor describes.

#include "GChannelColor.h"

#include <cstdint>

class GXYZColor : public GChannelColor<GXYZColor, 3> {
    GOBJECT_DECLARE(GXYZColor)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// All four bytes 0.
    GXYZColor() noexcept = default;
    GXYZColor(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t alpha) noexcept;
    /// Copies the key and serial as well as the bytes.
    GXYZColor(const GXYZColor& other) noexcept = default;
    /// Copies the GObject part and the bytes unless `other` is this object.
    GXYZColor& operator=(const GXYZColor& other) noexcept = default;
    ~GXYZColor() override;

    std::uint8_t x() const noexcept { return channels_[0]; }
    std::uint8_t y() const noexcept { return channels_[1]; }
    std::uint8_t z() const noexcept { return channels_[2]; }
    void setX(std::uint8_t x) noexcept { channels_[0] = x; }
    void setY(std::uint8_t y) noexcept { channels_[1] = y; }
    /// Takes the three colour bytes of `colour` (its rgb() form, so red,
    /// green and blue of a GRGBColor, x, y and z of a GXYZColor) and its
    /// alpha through alpha(). The key stays.
    GXYZColor& assignColor(const GColor& colour);
    /// Writes the four bytes and returns the alpha.
    std::uint8_t components(std::uint8_t& x, std::uint8_t& y, std::uint8_t& z,
                            std::uint8_t& alpha) const noexcept;

    /// (x, y, z) as (red, green, blue), alpha 255.
    GRGBColor rgb() const override;

    /// 1 for the same object; otherwise 1 for the same class id, equal keys
    /// and equal x, y, z and alpha.
    int equalTo(const GObject* other) const override;
};
