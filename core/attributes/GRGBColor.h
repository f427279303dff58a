#pragma once
// An 8-bit red, green, blue colour with alpha; the form every colour
// converts to, and the entry type of the palettes the system builds.
//
// Stored form: the GColor part, u32 version (1), then red, green, blue and
// alpha, one byte each.
//
// Arithmetic works on the three colour bytes as GChannelColor describes;
// besides, a byte may stand on the left.

#include "GChannelColor.h"
#include "GRGBTriple.h"

#include <cstdint>

class GRGBColor : public GChannelColor<GRGBColor, 3> {
    GOBJECT_DECLARE(GRGBColor)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// All four bytes 0.
    GRGBColor() noexcept = default;
    GRGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) noexcept;
    GRGBColor(const GRGBTriple& rgb, std::uint8_t alpha) noexcept;
    /// Copies the key and serial as well as the four bytes.
    GRGBColor(const GRGBColor& other) noexcept = default;
    /// Copies the GObject part and the four bytes unless `other` is this object.
    GRGBColor& operator=(const GRGBColor& other) noexcept = default;
    ~GRGBColor() override;

    std::uint8_t red() const noexcept { return channels_[0]; }
    std::uint8_t green() const noexcept { return channels_[1]; }
    std::uint8_t blue() const noexcept { return channels_[2]; }
    void setRed(std::uint8_t red) noexcept { channels_[0] = red; }
    void setGreen(std::uint8_t green) noexcept { channels_[1] = green; }
    void setBlue(std::uint8_t blue) noexcept { channels_[2] = blue; }
    /// Sets all four bytes; the alpha goes through setAlpha.
    void set(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    /// Writes the four bytes and returns the alpha.
    std::uint8_t components(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue,
                            std::uint8_t& alpha) const noexcept;
    /// (256 - c) mod 256 of each colour byte: 0 stays 0, 10 becomes 246.
    GRGBTriple negated() const noexcept;

    /// A copy of this colour.
    GRGBColor rgb() const override;

    /// 1 for the same object; otherwise 1 when the class ids and the four
    /// bytes are equal. The keys are not compared.
    int equalTo(const GObject* other) const override;

    /// value op c for each colour byte c; a new colour with alpha 255.
    friend GRGBColor operator+(std::uint8_t value, const GRGBColor& c);
    friend GRGBColor operator-(std::uint8_t value, const GRGBColor& c);
    friend GRGBColor operator*(std::uint8_t value, const GRGBColor& c);
    friend GRGBColor operator/(std::uint8_t value, const GRGBColor& c);
};
