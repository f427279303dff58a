#pragma once
// A counted handle on a PostScript download record.

#include "GDownloadedFontRef.h"
#include "GPostScriptDownloadedFont.h"

class GPostScriptFontRef : public GDownloadedFontRef {
public:
    /// A handle on a new record owned by `backEnd`'s handles.
    explicit GPostScriptFontRef(GPrinterLanguage* backEnd)
        : GDownloadedFontRef(new GPostScriptDownloadedFont(backEnd))
    {
    }
    /// One more handle on `record` (not null).
    explicit GPostScriptFontRef(GPostScriptDownloadedFont* record) noexcept : GDownloadedFontRef(record) {}
    ~GPostScriptFontRef() override = default;

    GDownloadedFontRef* clone() const override { return new GPostScriptFontRef(record()); }

    GPostScriptDownloadedFont* record() const noexcept
    {
        return static_cast<GPostScriptDownloadedFont*>(font());
    }
    std::int16_t downloadTag() const noexcept { return record()->downloadTag(); }
    void setDownloadTag(std::int16_t tag) noexcept { record()->setDownloadTag(tag); }
    std::uint32_t addedValue() const noexcept { return record()->addedValue(); }
    void setAddedValue(std::uint32_t value) noexcept { record()->setAddedValue(value); }
};
