#pragma once
// Colour reduction of a true-colour image to at most 256 indexed colours.
// Colours are listed in the order they are first met; a colour's index is
// its position in the list. While the list holds fewer than 256 colours a
// new colour is appended; once it holds 256, every colour not listed gets
// index 0. This is exactly what a linear search of the list (comparing
// GRGBColor values with alpha 255) gives, but each lookup takes constant
// time: the list is indexed by a small open-addressing hash table.
//
// One reducer serves one image, on one thread.

#include <array>
#include <cstdint>

class GPaletteTable;

class GColorReducer {
public:
    /// Colours the list can hold.
    static constexpr std::uint32_t maxColours = 256;

    GColorReducer() noexcept;

    /// The index of the colour, listing it first when it is new and there is
    /// room.
    std::uint8_t indexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept;
    /// Indexes `pixels` pixels of three bytes each in blue, green, red order
    /// (as 24-bit rows are extracted), writing one index byte per pixel.
    void reduceRow(const std::uint8_t* bgr, std::uint32_t pixels, std::uint8_t* indices) noexcept;

    /// Number of colours listed.
    std::uint32_t entries() const noexcept { return count_; }
    /// The colour at `index` as 0xRRGGBB; index must be below entries().
    std::uint32_t colourAt(std::uint32_t index) const noexcept { return list_[index]; }
    /// A new palette (owned by the caller) of the listed colours in order,
    /// each a GRGBColor with alpha 255.
    GPaletteTable* newPalette() const;

private:
    // Twice the list's size keeps probe sequences short even when full.
    static constexpr std::uint32_t slotBits = 9;
    static constexpr std::uint32_t slotCount = 1u << slotBits;
    /// Above every 0xRRGGBB value.
    static constexpr std::uint32_t noColour = 0xFFFFFFFFu;

    std::uint8_t lookup(std::uint32_t rgb) noexcept;

    /// Per slot: 0xRRGGBB + 1 of a listed colour, or 0 for an empty slot.
    std::array<std::uint32_t, slotCount> slotKey_{};
    /// Per slot: the index of its colour.
    std::array<std::uint8_t, slotCount> slotIndex_{};
    std::array<std::uint32_t, maxColours> list_{};
    std::uint32_t count_ = 0;
    /// The last colour looked up and its index: images repeat colours in runs.
    std::uint32_t lastRgb_ = noColour;
    std::uint8_t lastIndex_ = 0;
};
