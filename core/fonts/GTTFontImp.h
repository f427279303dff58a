#pragma once
// A TrueType font implementation: a bitmap implementation that also holds
// a GTTFontFile handle on the shared reader of its font file, obtained from
// the font-file pool by the platform font handle. Through it the font
// offers whole tables, glyph outlines, glyph indexes and metrics to the
// back-ends that download TrueType data.
//
// An implementation without a file handle, or whose handle has no reader,
// answers every TrueType operation with the failure value (0, no buffer).
//
// Stored form: the GBitmapFontImp form, u32 version (1), the file handle as
// a polymorphic record (nil when there is none).

#include "GBitmapFontImp.h"
#include "GClassRegistration.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class GDataBuffer;
class GTTFontFile;

class GTTFontImp : public GBitmapFontImp {
    GOBJECT_DECLARE(GTTFontImp)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No file handle (a restore gives one).
    GTTFontImp() noexcept;
    /// The bitmap implementation, then the pool's handle for `fontHandle`
    /// (none without a pool).
    GTTFontImp(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request);
    /// The GBitmapFontImp part; the copy starts without a file handle.
    GTTFontImp(const GTTFontImp& other) noexcept;
    /// Deletes the file handle (releasing the reader) first.
    ~GTTFontImp() override;

    // ---- TrueType operations ------------------------------------------------------
    virtual std::uint32_t readTable(std::uint32_t index, std::int32_t useCache, GDataBuffer*& buffer);
    virtual std::uint32_t readTablePart(std::uint32_t index, std::uint32_t offset, std::int32_t useCache,
                                        std::uint8_t* destination, std::uint32_t length);
    virtual std::uint32_t glyphData(std::int32_t useCache, std::uint16_t glyph, GDataBuffer*& buffer);
    virtual std::int32_t glyphImage(std::int32_t useCache, std::uint16_t glyph, std::uint16_t value,
                                    GDataBuffer*& image, std::int32_t value5, std::int32_t value6,
                                    const GFontInfo& info);
    virtual std::int32_t platformGlyphQuery(std::uint16_t code, std::uint16_t value, std::uint32_t value32,
                                            const GFontInfo& info);
    virtual std::uint32_t glyphOffset(std::uint16_t glyph);
    virtual std::int32_t boundingBox(std::int16_t& xMin, std::int16_t& yMin, std::int16_t& xMax,
                                     std::int16_t& yMax);
    /// With the font's isVertical as the vertical flag.
    virtual std::uint16_t glyphIndex(std::uint16_t code, std::int32_t encoding);
    virtual std::int32_t glyphCount(std::uint16_t& count);
    virtual std::int32_t typoDescender(std::int16_t& descender);
    virtual std::int32_t horizontalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                           std::int16_t& sideBearing);
    virtual std::int32_t verticalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                         std::int16_t& sideBearing);
    virtual std::uint32_t tableSize(std::uint32_t index);

    GTTFontFile* fontFile() const noexcept { return fontFile_; }
    /// Adopts `file` (null allowed) in place of the held handle.
    void setFontFile(GTTFontFile* file);

    // ---- GFontImp operations ------------------------------------------------------
    /// Bitmap glyphs and TrueType data (3).
    std::uint16_t downloadKinds() const override;
    /// 1 when the ten required tables exist.
    std::int32_t isComplete() const override;
    /// Marks the implementation, then the reader for `session` (entering
    /// it in the pool's dictionary).
    void markForSaving(std::uint32_t session) override;
    /// The reader's queries at the font's height.
    std::int32_t queryAtCellHeight1(std::int32_t a, std::int32_t b) override;
    /// `a` starts as the font's ascent.
    std::int32_t queryAtCellHeight2(std::int32_t a, std::int32_t b) override;
    /// The widths of the font's own codes (its request's encoding, Unicode):
    /// a code-page text is converted to Unicode first, through the process's
    /// converter as the glyph choice converts it, so each code takes the
    /// width of the glyph that prints. Other texts as GFontImp measures them.
    std::int32_t widthsForText(const GTextString& text, Widths& widths) override;
    /// Preloads the reader's tables for the font's character set; 1.
    std::int32_t prepareDownload() override;
    /// Prepares the glyph of `code`; `characterSet` non-zero also renders it.
    std::int32_t prepareGlyph(std::uint16_t code, std::int32_t characterSet) override;
    /// With bit 1 of `kinds`: codes 32 to 255, every one tried.
    std::int32_t prepareRange(std::uint16_t kinds, std::int32_t characterSet) override;
    /// With bit 1 of `kinds`: the outline of every code of `text` in its
    /// encoding, every one tried; no image is rendered here.
    std::int32_t prepareText(const GTextString& text, std::uint16_t kinds) override;
    /// Off unless the rendering side asks: while on, a code prepared with
    /// success is not prepared again for the same character-set argument
    /// (its reader keeps what preparing loaded), so a font used for a whole
    /// job walks each glyph once. Turning it off forgets what was prepared.
    void setRemembersPrepared(bool remember);

    /// GBitmapFontImp's size + 4 + the file handle's record (6 when none).
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// The bitmap comparison, then file handles that are the same or equal.
    int equalTo(const GObject* other) const override;

private:
    /// The outline of `code` in `encoding`, its components included.
    std::int32_t prepareOutline(std::uint16_t code, std::int32_t encoding);
    bool preparedBefore(std::uint16_t code, std::int32_t characterSet) const;
    void rememberPrepared(std::uint16_t code, std::int32_t characterSet);
    void forgetPrepared();

    GTTFontFile* fontFile_ = nullptr;
    // Codes whose glyph this implementation prepared, by character-set
    // argument, while it remembers them. Never stored or copied.
    bool remembersPrepared_ = false;
    mutable std::mutex preparedMutex_;
    std::map<std::int32_t, std::vector<std::uint64_t>> prepared_;
    // The same for codes whose outline only was prepared (text).
    std::map<std::int32_t, std::vector<std::uint64_t>> outlined_;
};
