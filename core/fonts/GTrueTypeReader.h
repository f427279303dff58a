#pragma once
// The reader of one TrueType font file, shared by every font that uses the
// file. The rendering side's subclass supplies raw access to the font data
// (table sizes, whole tables, parts of tables, glyph images and three
// platform queries); this class decides which tables are needed, caches
// whole tables and glyph outlines, finds outlines through `loca` and
// `glyf`, keeps a few metrics and maps character codes to glyphs.
//
// Every operation below `lock` runs with the reader locked (GTTFontFile
// does that); they call each other without locking again. Font data is
// untrusted: every offset is checked, sums are 64-bit, and the composite
// walk of one glyph reads each component glyph once, stops at depth 16 and
// at 4096 component copies in all.
//
// Stored form (after the GObject part): u32 version (1); u32 change
// counter; u32 id; u8 locFormat; two extra-metric records (i32, i16, i16,
// u16 each); numGlyphs, typoDescender, numberOfHMetrics and
// numOfLongVerMetrics each as an i32 known flag and a 16-bit value; the
// table cache and the glyph cache as polymorphic records (nil allowed).

#include "GClassIds.h"
#include "GObject.h"
#include "RWByteOrder.h"
#include "SfntTables.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class GDataBuffer;
class GGlyphCache;
class GLock;
class GTTTableCache;
struct GFontInfo;
struct GTTCmapChoice;

class GTrueTypeReader : public GObject {
public:
    static constexpr std::uint32_t storedVersion() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GTrueTypeReader; }

    /// Table indexes (the tag table's order).
    enum Table : std::uint32_t {
        cmap = 0,
        head,
        glyf,
        loca,
        maxp,
        mort,
        name,
        os2,
        post,
        cvt,
        edt0,
        edt1,
        cryp,
        fpgm,
        gdir,
        hdmx,
        hhea,
        hmtx,
        vhea,
        vmtx,
        kern,
        ltsh,
        gsub,
        prep,
        pclt
    };
    static constexpr std::uint32_t tableCount = 25;
    /// Tables of this size or more are never kept by readTable or readTablePart.
    static constexpr std::uint32_t tableCacheLimit = 250000;
    /// Composite glyphs nested deeper than this are refused.
    static constexpr int maxCompositeDepth = 16;
    /// A glyph whose composite tree holds more component copies than this
    /// (each copy of a shared component counted) is refused.
    static constexpr std::uint32_t maxCompositeComponents = 4096;

    /// The tag of table `index` as the platform receives it: the four tag
    /// bytes in file order read as a little-endian word (`cmap` is
    /// 0x70616D63); 0 for an index past the table.
    static std::uint32_t tagOf(std::uint32_t index) noexcept;

    ~GTrueTypeReader() override;

    // ---- Platform operations (the rendering side's subclass) -----------------------

    /// Takes the caches and cached metrics of another reader of the same font.
    virtual void merge(GTrueTypeReader& other);
    virtual std::int32_t queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t height, std::int32_t a,
                                            std::int32_t b) = 0;
    virtual std::int32_t queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t height,
                                            std::int32_t& value, std::int32_t a) = 0;
    /// A new buffer (the caller owns it) holding the whole table of `tag`;
    /// the bytes read, which must equal `size` for success.
    virtual std::uint32_t loadTable(std::uint32_t fontHandle, std::uint32_t tag, GDataBuffer*& buffer,
                                    std::uint32_t size) = 0;
    /// Copies `length` bytes at `offset` of the table into `destination`;
    /// the bytes copied (anything but `length` is a failure).
    virtual std::uint32_t loadTablePart(std::uint32_t fontHandle, std::uint32_t tag, std::uint32_t offset,
                                        std::uint8_t* destination, std::uint32_t length) = 0;
    /// The table's length in bytes, 0 when the font has no such table.
    virtual std::uint32_t platformTableSize(std::uint32_t fontHandle, std::uint32_t tag) = 0;
    /// Non-zero when the reader may keep tables and glyphs in its caches.
    virtual std::int32_t cachingAllowed() = 0;
    /// Renders a glyph image into a new buffer (the caller owns it); a
    /// non-null buffer counts as success.
    virtual std::int32_t renderGlyph(std::uint32_t fontHandle, std::int32_t useCache,
                                     std::uint16_t glyphOrCode, std::uint16_t code, GDataBuffer*& image,
                                     std::int32_t value5, std::int32_t value6, const GFontInfo& info) = 0;
    virtual std::int32_t platformGlyphQuery(std::uint32_t fontHandle, std::uint16_t code, std::uint16_t value,
                                            std::uint32_t value32, const GFontInfo& info) = 0;

    // ---- Outline access ------------------------------------------------------------

    /// The glyph's `glyf` bytes in `buffer` (a view of the cache, or owning,
    /// or an empty buffer for an empty outline; null on failure); returns
    /// their length. With `useCache` the outline is kept in the glyph cache.
    virtual std::uint32_t glyphData(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                                    GDataBuffer*& buffer);
    /// The glyph's offset within `glyf`; 0 when `loca` cannot be read.
    virtual std::uint32_t glyphOffset(std::uint32_t fontHandle, std::uint16_t glyph);
    /// Chooses the `cmap` subtable for `encoding`.
    virtual std::int32_t selectCmapSubtable(std::span<const std::uint8_t> cmapBytes, std::int32_t encoding,
                                            GTTCmapChoice& choice);

    // ---- Operations called with the reader locked ----------------------------------

    /// 1 when each of the ten required tables exists.
    std::int32_t hasRequiredTables(std::uint32_t fontHandle);
    /// The cached length, else the platform's.
    std::uint32_t tableSize(std::uint32_t fontHandle, std::uint32_t index);
    /// The whole table in `buffer` (a view when cached, else owning); its
    /// length, or 0 when missing or unreadable. A missing table that is
    /// cached as such gives an empty buffer the first time and no buffer
    /// afterwards; an unreadable one gives no buffer.
    std::uint32_t readTable(std::uint32_t fontHandle, std::uint32_t index, std::int32_t useCache,
                            GDataBuffer*& buffer);
    /// `length` bytes at `offset` into `destination`; `length`, else 0.
    std::uint32_t readTablePart(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t offset,
                                std::int32_t useCache, std::uint8_t* destination, std::uint32_t length);
    /// xMin, yMin, xMax, yMax of `head`; 8, or 0 when unreadable.
    std::int32_t boundingBox(std::uint32_t fontHandle, std::int16_t& xMin, std::int16_t& yMin,
                             std::int16_t& xMax, std::int16_t& yMax);
    /// numGlyphs of `maxp`; 1, or 0 when unreadable.
    std::int32_t glyphCount(std::uint32_t fontHandle, std::uint16_t& count);
    /// sTypoDescender of `OS/2`; 1 or 0.
    std::int32_t typoDescender(std::uint32_t fontHandle, std::int16_t& descender);
    /// Advance and left side bearing from `hhea`/`hmtx`; 1 or 0 (also 0
    /// when the font declares no long metrics).
    std::int32_t horizontalMetrics(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t& advance,
                                   std::int16_t& sideBearing);
    /// The same from `vhea`/`vmtx`.
    std::int32_t verticalMetrics(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t& advance,
                                 std::int16_t& sideBearing);
    /// Whether a code of `encoding` is converted to Unicode before a
    /// Unicode character map looks it up (the code pages); Unicode itself
    /// and the symbol set are looked up as they are.
    static constexpr bool convertsToUnicode(std::int32_t encoding) noexcept
    {
        return encoding != 16 && encoding != 3;
    }
    /// The glyph of a character code in an encoding; 0 when none. `maxp`,
    /// `OS/2`, `cmap` and the vertical form's table are parsed at the first
    /// code that needs them; later codes are answered from that.
    std::uint16_t glyphIndex(std::uint32_t fontHandle, std::int32_t vertical, std::uint16_t code,
                             std::int32_t encoding);
    /// Makes the glyph's outline (and, with `render`, its image) available;
    /// 1 on success. A composite's component glyphs are read once each; a
    /// tree beyond maxCompositeDepth or maxCompositeComponents, or one that
    /// contains itself, fails.
    std::int32_t prepareGlyph(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t code,
                              std::int32_t render, std::int32_t encoding, const GFontInfo& info,
                              std::int32_t isComponent);
    /// Loads the preloaded tables once; always 1.
    std::int32_t preloadTables(std::uint32_t fontHandle, std::int32_t characterSet);

    /// Table and glyph caches (created on first use). cacheTable takes the
    /// buffer; both return the cache's store count.
    std::uint32_t cacheTable(std::uint32_t index, GDataBuffer* buffer);
    /// A view of the cached table (the caller deletes the buffer object)
    /// and its length; null and 0 when not cached.
    std::uint32_t cachedTable(std::uint32_t index, GDataBuffer*& buffer) const;
    std::uint32_t cachedTablePart(std::uint32_t index, std::uint32_t offset, std::uint8_t* destination,
                                  std::uint32_t length) const;
    /// Takes both buffers (either may be null).
    std::uint32_t cacheGlyph(std::uint16_t glyph, GDataBuffer* data, GDataBuffer* image);
    /// 1 and a view of the cached outline or image; 0 and null otherwise.
    std::int32_t cachedGlyphData(std::uint16_t glyph, GDataBuffer*& buffer) const;
    std::int32_t cachedGlyphImage(std::uint16_t glyph, GDataBuffer*& buffer) const;

    void addSavingSession(std::uint32_t session);
    void removeSavingSession(std::uint32_t session);
    std::int32_t isSavingFor(std::uint32_t session) const;
    void addLoadingSession(std::uint32_t session);
    void removeLoadingSession(std::uint32_t session);
    std::uint32_t loadingSessionCount() const noexcept
    {
        return rwbytes::clampTo<std::uint32_t>(loading_.size());
    }

    std::uint32_t version() const noexcept { return version_; }
    void setVersion(std::uint32_t v) noexcept { version_ = v; }
    std::uint32_t id() const noexcept { return id_; }
    /// Holders: file handles and the pool's dictionary. Changed only with
    /// the reader locked.
    std::int16_t useCount() const noexcept { return useCount_; }
    void setUseCount(std::int16_t count) noexcept { useCount_ = count; }
    std::int32_t isPreloaded() const noexcept { return preloaded_; }
    const GTTTableCache* tableCache() const noexcept { return tableCache_; }
    const GGlyphCache* glyphCache() const noexcept { return glyphCache_; }

    /// Takes the reader's lock (not re-entrant). A failed acquire is fatal
    /// (301, source "ttftfile"), a failed release too (302).
    void lock();
    void unlock();
    std::int32_t isLocked() const noexcept { return lockHeld_.load(); }

    int isKindOf(RWClassID id) const override;
    /// The GObject part + 57 + both caches' records (6 each when absent).
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// A version other than 1 stops after the version word.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// GObject parts, locFormat, extra and cached metrics, and caches that
    /// are the same or equal. Id, change counter, sessions and use count
    /// take no part.
    int equalTo(const GObject* other) const override;

    struct ExtraMetrics {
        std::int32_t known = 0;
        std::int16_t a = 0;
        std::int16_t b = 0;
        std::uint16_t c = 0;
        bool operator==(const ExtraMetrics&) const = default;
    };
    /// Records kept for the platform subclass; never filled here.
    ExtraMetrics extraMetrics1;
    ExtraMetrics extraMetrics2;

protected:
    /// No id (the stored form gives one).
    GTrueTypeReader() noexcept;
    explicit GTrueTypeReader(std::uint32_t id) noexcept;
    /// The GObject part, id and cached metrics; fresh lock, no caches, no
    /// sessions, use count 0.
    GTrueTypeReader(const GTrueTypeReader& other) noexcept;
    GTrueTypeReader& operator=(const GTrueTypeReader&) = delete;

private:
    template <typename Out> void saveParts(Out& out) const;
    template <typename In> void restoreParts(In& in);
    void bumpVersion() noexcept { ++version_; }
    /// Reads the fields `range` of a `Record` that starts at `at` in table
    /// `index` into `record` (its other fields are left as they are); false
    /// when unreadable.
    template <typename Record>
    bool readRecordPart(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t at,
                        sfnttables::FieldRange range, std::int32_t useCache, Record& record);
    template <typename Record>
    bool readRecord(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t at, std::int32_t useCache,
                    Record& record);
    template <typename Record, typename Field>
    std::int32_t cachedValue(std::uint32_t fontHandle, std::uint32_t index, Field Record::*field,
                             std::int32_t& known, std::uint16_t& value);
    std::int32_t longMetrics(std::uint32_t fontHandle, std::uint32_t metrics, std::uint16_t count,
                             std::uint16_t glyph, std::uint16_t& advance, std::int16_t& sideBearing);
    std::int32_t locaEntry(std::uint32_t fontHandle, std::uint16_t glyph, std::uint32_t& offset,
                           std::uint32_t& next);
    struct CompositeWalk;
    enum class Outline : std::uint8_t { failed, empty, present };
    /// Caches the glyph's outline and those of its components.
    Outline prepareOutline(std::uint32_t fontHandle, std::uint16_t glyph, CompositeWalk& walk);
    std::uint16_t verticalForm(std::uint32_t fontHandle, std::uint16_t glyph);
    /// What glyphIndex has parsed of `maxp`, `OS/2`, `cmap` and the vertical
    /// table: read once, then every code is answered from it.
    struct CharacterTables;
    CharacterTables& characterTables();

    std::atomic<GLock*> lock_{nullptr};
    std::atomic<std::int32_t> lockHeld_{0};
    std::uint32_t version_ = 0;
    std::uint32_t id_ = 0;
    std::vector<std::uint32_t> saving_;
    std::vector<std::uint32_t> loading_;
    std::uint8_t locFormat_ = 255;
    std::int32_t numGlyphsKnown_ = 0;
    std::uint16_t numGlyphs_ = 0;
    std::int32_t typoDescenderKnown_ = 0;
    std::uint16_t typoDescender_ = 0;
    std::int32_t hMetricsKnown_ = 0;
    std::uint16_t numberOfHMetrics_ = 0;
    std::int32_t vMetricsKnown_ = 0;
    std::uint16_t numOfLongVerMetrics_ = 0;
    std::int16_t useCount_ = 0;
    std::int32_t preloaded_ = 0;
    GTTTableCache* tableCache_ = nullptr;
    GGlyphCache* glyphCache_ = nullptr;
    std::unique_ptr<CharacterTables> characterTables_;
};
