#pragma once
// A font of a print job: a light handle over a shared GFontImp, bound to
// the render session that owns its platform handle. Handles share the
// implementation through its share count: each handle holds one share, and
// the handle that lowers the count to 0 deletes the implementation; any
// other handle that goes sets the platform font handle to 0 (the handle
// belonged to the rendering call that made the font).
//
// Stored form (after the GObject part): u32 version (1), u32 session
// handle, u32 unique id of the implementation, u32 its glyph count. A
// handle without session or implementation stores 0, 0, 0. The font data
// itself is stored once per session by the font database: saving a bound
// handle marks its implementation and registers it in the session's
// database. A restored handle finds its session through the driver server
// and its implementation in that session's database, which hands it out
// only with at least the stored glyph count; otherwise (no driver server,
// no such session, no such implementation, too few glyphs) the handle
// stays without implementation. The three stored values stay readable
// (restoredSessionHandle and the like).

#include "GFontImp.h"
#include "GObject.h"

#include <cstdint>

class GRenderSession;

class GFont : public GObject {
public:
    using Widths = GFontImp::Widths;
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GFont; }

    /// No implementation, no session.
    GFont() noexcept = default;
    /// Takes a share of `implementation` (null allowed); bound to `session`
    /// (not owned).
    GFont(GFontImp* implementation, GRenderSession* session) noexcept;
    /// Shares the implementation (one share more) and the session.
    GFont(const GFont& other) noexcept;
    /// Lets go of its share and takes one of the other's implementation.
    GFont& operator=(const GFont& other) noexcept;
    /// Lets go of its share: the last one deletes the implementation, any
    /// other sets the implementation's font handle to 0.
    ~GFont() override;

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    /// 1 for 851 and 751.
    int isKindOf(RWClassID id) const override;

    /// The GObject part + 16.
    std::uint32_t binaryStoreSize() const override;
    /// Marks the implementation for saving with the session's handle,
    /// writes the handle, the unique id and the glyph count (0, 0, 0 without
    /// session or implementation) and registers the implementation in the
    /// session's font database.
    /// A version other than 1 stops after the version word. Otherwise the
    /// handle lets go of its implementation and binds to the session and
    /// implementation the three stored values name (see above).
    GSTORED_FORM
    /// The GObject parts, and one shared implementation or equal
    /// implementations. A handle without implementation equals only another
    /// one without.
    int equalTo(const GObject* other) const override;

    /// The shared implementation, or null.
    GFontImp* implementation() const noexcept { return implementation_; }
    /// Binds the font to `session` (not owned) and returns the previous one.
    GRenderSession* setSession(GRenderSession* session) noexcept;
    GRenderSession* session() const noexcept { return session_; }
    /// Shares `implementation` (null allowed) in place of the held one; for
    /// the font database's binding of a restored handle.
    void setImplementation(GFontImp* implementation) noexcept;
    /// The values the last restore read; 0 when none was read.
    std::uint32_t restoredSessionHandle() const noexcept { return restoredSession_; }
    std::uint32_t restoredUniqueId() const noexcept { return restoredUniqueId_; }
    std::uint32_t restoredGlyphCount() const noexcept { return restoredGlyphCount_; }

    // ---- Font operations (forwarded; 0 or empty without implementation) ------

    /// The implementation's download kinds; 0 without one.
    virtual std::uint16_t downloadKinds() const;
    /// The implementation's answer; 0 without one.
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
    virtual GAngle& escapementAngle(GAngle& out) const;
    virtual GAngle& thirdAngle(GAngle& out) const;
    virtual GAngle& orientationAngle(GAngle& out) const;
    virtual std::int32_t requestedItalic() const;
    virtual std::int32_t requestedUnderline() const;
    virtual std::int32_t requestedStrikeOut() const;
    virtual std::uint16_t requestedWeight() const;
    virtual std::uint32_t requestFlags() const;
    virtual std::int32_t widthsForText(const GTextString& text, Widths& widths);
    virtual std::int32_t widthsForRange(std::uint16_t first, std::uint16_t last, Widths& widths);
    virtual std::int32_t queryAtCellHeight1(std::int32_t a, std::int32_t b);
    virtual std::int32_t queryAtCellHeight2(std::int32_t a, std::int32_t b);
    virtual std::uint16_t fontNumber() const;
    virtual void setFontNumber(std::uint16_t number);
    virtual std::uint32_t userValue() const;
    virtual void setUserValue(std::uint32_t value);

    // ---- Not virtual ---------------------------------------------------------------

    void setFontHandle(std::uint32_t handle) noexcept;
    GDownloadedFontRef* downloadedFont() const noexcept;
    GDownloadedFontRef* setDownloadedFont(GDownloadedFontRef* reference);
    GDownloadedFontRef* takeDownloadedFont() noexcept;
    std::int32_t markUsedCodes(const GTextString& text);
    std::int32_t prepareUsedGlyphs();
    std::int16_t downloadTag() const noexcept;
    void setDownloadTag(std::int16_t tag) noexcept;
    /// 1 at once when the request asks for no glyph preparation; else
    /// prepareDownload (any result but 1 gives 0), then prepareText's result.
    /// 0 without implementation.
    std::int32_t prepareGlyphs(const GTextString& text, std::uint16_t kinds);
    /// The same with prepareRange.
    std::int32_t prepareGlyphs(std::uint16_t kinds, std::int32_t characterSet);

private:
    void releaseImplementation() noexcept;
    void bindRestored();

    GFontImp* implementation_ = nullptr;
    GRenderSession* session_ = nullptr;
    std::uint32_t restoredSession_ = 0;
    std::uint32_t restoredUniqueId_ = 0;
    std::uint32_t restoredGlyphCount_ = 0;
};
