#pragma once
// The PCL 5e back-end's list of the fonts it downloaded or matched to a
// printer font. A later font finds the earlier record when face name,
// italic, weight and character set agree and the record is of the kind the
// font would get (1 resident when bit 1 of the request flags is set, else
// 3 TrueType when the font downloads TrueType data, else 2 bitmap), and:
//  - resident: the printer font is scalable, or the size agrees;
//  - TrueType: the font downloads TrueType data and the vertical flag agrees;
//  - bitmap: the font downloads bitmaps and the size agrees;
// where the size is height, requested italic and weight, vertical flag,
// orientation angle and both scales. A download must also hold the glyphs
// of the text: made from the same font file and for text of the same
// encoding (GDownloadedFontList::holdsGlyphsFor), since glyph indexes and
// characters share the download's code space.

#include "GDownloadedFontList.h"

#include <cstdint>

class GFont;
class GPcl5eDownloadedFont;

class GPcl5eDownloadedFontList : public GDownloadedFontList {
public:
    GPcl5eDownloadedFontList() noexcept = default;

    /// The first entry serving `font` for text in `textEncoding`: a clone
    /// of its handle is attached to the font (which owns it) and returned;
    /// null when none serves.
    GDownloadedFontRef* findFor(GFont& font, std::int32_t textEncoding = -1);
    /// The same matching for a font with both download kinds; the list's
    /// own handle (not attached), or null.
    GDownloadedFontRef* findFor(const GFontInfo& info, const GFontRequest& request) override;
    /// As unloadOldest, among the bitmap and TrueType downloads last used
    /// before `sequence`, passing over `keep`; the bytes freed, 0 when none.
    std::uint32_t unloadOldestBefore(std::uint32_t sequence, const GPcl5eDownloadedFont* keep);

private:
    const Entry* match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds,
                       std::uint32_t fontSource = 0, std::int32_t textEncoding = -1) const;
};
