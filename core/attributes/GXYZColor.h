#pragma once
// A colour of three bytes labelled x, y and z, with alpha. Its conversion to
// GRGBColor copies the three bytes as red, green and blue: nothing is
// converted.
//
// Stored form: the GColor part, u32 version (1), then x, y, z and alpha, one
// byte each.
//
// Arithmetic works on x, y and z as GRGBColor's does on its colour bytes:
// wrapping modulo 256, unsigned quotients, 0 for a zero divisor; compound
// forms set the alpha to 255, new colours get alpha 255 (and key 0).

#include "GColor.h"

#include <cstdint>

class GXYZColor : public GColor {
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
    GXYZColor& operator=(const GXYZColor& other) noexcept;
    ~GXYZColor() override;

    std::uint8_t x() const noexcept { return x_; }
    std::uint8_t y() const noexcept { return y_; }
    std::uint8_t z() const noexcept { return z_; }
    void setX(std::uint8_t x) noexcept { x_ = x; }
    void setY(std::uint8_t y) noexcept { y_ = y; }
    void setZ(std::uint8_t z) noexcept { z_ = z; }
    /// Takes the three colour bytes of `colour` (its rgb() form, so red,
    /// green and blue of a GRGBColor, x, y and z of a GXYZColor) and its
    /// alpha through alpha(). The key stays.
    GXYZColor& assignColor(const GColor& colour);
    /// Writes the four bytes and returns the alpha.
    std::uint8_t components(std::uint8_t& x, std::uint8_t& y, std::uint8_t& z,
                            std::uint8_t& alpha) const noexcept;

    void setAlpha(std::uint8_t alpha) override;
    std::uint8_t alpha() const override;
    /// (x, y, z) as (red, green, blue), alpha 255.
    GRGBColor rgb() const override;

    /// 1 for the same object; otherwise 1 for the same class id, equal keys
    /// and equal x, y, z and alpha.
    int equalTo(const GObject* other) const override;

    /// The GColor part + 8.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Leaves the object as it was when a version word is refused or the
    /// bytes cannot be read.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    GXYZColor& operator+=(const GXYZColor& other);
    GXYZColor& operator-=(const GXYZColor& other);
    GXYZColor& operator*=(const GXYZColor& other);
    GXYZColor& operator/=(const GXYZColor& other);
    GXYZColor& operator+=(std::uint8_t value);
    GXYZColor& operator-=(std::uint8_t value);
    GXYZColor& operator*=(std::uint8_t value);
    GXYZColor& operator/=(std::uint8_t value);
    GXYZColor operator+(const GXYZColor& other) const;
    GXYZColor operator-(const GXYZColor& other) const;
    GXYZColor operator*(const GXYZColor& other) const;
    GXYZColor operator/(const GXYZColor& other) const;
    GXYZColor operator+(std::uint8_t value) const;
    GXYZColor operator-(std::uint8_t value) const;
    GXYZColor operator*(std::uint8_t value) const;
    GXYZColor operator/(std::uint8_t value) const;

private:
    using Op = std::uint8_t (*)(std::uint8_t, std::uint8_t);
    template <typename In> void restoreParts(In& in);
    GXYZColor& combine(std::uint8_t x, std::uint8_t y, std::uint8_t z, Op op);
    GXYZColor made(std::uint8_t x, std::uint8_t y, std::uint8_t z, Op op) const;

    std::uint8_t x_ = 0;
    std::uint8_t y_ = 0;
    std::uint8_t z_ = 0;
    std::uint8_t alpha_ = 0;
};
