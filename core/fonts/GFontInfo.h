#pragma once
// The realized font: metrics, character range and face name, as the
// rendering module measured them. Every font implementation holds one, and
// the back-ends keep copies in their download lists to find a download for
// a later font with the same description.

#include "RWCString.h"

#include <cstdint>

struct GFontInfo {
    std::int16_t yResolution = 0; ///< vertical resolution, dots per inch
    std::int16_t xResolution = 0; ///< horizontal resolution, dots per inch
    std::int16_t ascent = 0;
    std::int16_t internalLeading = 0; ///< added to height it gives the cell height
    std::int16_t externalLeading = 0;
    std::int32_t italic = 0; ///< non-zero when the realized font is italic
    std::int32_t underline = 0;
    std::int32_t strikeOut = 0;
    std::uint16_t weight = 0;
    std::int32_t characterSet = 0; ///< encoding id of the font
    float xScale = 0.0f;
    float yScale = 0.0f;
    std::int16_t height = 0;      ///< character height in device pixels
    std::int32_t extraValue1 = 0; ///< 1 marks a fixed-pitch font for the PCL 5e back-end
    std::int32_t extraValue2 = 0;
    std::int16_t averageCharWidth = 0;
    std::int16_t maxCharWidth = 0;
    std::uint16_t firstChar = 0;   ///< first code the font answers
    std::uint16_t lastChar = 0;    ///< last code the font answers
    std::uint16_t defaultChar = 0; ///< code whose width stands for codes outside the range
    std::uint16_t breakChar = 0;   ///< break character (justification)
    RWCString faceName;
    std::int32_t vertical = 0;    ///< 1 for vertical writing
    std::int16_t downloadTag = 0; ///< kept for a back-end

    /// Every field equal; face names by length and bytes, floats by value.
    friend bool operator==(const GFontInfo&, const GFontInfo&) = default;
};
