#pragma once
// Advance widths of the printer's resident faces, as the platform's font
// mapper reports them: taken from a metric-compatible TrueType face.

#include "StandInRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

struct GFontInfo;

namespace renderer {

/// The metric-compatible file of the resident face `face` (Courier, Times,
/// Arial, Helvetica and the printers' other names for them) at `weight`;
/// empty for a face none stands for.
std::string residentMetricsPath(const std::string& face, std::uint16_t weight);

/// The pitch-and-family kind the face name suggests: 0x30 fixed pitch,
/// 0x10 serif, 0x20 sans serif; 0 when the name says nothing.
std::int32_t residentFamily(const std::string& face);

/// The unhinted advances of codes 0x20..0xFF (Windows Latin 1) of the
/// face, in ems: its twin's, or the face's own pitch where it differs; a
/// code the twin lacks takes the space's. Empty for a face none stands for
/// or an unreadable file.
std::vector<double> residentEmAdvances(const std::string& face, std::uint16_t weight);

/// The widths of codes 0x20..0xFF (Windows Latin 1) of the face at
/// `height` pixels per em, with the cell's ascent and average and widest
/// advances written into `info`; null when the face has no file or the
/// file cannot be read (the caller keeps its own widths then).
SfntGlyphSource* residentGlyphSource(const std::string& face, std::uint16_t weight, std::int16_t height,
                                     GFontInfo& info);

} // namespace renderer
