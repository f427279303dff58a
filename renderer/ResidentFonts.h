#pragma once
// The printer's resident fonts as the platform's font mapper finds them:
// a face of the printer's device-font lists by name, the nearest face it
// has for one it lacks, and a font realized on a face it has.

#include "GDeviceFontDescription.h"

#include <cstdint>
#include <optional>
#include <string>

class GFont;
class GObject;
class GRenderSession;

namespace renderer {

/// The printer's upright resident font named `name` at `weight`, from the
/// device-font lists `lists` (one list or a composite of lists); with
/// `installedOnly`, a font of its mass storage (a location of its own).
std::optional<GDeviceFontDescription> residentFontNamed(GObject* lists, const std::string& name,
                                                        std::uint16_t weight, bool installedOnly = false);

/// The resident face nearest to `name`, which the printer lacks: one of the
/// same kind (fixed pitch, serif or sans serif, ResidentFontMetrics.h) at
/// `weight` (700 when 0 and the name ends in " Bold", else 400), else the
/// first upright face of that weight.
std::optional<GDeviceFontDescription> nearestResidentFont(GObject* lists, const std::string& name,
                                                          std::uint16_t weight = 0);

/// What a resident font is realized with besides its face and size.
struct ResidentFontStyle {
    /// The weight asked for (0: the face's own); above the face's, a
    /// back-end simulates bold.
    std::uint16_t requestedWeight = 0;
    /// Non-zero asks for italic, which a back-end simulates on an upright face.
    std::int32_t requestedItalic = 0;
    /// The platform font handle its glyph images are drawn from (a back-end
    /// that draws the text itself): a handle of the published font-file pool
    /// draws that file; the default draws the module's bitmap face.
    std::uint32_t glyphHandle = 0x20;
};

/// A font the printer has resident, `height` dots per em at `resolution`
/// dpi: the info names the description's face, weight and default symbol
/// set, so a back-end selects the printer's font; its widths are those of
/// a metric-compatible face where one is known (ResidentFontMetrics.h).
GFont* residentFont(const GDeviceFontDescription& d, const std::string& face, std::int16_t height,
                    std::int16_t resolution, GRenderSession* session, const ResidentFontStyle& style = {});

} // namespace renderer
