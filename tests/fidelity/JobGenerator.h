#pragma once
// Random fidelity jobs from a seed: the same seed and features give the
// same job text, so a failing seed is a reproducible job. Each job also
// says where it may print ink, where it must, where it must not, and
// which text it drew (its own text lines, read back by LetterCheck).
//
// Every feature can be switched off on its own, so a run includes only
// what the printers print correctly today and a mended fault is one name
// more in the list.

#include <cstdint>
#include <string>
#include <vector>

namespace drvtest {

enum class JobFeature : unsigned {
    trueType,           ///< TrueType text, Unicode codes (encoding 16)
    severalFaces,       ///< more than one TrueType face or size in a job
    trueTypeGlyphIndex, ///< TrueType text as glyph indexes (encoding 1)
    accented,           ///< accented letters in text
    bitmapText,         ///< the module's bitmap font (encoding 1)
    residentText,       ///< printer fonts (encoding 4)
    residentOtherEncoding, ///< printer fonts in encoding 1
    slopedText,         ///< glyphs placed one by one along a slope
    shapes,             ///< every shape with every cap, join and fill rule
    openWithoutPen,     ///< lines and curves drawn with no pen (nothing prints)
    grey,               ///< grey pens and brushes
    colour,             ///< colours other than black and grey
    clipRect,
    clipPathInside,     ///< clip to a path, keep inside
    clipPathOutside,    ///< clip to a path, keep outside
    clipCurvedPath,     ///< rounded rectangles and curves in clip paths
    scanLines,
    image,
    imageWithoutBrush,  ///< images drawn while no brush is selected
    imageMirrored,
    imageNearEdge,      ///< images within 1/4 inch of the printable area's top or left edge
    imageOffPage,       ///< images partly left of, above or beyond the printable area
    patternOpaque,
    patternTransparent,
    papers,             ///< Legal, A4 and the custom size besides Letter
    landscape,          ///< 90 degrees
    upsideDown,         ///< 180 degrees
    reversedLandscape,  ///< 270 degrees
    nUp,
    booklet,
    duplex,
    copies,
    count
};

/// The feature's name in feature lists ("truetype", "clip-outside", ...).
const char* featureName(JobFeature f);

struct JobFeatures {
    std::vector<bool> on = std::vector<bool>(static_cast<std::size_t>(JobFeature::count), false);
    bool has(JobFeature f) const { return on[static_cast<std::size_t>(f)]; }
    void set(JobFeature f, bool value = true) { on[static_cast<std::size_t>(f)] = value; }
    /// Everything named in `list` ("all", or names separated by commas or
    /// spaces; a name after '-' is switched off); `error` names a name
    /// that is not a feature.
    static JobFeatures parse(const std::string& list, std::string& error);
    std::string names() const;
};

/// A box in job coordinates: dots at 600 dpi from the printable area's corner.
struct JobBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string what;
};

struct JobPageExpectation {
    std::vector<JobBox> mayInk;  ///< ink only inside these
    std::vector<JobBox> mustInk; ///< each holds some ink
    std::vector<JobBox> blank;   ///< each holds none
};

struct GeneratedJob {
    std::uint64_t seed = 0;
    /// The job text without a printer line.
    std::string text;
    /// Files the job text names (PBM images and tiles): name, bytes. They
    /// go into the folder the job is played from.
    std::vector<std::pair<std::string, std::string>> files;

    const char* paperName = "Letter";
    int paperWidth = 850, paperHeight = 1100; ///< hundredths of an inch, portrait
    int originDots = 150;                     ///< printable area's corner from the paper's, 600 dpi
    int orientation = 0;                      ///< 0, 90, 180, 270
    int pages = 0;                            ///< pages the job draws
    int copies = 1;
    int nUp = 1;
    bool booklet = false;
    bool duplex = false;
    /// Pages and cells are moved and scaled by a page filter: only the
    /// languages are compared, not the job's boxes and letters.
    bool filtered() const { return nUp > 1 || booklet; }
    /// Pages the printer prints when known (0 when not).
    int printedPages = 0;
    std::vector<JobPageExpectation> expected; ///< per page the job draws
    std::vector<std::string> used;            ///< features this job took
};

GeneratedJob generateJob(std::uint64_t seed, const JobFeatures& features);

} // namespace drvtest
