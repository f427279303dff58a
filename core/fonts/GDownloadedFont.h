#pragma once
// The record of one font as the printer knows it: the name and id it was
// downloaded under, the codes sent, the printer memory it takes and the
// encoding its text must arrive in. A back-end subclasses it; the font
// implementation and the back-end's list reach it through counted
// GDownloadedFontRef handles, and the last handle deletes it.
//
// The record talks to its back-end only through reservePrinterMemory,
// releasePrinterMemory and removeFont. A record without a back-end (never
// given one, or invalidated when its list went) keeps its own counts but
// reserves, releases and removes nothing. Not persistable.

#include "GSparseBitSet.h"
#include "RWCString.h"

#include <cstdint>

class GDeviceFontDescription;
class GDownloadedFontRef;
class GPrinterLanguage;

class GDownloadedFont {
public:
    /// Values of kind.
    static constexpr std::int32_t residentFont = 1;
    static constexpr std::int32_t bitmapFont = 2;
    static constexpr std::int32_t trueTypeFont = 3;
    static constexpr std::int32_t postScriptTrueTypeFont = 4;

    /// For `backEnd` (not owned, may be null): empty name, no description,
    /// valid, font id -1, every count 0, kind 0, no codes, no references.
    explicit GDownloadedFont(GPrinterLanguage* backEnd) noexcept;
    GDownloadedFont(const GDownloadedFont&) = delete;
    GDownloadedFont& operator=(const GDownloadedFont&) = delete;
    /// Sends nothing to the printer.
    virtual ~GDownloadedFont();

    /// Marks the record invalid and forgets its back-end, which may be
    /// destroyed from now on: a font holding the record downloads afresh.
    virtual void invalidate();
    virtual void setKind(std::int32_t kind);
    /// Adds `bytes` to the memory and reserves them on the back-end.
    virtual void addMemory(std::uint32_t bytes);
    /// The resident font matched (not owned); null for a download.
    virtual void setDescription(GDeviceFontDescription* description);
    /// Nothing when no memory is held. Otherwise removes the font from the
    /// printer (not for a resident font), releases its memory on the
    /// back-end, and clears memory, glyph count and codes; name, id, kind,
    /// sequence, encoding and validity stay.
    virtual void unload();
    virtual void setFontId(std::int16_t id);
    virtual void addGlyphs(std::int16_t n);
    /// Use stamp; the lowest is the oldest.
    virtual void setSequence(std::uint32_t sequence);
    /// Encoding id in which text must be sent to the font.
    virtual void setEncoding(std::int32_t encoding);
    virtual void markCode(std::uint32_t code);
    virtual void unmarkCode(std::uint32_t code);
    virtual std::int32_t kind() const;
    virtual std::uint32_t memory() const;
    virtual std::int32_t isValid() const;
    virtual GDeviceFontDescription* description() const;
    virtual std::uint32_t sequence() const;
    virtual std::int16_t fontId() const;
    virtual std::int16_t glyphCount() const;
    virtual std::int32_t encoding() const;
    /// 1 when `code` was marked.
    virtual std::int32_t hasCode(std::uint32_t code) const;
    /// Calls `fn` (code, userData) for every marked code in ascending order;
    /// the last call's result, 0 when no code is marked.
    virtual std::int32_t forEachCode(GSparseBitSet::VisitFn fn, void* userData) const;

    /// The download name.
    const RWCString& name() const noexcept { return name_; }
    void setName(const RWCString& name) { name_ = name; }
    /// The back-end, null once invalidated.
    GPrinterLanguage* backEnd() const noexcept { return backEnd_; }
    /// What else decides the glyphs a download holds: the font file it was
    /// made from (0 unknown), which tells apart faces without a name, and
    /// the encoding of the texts whose codes it holds (-1 any), since codes
    /// of two encodings share one code space in the download.
    std::uint32_t fontSource() const noexcept { return fontSource_; }
    std::int32_t textEncoding() const noexcept { return textEncoding_; }
    void setGlyphKey(std::uint32_t fontSource, std::int32_t textEncoding) noexcept
    {
        fontSource_ = fontSource;
        textEncoding_ = textEncoding;
    }
    /// Number of GDownloadedFontRef handles.
    std::uint16_t references() const noexcept { return references_; }

protected:
    /// Memory and glyph count 0 and no codes, with nothing sent or
    /// released: for a subclass's own unload.
    void clearDownload() noexcept
    {
        memory_ = 0;
        glyphCount_ = 0;
        codes_.clear();
    }

private:
    friend class GDownloadedFontRef;

    GPrinterLanguage* backEnd_;
    RWCString name_;
    GDeviceFontDescription* description_ = nullptr;
    std::int32_t valid_ = 1;
    std::int16_t fontId_ = -1;
    std::int16_t glyphCount_ = 0;
    std::uint32_t memory_ = 0;
    std::uint32_t sequence_ = 0;
    std::int32_t kind_ = 0;
    std::int32_t encoding_ = 0;
    std::uint32_t fontSource_ = 0;
    std::int32_t textEncoding_ = -1;
    GSparseBitSet codes_;
    std::uint16_t references_ = 0;
};
