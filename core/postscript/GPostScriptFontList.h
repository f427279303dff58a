#pragma once
// The PostScript back-end's downloaded fonts for the life of the back-end
// object: one entry per font made known to the printer (resident, Type 3,
// Type 1 or Type 42), the encoding vectors sent in the current job, and a
// cursor to walk the entries. Entries stay from job to job; unloadAll at
// document end makes the next job send definitions and glyphs again.

#include "GDownloadedFontList.h"
#include "GSparseBitSet.h"

#include <cstdint>

class GFont;
class GPostScriptFontRef;

class GPostScriptFontList : public GDownloadedFontList {
public:
    GPostScriptFontList() noexcept = default;
    ~GPostScriptFontList() override;

    /// The first entry that suits `font` (face, italic, weight and character
    /// set, then the kind the font needs and the kind's own tests): a clone
    /// of its handle is attached to the font and returned (the font owns
    /// it). Null when none suits; Type 42 records are never matched here.
    /// A download must also hold the glyphs of the font's file and of text
    /// in `textEncoding` (-1 any): see holdsGlyphsFor.
    GPostScriptFontRef* findFor(GFont* font, std::int32_t textEncoding = -1);
    using GDownloadedFontList::findFor;
    /// Every record unloaded (entries stay) and no encoding sent.
    void unloadAll() override;
    /// As the base's; the cursor moves past the end.
    void clear() override;

    std::int32_t encodingSent(std::int32_t id) const noexcept;
    void markEncodingSent(std::int32_t id);

    /// The first entry's handle (null when empty); the cursor moves there.
    GPostScriptFontRef* first() noexcept;
    /// The handle after the cursor, moving it; null at the end.
    GPostScriptFontRef* next() noexcept;

private:
    GPostScriptFontRef* atCursor() const noexcept;

    GSparseBitSet encodings_;
    Entries::const_iterator cursor_ = entryList().end();
};
