#pragma once
// The shared implementation behind GFont handles: everything that describes
// a realized font (its GFontInfo and GFontRequest), the platform font
// handle, the glyph source that answers width queries, the codes used in
// text and the record of the font as downloaded to the printer. Handles and
// the session's font database share it through `shareCount`; the holder
// that lowers the count to 0 deletes it. The concrete implementations
// (bitmap and TrueType) prepare glyphs; the base prepares none.
//
// Stored form (after the GObject part): u32 version (1); the GFontInfo
// fields in order (face name as a string); the escapement and orientation
// angles as i32 whole degrees truncated toward zero; requested weight,
// styles and flags; the third angle (i32 degrees); both request values; the
// glyph source as a polymorphic record (nil allowed); u32 unique id; u32
// glyph count. Share count, mark, used codes, download record, font number
// and user value are not stored.

#include "GAngle.h"
#include "GArrayBuffer.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GObject.h"
#include "GSparseBitSet.h"

#include <cstdint>

class GDownloadedFontRef;
class GFontGlyphSource;
class GTextString;

class GFontImp : public GObject {
public:
    using Widths = GArrayBuffer<std::int16_t>;
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GFontImp; }
    /// downloadKinds bits.
    static constexpr std::uint16_t bitmapGlyphs = 1u << 0;
    static constexpr std::uint16_t trueTypeData = 1u << 1;

    /// Nothing counted, no glyph source, no download record, unique id 0
    /// (restore fills it).
    GFontImp() noexcept;
    /// Copies the records and the handle; share count, glyph count, mark
    /// and user value 0; a glyph source from the platform services (none
    /// without them); a unique id from GFontDatabase::nextUniqueId.
    GFontImp(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request);
    /// Copies the GObject part only; the rest as the default constructor.
    GFontImp(const GFontImp& other) noexcept;
    GFontImp& operator=(const GFontImp&) = delete;
    /// Deletes the glyph source and lets go of the download record.
    ~GFontImp() override;

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    /// 1 for 852 and 751.
    int isKindOf(RWClassID id) const override;

    // ---- Stored form and comparison --------------------------------------------

    /// The GObject part + 118 + the face name's length + the glyph source's
    /// record (6 when there is none).
    std::uint32_t binaryStoreSize() const override;
    /// A version other than 1 stops after the version word. The font handle
    /// becomes 0; a stored glyph source replaces the held one.
    GSTORED_FORM
    /// The GObject parts, every GFontInfo field, the escapement and
    /// orientation angles, requested weight, styles and both request values,
    /// and glyph sources that are the same object or equal. Flags, third
    /// angle, handle, counts, id and download state take no part.
    int equalTo(const GObject* other) const override;

    // ---- Font operations -----------------------------------------------------------

    /// What the implementation can download: bitmapGlyphs, trueTypeData.
    /// The base can download nothing and answers 0.
    virtual std::uint16_t downloadKinds() const;
    /// 1 when the implementation can supply its glyphs; the base answers 0.
    virtual std::int32_t isComplete() const;
    virtual const GFontInfo& info() const;
    virtual const GFontRequest& request() const;
    virtual std::uint32_t fontHandle() const;
    virtual std::int16_t xResolution() const;
    virtual std::int16_t yResolution() const;
    virtual std::int16_t ascent() const;
    virtual std::int16_t internalLeading() const;
    virtual std::int16_t externalLeading() const;
    virtual std::int32_t isItalic() const;
    virtual std::int32_t isUnderline() const;
    virtual std::int32_t isStrikeOut() const;
    virtual std::uint16_t weight() const;
    virtual std::int32_t characterSet() const;
    virtual float xScale() const;
    virtual float yScale() const;
    virtual std::int16_t height() const;
    virtual std::int32_t extraValue1() const;
    virtual std::int32_t extraValue2() const;
    virtual std::int16_t averageCharWidth() const;
    virtual std::int16_t maxCharWidth() const;
    virtual std::uint16_t firstChar() const;
    virtual std::uint16_t lastChar() const;
    virtual std::uint16_t defaultChar() const;
    virtual std::uint16_t breakChar() const;
    virtual const RWCString& faceName() const;
    virtual std::int32_t isVertical() const;
    /// Copy the angle into `out` and return it.
    virtual GAngle& escapementAngle(GAngle& out) const;
    virtual GAngle& orientationAngle(GAngle& out) const;
    virtual GAngle& thirdAngle(GAngle& out) const;
    virtual std::int32_t requestedItalic() const;
    virtual std::int32_t requestedUnderline() const;
    virtual std::int32_t requestedStrikeOut() const;
    virtual std::uint16_t requestedWeight() const;
    virtual std::uint32_t requestFlags() const;
    /// Marks the implementation for the font database's next save.
    virtual void markForSaving(std::uint32_t sessionHandle);
    /// Takes over resources of an equal implementation the database is about
    /// to drop; the base takes nothing.
    virtual void adoptResources(GFontImp* other);
    /// One more prepared glyph, unless glyphs are not counted (-1); the count.
    virtual std::int32_t countNewGlyph();
    /// The width of every code of `text`, at its position in `widths`; a code
    /// the font does not answer gets the default character's width. 1 on
    /// success; 0 when `widths` is too short, there is no glyph source or
    /// the default width is needed and not answered (the array is then
    /// partly filled).
    virtual std::int32_t widthsForText(const GTextString& text, Widths& widths);
    /// The width of every code first..last at position code - first; codes
    /// outside firstChar..lastChar get the default width. 1 on success; 0
    /// when last < first, `widths` has fewer than last - first + 1 elements,
    /// there is no glyph source or a needed default width is not answered.
    virtual std::int32_t widthsForRange(std::uint16_t first, std::uint16_t last, Widths& widths);
    /// The glyph source's queries at the cell height (height +
    /// internalLeading); 0 without a glyph source.
    virtual std::int32_t queryAtCellHeight1(std::int32_t a, std::int32_t b);
    virtual std::int32_t queryAtCellHeight2(std::int32_t a, std::int32_t b);
    /// Prepares the implementation for download; the base answers 1.
    virtual std::int32_t prepareDownload();
    /// Glyph preparation of the concrete implementations, for the kinds of
    /// `kinds` they handle; 1 on success. The base prepares nothing and
    /// answers 0.
    virtual std::int32_t prepareGlyph(std::uint16_t code, std::int32_t characterSet);
    /// Codes 32 to 255.
    virtual std::int32_t prepareRange(std::uint16_t kinds, std::int32_t characterSet);
    /// Every code of `text`.
    virtual std::int32_t prepareText(const GTextString& text, std::uint16_t kinds);
    /// The number a back-end uses in download names.
    virtual std::uint16_t fontNumber() const;
    virtual void setFontNumber(std::uint16_t number);
    /// A value kept for a back-end; never stored.
    virtual std::uint32_t userValue() const;
    virtual void setUserValue(std::uint32_t value);

    // ---- Not virtual ---------------------------------------------------------------

    void setFontHandle(std::uint32_t handle) noexcept { fontHandle_ = handle; }
    /// The record a back-end attached, or null (still owned here).
    GDownloadedFontRef* downloadedFont() const noexcept { return downloadedFont_; }
    /// Adopts `reference` (null allowed; a held one is deleted) and returns it.
    GDownloadedFontRef* setDownloadedFont(GDownloadedFontRef* reference);
    /// Hands the record to the caller, who deletes it; null is left.
    GDownloadedFontRef* takeDownloadedFont() noexcept;
    /// Marks every code of `text` as used; the number of codes.
    std::int32_t markUsedCodes(const GTextString& text);
    /// prepareGlyph for every used code in ascending order. 0 when no code
    /// is used or the last preparation failed; otherwise prepareDownload's
    /// result.
    std::int32_t prepareUsedGlyphs();
    std::int16_t downloadTag() const noexcept { return info_.downloadTag; }
    void setDownloadTag(std::int16_t tag) noexcept { info_.downloadTag = tag; }
    /// 1 once marked for saving; the font database reads and clears it.
    std::int32_t markedForSaving() const noexcept { return markedForSaving_; }
    void clearMarkForSaving() noexcept { markedForSaving_ = 0; }
    /// Glyphs prepared so far; -1 when glyphs are not counted.
    std::int32_t glyphCount() const noexcept { return glyphCount_; }
    void setGlyphCount(std::int32_t count) noexcept { glyphCount_ = count; }
    /// The key under which the font database holds the implementation.
    std::uint32_t uniqueId() const noexcept { return uniqueId_; }
    GFontGlyphSource* glyphSource() const noexcept { return glyphSource_; }
    /// Adopts `source` (null allowed); a held one is deleted.
    void setGlyphSource(GFontGlyphSource* source);
    const GSparseBitSet& usedCodes() const noexcept { return usedCodes_; }

    /// Share counting of handles and the font database. releaseShare
    /// returns the count left; the holder that sees 0 deletes the
    /// implementation.
    std::int16_t shareCount() const noexcept { return shareCount_; }
    void addShare() noexcept { ++shareCount_; }
    std::int16_t releaseShare() noexcept { return --shareCount_; }
    /// Sets the count outright; for the font database's restore and purge.
    void setShareCount(std::int16_t count) noexcept { shareCount_ = count; }

private:
    std::int32_t defaultWidth(std::int16_t& width);

    std::int32_t markedForSaving_ = 0;
    std::uint32_t fontHandle_ = 0;
    std::int32_t glyphCount_ = 0;
    std::uint32_t uniqueId_ = 0;
    std::int16_t shareCount_ = 0;
    GFontInfo info_;
    GFontRequest request_;
    GFontGlyphSource* glyphSource_ = nullptr;
    GDownloadedFontRef* downloadedFont_ = nullptr;
    GSparseBitSet usedCodes_;
    std::uint16_t fontNumber_ = 0;
    std::uint32_t userValue_ = 0;
};
