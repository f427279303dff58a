#pragma once
// The one rule for the 16-bit paper size codes that media, custom sizes,
// form-to-tray associations and settings carry. Every holder stores the
// same code for the same paper; nothing converts between numberings:
//   0                  no paper size (the default of a medium, "no form"
//                      of a form-to-tray association)
//   1 .. 0x3FFF        a standard driver paper size
//   0x4000 .. 17383    a custom size: the id of its GCustomMediaSize record
//                      (the driver hands out user ids from 16385; 0x4000
//                      alone marks a medium built for an unnamed custom size)
//   17384              the media-pool entry of the largest custom size
//   17385              the media-pool entry of the smallest custom size
//   anything else      unknown; kept and compared, never interpreted
// The spooler's own form numbering (0x3FFF + n for its n-th form) is a
// separate mapping at the spooler boundary and never reaches these codes.

#include <cstdint>

namespace GPaperSizeCode {

inline constexpr std::int16_t none = 0;
inline constexpr std::int16_t firstCustom = 0x4000;
/// The first id the driver gives a user-defined custom size.
inline constexpr std::int16_t firstUserCustom = 16385;
inline constexpr std::int16_t lastCustom = 17383;
/// Pool entry giving the largest custom size ("MaxSize").
inline constexpr std::int16_t maximumCustom = 17384;
/// Pool entry giving the smallest custom size ("MinSize").
inline constexpr std::int16_t minimumCustom = 17385;

/// True for the standard driver paper sizes, 1 to 0x3FFF.
constexpr bool isStandard(std::int16_t code) noexcept
{
    return code > none && code < firstCustom;
}
/// True for codes that are custom-size ids, 0x4000 to 17383.
constexpr bool isCustom(std::int16_t code) noexcept
{
    return code >= firstCustom && code <= lastCustom;
}
/// True for the two pool entries that carry the custom-size limits.
constexpr bool isCustomLimit(std::int16_t code) noexcept
{
    return code == maximumCustom || code == minimumCustom;
}

} // namespace GPaperSizeCode
