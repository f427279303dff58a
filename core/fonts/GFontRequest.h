#pragma once
// What the application asked for when the font was realized: angles,
// weight, styles and flags. Held by every font implementation beside its
// GFontInfo and copied into the back-ends' download lists.

#include "GAngle.h"

#include <cstdint>

struct GFontRequest {
    /// Bit of requestFlags: do not match a printer-resident font.
    static constexpr std::uint32_t noDeviceFont = 1u << 0;
    /// Bit of requestFlags: prepare no glyphs.
    static constexpr std::uint32_t noGlyphPreparation = 1u << 1;

    GAngle escapementAngle;            ///< angle of the text line
    GAngle orientationAngle;           ///< rotation of the characters
    std::uint16_t requestedWeight = 0; ///< bold is simulated when above the realized weight
    std::int32_t requestedItalic = 0;
    std::int32_t requestedUnderline = 0;
    std::int32_t requestedStrikeOut = 0;
    std::uint32_t requestFlags = 0; ///< noDeviceFont, noGlyphPreparation
    GAngle thirdAngle;
    std::int32_t requestValue1 = 0; ///< also the TrueType render kind
    std::uint32_t requestValue2 = 0;

    /// Every field equal (angles by their degrees).
    friend bool operator==(const GFontRequest& a, const GFontRequest& b) noexcept
    {
        return a.escapementAngle.degrees() == b.escapementAngle.degrees() &&
               a.orientationAngle.degrees() == b.orientationAngle.degrees() &&
               a.requestedWeight == b.requestedWeight && a.requestedItalic == b.requestedItalic &&
               a.requestedUnderline == b.requestedUnderline && a.requestedStrikeOut == b.requestedStrikeOut &&
               a.requestFlags == b.requestFlags && a.thirdAngle.degrees() == b.thirdAngle.degrees() &&
               a.requestValue1 == b.requestValue1 && a.requestValue2 == b.requestValue2;
    }
};
