#pragma once
// What the colour classes share: `N` colour bytes (the channels: red,
// green and blue; x, y and z; a grey level) and an alpha byte, with the
// byte arithmetic and the stored form built on them. `Colour` is the
// colour class itself; it names the channels and gives the class id, the
// version word, the conversion to GRGBColor and the equality rule.
//
// Arithmetic works on the channels: sums, differences and products wrap
// modulo 256, quotients are unsigned, and a zero divisor gives 0 rather
// than a fault. The compound forms set the left operand's alpha to 255
// (through setAlpha); the forms that make a new colour give it alpha 255
// (and key 0).
//
// Stored form of `Colour`'s part: u32 version (`Colour::version()`), then
// each channel in order and the alpha, one byte each.

#include "GColor.h"
#include "GStoredFields.h"

#include <array>
#include <cstddef>
#include <cstdint>

template <typename Colour, std::size_t N> class GChannelColor : public GColor {
public:
    using Channels = std::array<std::uint8_t, N>;

    void setAlpha(std::uint8_t alpha) override { alpha_ = alpha; }
    std::uint8_t alpha() const override { return alpha_; }

    /// The GColor part + 4 + one byte per channel + 1.
    std::uint32_t binaryStoreSize() const override
    {
        return GColor::binaryStoreSize() + 4 + static_cast<std::uint32_t>(N) + 1;
    }
    void saveGuts(RWvostream& s) const override { saveParts(s); }
    void saveGuts(RWFile& f) const override { saveParts(f); }
    /// Leaves the object as it was when a version word is refused or the
    /// bytes cannot be read.
    void restoreGuts(RWvistream& s) override { restoreParts(s); }
    void restoreGuts(RWFile& f) override { restoreParts(f); }

    Colour& operator+=(const Colour& other) { return combine(other.channels_, add); }
    Colour& operator-=(const Colour& other) { return combine(other.channels_, subtract); }
    Colour& operator*=(const Colour& other) { return combine(other.channels_, multiply); }
    Colour& operator/=(const Colour& other) { return combine(other.channels_, divide); }
    Colour& operator+=(std::uint8_t value) { return combine(filled(value), add); }
    Colour& operator-=(std::uint8_t value) { return combine(filled(value), subtract); }
    Colour& operator*=(std::uint8_t value) { return combine(filled(value), multiply); }
    Colour& operator/=(std::uint8_t value) { return combine(filled(value), divide); }
    Colour operator+(const Colour& other) const { return made(other.channels_, add); }
    Colour operator-(const Colour& other) const { return made(other.channels_, subtract); }
    Colour operator*(const Colour& other) const { return made(other.channels_, multiply); }
    Colour operator/(const Colour& other) const { return made(other.channels_, divide); }
    Colour operator+(std::uint8_t value) const { return made(filled(value), add); }
    Colour operator-(std::uint8_t value) const { return made(filled(value), subtract); }
    Colour operator*(std::uint8_t value) const { return made(filled(value), multiply); }
    Colour operator/(std::uint8_t value) const { return made(filled(value), divide); }

protected:
    /// All bytes 0.
    GChannelColor() noexcept = default;
    GChannelColor(const Channels& channels, std::uint8_t alpha) noexcept : channels_(channels), alpha_(alpha)
    {
    }
    /// Copies the key and serial as well as the bytes.
    GChannelColor(const GChannelColor& other) noexcept = default;
    /// Copies the GObject part and the bytes unless `other` is this object.
    GChannelColor& operator=(const GChannelColor& other) noexcept
    {
        if (this != &other) {
            GObject::operator=(other);
            channels_ = other.channels_;
            alpha_ = other.alpha_;
        }
        return *this;
    }
    ~GChannelColor() override = default;

    /// 1 when `other` is a `Colour` with the same channels and alpha; the
    /// keys are not looked at.
    int sameBytes(const GObject* other) const noexcept
    {
        const auto* o = dynamic_cast<const Colour*>(other);
        return o && o->channels_ == channels_ && o->alpha_ == alpha_ ? 1 : 0;
    }

    Channels channels_{};
    std::uint8_t alpha_ = 0;

private:
    using Op = std::uint8_t (*)(std::uint8_t, std::uint8_t);

    static Channels filled(std::uint8_t value) noexcept
    {
        Channels c;
        c.fill(value);
        return c;
    }

    Colour& combine(Channels theirs, Op op)
    {
        for (std::size_t i = 0; i < N; ++i)
            channels_[i] = op(channels_[i], theirs[i]);
        setAlpha(255);
        return static_cast<Colour&>(*this);
    }

    Colour made(Channels theirs, Op op) const
    {
        Colour result;
        for (std::size_t i = 0; i < N; ++i)
            result.channels_[i] = op(channels_[i], theirs[i]);
        result.alpha_ = 255;
        return result;
    }

    template <typename Out> void saveParts(Out& out) const
    {
        GColor::saveGuts(out);
        gstored::put(out, Colour::version());
        for (std::uint8_t c : channels_)
            gstored::put(out, c);
        gstored::put(out, alpha_);
    }

    template <typename In> void restoreParts(In& in)
    {
        GColor::restoreGuts(in);
        if (!acceptVersion(in, Colour::version(), OnFailedRead::stop))
            return;
        // All or nothing: a short input leaves every byte as it was.
        Channels channels{};
        std::uint8_t alpha = 0;
        for (std::uint8_t& c : channels)
            if (!gstored::get(in, c))
                return;
        if (!gstored::get(in, alpha))
            return;
        channels_ = channels;
        alpha_ = alpha;
    }
};
