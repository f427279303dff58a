#pragma once
// An 8-bit grey level with alpha.
//
// Stored form: the GColor part, u32 version (1), then level and alpha, one
// byte each.
//
// Arithmetic works on the level as GRGBColor's does on its colour bytes:
// wrapping modulo 256, unsigned quotients, 0 for a zero divisor; compound
// forms set the alpha to 255, new colours get alpha 255 (and key 0).

#include "GColor.h"

#include <cstdint>

class GGrayColor : public GColor {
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
    GGrayColor& operator=(const GGrayColor& other) noexcept;
    ~GGrayColor() override;

    std::uint8_t level() const noexcept { return level_; }
    void setLevel(std::uint8_t level) noexcept { level_ = level; }
    /// Writes level and alpha and returns the alpha.
    std::uint8_t components(std::uint8_t& level, std::uint8_t& alpha) const noexcept;

    void setAlpha(std::uint8_t alpha) override;
    std::uint8_t alpha() const override;
    /// (level, level, level) with alpha 255.
    GRGBColor rgb() const override;

    /// 1 for the same object; otherwise 1 for the same class id, equal keys,
    /// equal level and equal alpha.
    int equalTo(const GObject* other) const override;

    /// The GColor part + 6.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Leaves the object as it was when a version word is refused or the
    /// bytes cannot be read.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    GGrayColor& operator+=(const GGrayColor& other);
    GGrayColor& operator-=(const GGrayColor& other);
    GGrayColor& operator*=(const GGrayColor& other);
    GGrayColor& operator/=(const GGrayColor& other);
    GGrayColor& operator+=(std::uint8_t value);
    GGrayColor& operator-=(std::uint8_t value);
    GGrayColor& operator*=(std::uint8_t value);
    GGrayColor& operator/=(std::uint8_t value);
    GGrayColor operator+(const GGrayColor& other) const;
    GGrayColor operator-(const GGrayColor& other) const;
    GGrayColor operator*(const GGrayColor& other) const;
    GGrayColor operator/(const GGrayColor& other) const;
    GGrayColor operator+(std::uint8_t value) const;
    GGrayColor operator-(std::uint8_t value) const;
    GGrayColor operator*(std::uint8_t value) const;
    GGrayColor operator/(std::uint8_t value) const;

private:
    template <typename In> void restoreParts(In& in);
    GGrayColor& combine(std::uint8_t level, std::uint8_t (*op)(std::uint8_t, std::uint8_t));

    std::uint8_t level_ = 0;
    std::uint8_t alpha_ = 0;
};
