#pragma once
// Media for the user's custom paper sizes at a resolution, for the render
// session and the user-interface modules. The printer's custom-size margins
// are items 332 (left), 333 (top), 334 (right) and 335 (bottom) of group
// 331 of the configuration, in ten-thousandths of an inch; missing items
// count as 0. Sizes and margins come from stored data, so a result that
// would be negative is 0 and one beyond 16 bits is 32767.

#include <cstdint>

class GCustomMediaSize;
class GMedia;
class GObject;

/// A new medium (key 190) for `size` at (x, y) dpi and the orientation in
/// degrees: its name, its id as paper-size code; width and height
/// exchanged for 90 and 270. Null without a size.
GMedia* makeCustomMedium(const GCustomMediaSize* size, const GObject* configuration, std::uint16_t x,
                         std::uint16_t y, std::int32_t orientation);
/// The same with the orientation taken from setting 265 of `settings`.
GMedia* makeCustomMediumForSettings(const GCustomMediaSize* size, const GObject* settings,
                                    const GObject* configuration, std::uint16_t x, std::uint16_t y);
/// The same with the resolution 249 (323, 324) and orientation 265 taken
/// from `settings` (600 dpi when the resolution is missing or not positive).
GMedia* makeCustomMediumFromSettings(const GCustomMediaSize* size, const GObject* settings,
                                     const GObject* configuration);
