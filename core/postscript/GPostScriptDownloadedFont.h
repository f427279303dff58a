#pragma once
// One font as the PostScript back-end made it known to the printer: the
// shared download record with the outline units per em (download tag) and
// a value kept for the owner. Unloading always forgets the glyphs sent, also
// for fonts that hold no printer memory (Type 1 and Type 42), so the next
// job sends them again.

#include "GDownloadedFont.h"

#include <cstdint>

class GPostScriptDownloadedFont : public GDownloadedFont {
public:
    explicit GPostScriptDownloadedFont(GPrinterLanguage* backEnd) noexcept : GDownloadedFont(backEnd) {}
    ~GPostScriptDownloadedFont() override;

    /// The base's unload when memory is held; then, in any case, glyph
    /// count 0 and no codes.
    void unload() override;

    std::uint32_t addedValue() const noexcept { return addedValue_; }
    void setAddedValue(std::uint32_t value) noexcept { addedValue_ = value; }
    /// Outline units per em of the font.
    std::int16_t downloadTag() const noexcept { return downloadTag_; }
    void setDownloadTag(std::int16_t tag) noexcept { downloadTag_ = tag; }

private:
    std::uint32_t addedValue_ = 0;
    std::int16_t downloadTag_ = 0;
};
