#pragma once
// Base of the colour values: an 8-bit red, green, blue colour (GRGBColor),
// an 8-bit grey (GGrayColor) and a three-byte colour labelled x, y, z
// (GXYZColor), each with an alpha byte. Every colour converts to GRGBColor.
//
// Stored form of the GColor part: the GObject part, then u32 version (1).
// The version word is read back but not checked.

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GRGBColor;

class GColor : public GObject {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~GColor() override;

    virtual void setAlpha(std::uint8_t alpha) = 0;
    virtual std::uint8_t alpha() const = 0;
    /// The colour as red, green and blue, by value.
    virtual GRGBColor rgb() const = 0;

    /// 1 for 51 (GColor), for 751 (GObject) and for the class's own id.
    int isKindOf(RWClassID id) const override;
    /// The GObject part + 4.
    std::uint32_t binaryStoreSize() const override;
    /// Reads the GObject part and the version word, which any value passes.
    GSTORED_FORM

protected:
    GColor() noexcept = default;
    GColor(const GColor&) noexcept = default;
    GColor& operator=(const GColor&) noexcept = default;

    /// The result of the byte arithmetic of the colour classes: sums,
    /// differences and products wrap modulo 256, quotients are unsigned; a
    /// zero divisor gives 0 rather than a fault.
    static std::uint8_t add(std::uint8_t a, std::uint8_t b) noexcept
    {
        return static_cast<std::uint8_t>(a + b);
    }
    static std::uint8_t subtract(std::uint8_t a, std::uint8_t b) noexcept
    {
        return static_cast<std::uint8_t>(a - b);
    }
    static std::uint8_t multiply(std::uint8_t a, std::uint8_t b) noexcept
    {
        return static_cast<std::uint8_t>(a * b);
    }
    static std::uint8_t divide(std::uint8_t a, std::uint8_t b) noexcept
    {
        return b ? static_cast<std::uint8_t>(a / b) : std::uint8_t{0};
    }
};

/// The grey level of a colour: (30 x red + 59 x green + 11 x blue) / 100,
/// truncated. Used wherever colour is reduced to grey.
constexpr std::uint8_t greyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    return static_cast<std::uint8_t>((30u * red + 59u * green + 11u * blue) / 100u);
}
