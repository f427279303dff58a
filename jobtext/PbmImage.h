#pragma once
// PBM images (P1 plain, P4 raw) as the job tool hands them to the core: a
// 1-bit bitmap with a two-entry palette, index 0 white and index 1 black,
// so a PBM 1 pixel prints black whatever the printer language. Without a
// palette a 1-bit bitmap reads as grey levels (0 black), the opposite of
// the PBM meaning.

#include "GBitmap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace jobtext {

/// The largest PBM file, and the largest bitmap one may make, in bytes.
inline constexpr std::uint64_t maxPbmBytes = 64u << 20;

/// How a decoded PBM is handed over: with the palette that says what it
/// means, or bare, its bits turned to the platform's 1-bit convention (0
/// black, 1 white) with no palette, as a rendering module hands over a
/// monochrome bitmap. Both print the same picture.
enum class PbmPalette : std::uint8_t { withPalette, bare };

/// Decodes a whole PBM file held in `bytes` into `out`; an empty string on
/// success, else why not (`out` unchanged). Never reads past `bytes`.
std::string decodePbm(std::string_view bytes, GBitmap& out, PbmPalette palette = PbmPalette::withPalette);

/// Reads the PBM file at `path`: only a regular file is opened for its
/// bytes (never a FIFO or a device), and no more than maxPbmBytes are
/// read. Errors name the path and, where there is one, the system's reason.
std::string readPbmFile(const std::string& path, GBitmap& out, PbmPalette palette = PbmPalette::withPalette);

} // namespace jobtext
