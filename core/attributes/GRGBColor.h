#pragma once
// An 8-bit red, green, blue colour with alpha; the form every colour
// converts to, and the entry type of the palettes the system builds.
//
// Stored form: the GColor part, u32 version (1), then red, green, blue and
// alpha, one byte each.
//
// Arithmetic works on the three colour bytes; sums, differences and
// products wrap modulo 256 and quotients are unsigned, with 0 for a zero
// divisor. The compound forms set the left operand's alpha to 255; the forms
// that make a new colour give it alpha 255 (and key 0).

#include "GColor.h"
#include "GRGBTriple.h"

#include <cstdint>

class GRGBColor : public GColor {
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
    GRGBColor& operator=(const GRGBColor& other) noexcept;
    ~GRGBColor() override;

    std::uint8_t red() const noexcept { return red_; }
    std::uint8_t green() const noexcept { return green_; }
    std::uint8_t blue() const noexcept { return blue_; }
    void setRed(std::uint8_t red) noexcept { red_ = red; }
    void setGreen(std::uint8_t green) noexcept { green_ = green; }
    void setBlue(std::uint8_t blue) noexcept { blue_ = blue; }
    /// Sets all four bytes; the alpha goes through setAlpha.
    void set(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    /// Writes the four bytes and returns the alpha.
    std::uint8_t components(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue,
                            std::uint8_t& alpha) const noexcept;
    /// (256 - c) mod 256 of each colour byte: 0 stays 0, 10 becomes 246.
    GRGBTriple negated() const noexcept;

    void setAlpha(std::uint8_t alpha) override;
    std::uint8_t alpha() const override;
    /// A copy of this colour.
    GRGBColor rgb() const override;

    /// 1 for the same object; otherwise 1 when the class ids and the four
    /// bytes are equal. The keys are not compared.
    int equalTo(const GObject* other) const override;

    /// The GColor part + 8.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Leaves the object as it was when a version word is refused or the
    /// bytes cannot be read.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    GRGBColor& operator+=(const GRGBColor& other);
    GRGBColor& operator-=(const GRGBColor& other);
    GRGBColor& operator*=(const GRGBColor& other);
    GRGBColor& operator/=(const GRGBColor& other);
    GRGBColor& operator+=(std::uint8_t value);
    GRGBColor& operator-=(std::uint8_t value);
    GRGBColor& operator*=(std::uint8_t value);
    GRGBColor& operator/=(std::uint8_t value);
    GRGBColor operator+(const GRGBColor& other) const;
    GRGBColor operator-(const GRGBColor& other) const;
    GRGBColor operator*(const GRGBColor& other) const;
    GRGBColor operator/(const GRGBColor& other) const;
    GRGBColor operator+(std::uint8_t value) const;
    GRGBColor operator-(std::uint8_t value) const;
    GRGBColor operator*(std::uint8_t value) const;
    GRGBColor operator/(std::uint8_t value) const;
    /// value op c for each colour byte c.
    friend GRGBColor operator+(std::uint8_t value, const GRGBColor& c);
    friend GRGBColor operator-(std::uint8_t value, const GRGBColor& c);
    friend GRGBColor operator*(std::uint8_t value, const GRGBColor& c);
    friend GRGBColor operator/(std::uint8_t value, const GRGBColor& c);

private:
    template <typename In> void restoreParts(In& in);
    template <typename Op> GRGBColor& combine(std::uint8_t r, std::uint8_t g, std::uint8_t b, Op op);
    template <typename Op> GRGBColor made(std::uint8_t r, std::uint8_t g, std::uint8_t b, Op op) const;

    std::uint8_t red_ = 0;
    std::uint8_t green_ = 0;
    std::uint8_t blue_ = 0;
    std::uint8_t alpha_ = 0;
};
