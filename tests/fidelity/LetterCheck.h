#pragma once
// Reads the letters of a printed page: a run of text is drawn on its own
// by FreeType from the font file the job named, at the size and place it
// was printed, and each glyph is held against the page's ink there. Ink
// counts alone cannot tell a swapped or missing letter; this can.
//
// Each glyph is aligned on its own within a few pixels (the languages
// round advances differently), then the page and the drawing must cover
// each other within a pixel: what the reference has and the page lacks,
// and what the page has in the glyph's box and the reference line lacks.

#include "GreyPage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace drvtest {

struct LetterRun {
    /// The TrueType file the reference glyphs come from.
    std::string fontFile;
    /// Pixels per em on the rendered page.
    double pixelsPerEm = 0;
    /// The codes are glyph indexes of the file, not Unicode.
    bool glyphIndexes = false;
    /// Advances as the hinted glyphs give them at `hintedPixelsPerEm`
    /// (a font the driver draws itself), instead of the outlines' own.
    double hintedPixelsPerEm = 0;
    std::vector<std::uint32_t> codes;
    /// The first glyph's origin on the baseline, in page pixels.
    double x = 0, y = 0;
    /// When not empty: each glyph's origin, in page pixels (one per code).
    std::vector<std::pair<double, double>> origins;
    /// The reference face only shares the printed face's metrics (a
    /// printer's resident face): its shapes differ, so only a letter far
    /// off or missing counts (approximateTolerance).
    bool approximate = false;
    /// Codes whose reference glyph is known to be shaped otherwise than the
    /// printed face's: held only to having ink where the glyph stands.
    std::vector<std::uint32_t> inkOnly;
    std::string label;
};

struct LetterVerdict {
    int glyphs = 0;   ///< glyphs with ink in the reference
    int wrong = 0;    ///< of those, the ones the page does not show
    std::string report; ///< one line per wrong glyph (empty when none)
    std::string error;  ///< the reference could not be drawn
    PixelBox inkBox;    ///< the reference line's ink where it was expected
};

struct LetterTolerance {
    /// How far the whole run may lie from where it was expected.
    int searchRun = 4;
    /// How far along the line one glyph may lie from where the glyphs
    /// before it put it (across it, a pixel). A glyph that fits only
    /// further off, up to a third of an em, is reported as placed wrong:
    /// an advance before it differs from the reference's.
    int searchGlyph = 2;
    /// The share of a glyph's ink that may miss on either side.
    double missing = 0.08;
    double extra = 0.1;
};

/// What a run drawn from a metric-compatible face is held to.
inline constexpr LetterTolerance approximateTolerance{4, 2, 0.5, 0.4};

/// The reference run's ink box in page pixels (all zero when nothing
/// draws); `error` says why it cannot be drawn.
PixelBox letterInkBox(const LetterRun& run, std::string& error);

/// Holds every glyph of `run` against `page` (an approximate run against
/// approximateTolerance, whatever `tolerance` says).
LetterVerdict checkLetters(const GreyPage& page, const LetterRun& run, const LetterTolerance& tolerance = {});

/// The text lines of a job text, page by page, as runs on a page rendered
/// at `dpi` whose printable area begins `originDots` (at 600 dpi) in from
/// the paper's corner, printed at `printerDpi` (where the bitmap font is
/// realized). The job draws at 600 dpi. Codes of a code page
/// become their Unicode characters. A TrueType run draws
/// from its file, a bitmap-font run from the module's bitmap face, a
/// resident face's run from a metric-compatible face when one is
/// installed; a run that cannot be drawn is named in `skipped`.
struct JobLetters {
    std::vector<std::vector<LetterRun>> pages;
    std::vector<std::string> skipped;
};
JobLetters lettersOfJob(const std::string& jobText, const std::string& baseDirectory, int dpi, int originDots,
                        int printerDpi = 600);
/// Appends the character `c` to a job text, in UTF-8 as job texts are read.
void appendUtf8(std::string& out, char32_t c);

/// The resolution a printer of `ownDpi` plays `jobText` at: the job's own
/// `set 362/249/323 N` line, else the printer's own.
int jobPrinterDpi(const std::string& jobText, int ownDpi);


/// The module's bitmap face.
inline constexpr const char* bitmapFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
/// A metric-compatible face for the resident face `name` ("NAME Bold" for
/// its bold); empty when none is installed.
std::string residentStandIn(const std::string& name);
/// The characters the stand-in of the resident face `name` shapes unlike
/// the printers' face (its metrics still agree).
std::vector<std::uint32_t> residentShapesThatDiffer(const std::string& name);

} // namespace drvtest
