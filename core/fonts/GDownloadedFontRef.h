#pragma once
// A counted handle to a GDownloadedFont. Each back-end subclasses it and
// makes further handles with clone; every handle raises the record's count
// by one, and the handle that brings it back to 0 deletes the record, so a
// font implementation and a download list may each outlive the other.
// Not persistable.

#include "GDownloadedFont.h"

#include <cstdint>

class GDownloadedFontRef {
public:
    /// Refers to `font` (not null), whose count rises by 1.
    explicit GDownloadedFontRef(GDownloadedFont* font) noexcept;
    GDownloadedFontRef(const GDownloadedFontRef&) = delete;
    GDownloadedFontRef& operator=(const GDownloadedFontRef&) = delete;
    /// Lowers the count; deletes the record at 0.
    virtual ~GDownloadedFontRef();

    // Forwarded to the record.
    virtual std::int32_t kind() const;
    virtual std::uint32_t memory() const;
    virtual GDeviceFontDescription* description() const;
    virtual std::int16_t fontId() const;
    virtual std::int16_t glyphCount() const;
    virtual std::uint32_t sequence() const;
    virtual std::int32_t encoding() const;
    virtual std::int32_t hasCode(std::uint32_t code) const;
    virtual std::int32_t forEachCode(GSparseBitSet::VisitFn fn, void* userData) const;
    virtual std::int32_t isValid() const;
    virtual void invalidate();
    /// A new handle of the back-end's own class to the same record.
    virtual GDownloadedFontRef* clone() const = 0;
    virtual void setKind(std::int32_t kind);
    virtual void addMemory(std::uint32_t bytes);
    virtual void setDescription(GDeviceFontDescription* description);
    virtual void unload();
    virtual void setFontId(std::int16_t id);
    virtual void addGlyphs(std::int16_t n);
    virtual void setSequence(std::uint32_t sequence);
    virtual void setEncoding(std::int32_t encoding);
    virtual void markCode(std::uint32_t code);
    virtual void unmarkCode(std::uint32_t code);

    /// The record's download name.
    const RWCString& name() const noexcept { return font_->name(); }
    void setName(const RWCString& name) { font_->setName(name); }
    /// The record, owned by its handles.
    GDownloadedFont* font() const noexcept { return font_; }

private:
    GDownloadedFont* font_;
};
