#pragma once
// A handle on a shared TrueType reader. Every TrueType font implementation
// holds one; each handle counts as one of the reader's holders, and the
// last holder to go deletes the reader (through the font-file pool). Every
// operation holds the reader's lock for the whole reader call.
//
// A handle without a reader (default-constructed, or restored after the
// pool dropped the reader) answers every operation with the failure value
// (0, or no buffer) and stores id 0 and version 0.
//
// Stored form (after the GObject part): u32 version (1), u32 reader id,
// u32 reader change counter. Restoring binds to the pool's reader of that
// id whose change counter is at least the stored one.

#include "GCacheUse.h"
#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GDataBuffer;
class GFontFilePool;
class GTrueTypeReader;
struct GFontInfo;

class GTTFontFile : public GObject {
    GOBJECT_DECLARE(GTTFontFile)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No reader and no pool.
    GTTFontFile() noexcept;
    /// A holder of `reader` (its use count rises under its lock).
    GTTFontFile(GFontFilePool* pool, GTrueTypeReader* reader);
    /// Another holder of the same reader.
    GTTFontFile(const GTTFontFile& other);
    GTTFontFile& operator=(const GTTFontFile&) = delete;
    /// Gives the reader back (pool lock first, then the reader's); without
    /// a pool the reader is released directly.
    ~GTTFontFile() override;

    GTrueTypeReader* reader() const noexcept { return reader_; }
    GFontFilePool* pool() const noexcept { return pool_; }

    std::int32_t hasRequiredTables(std::uint32_t fontHandle);
    std::int32_t queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t height, std::int32_t a,
                                    std::int32_t b);
    std::int32_t queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t height, std::int32_t& value,
                                    std::int32_t a);
    std::uint32_t readTablePart(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t offset,
                                std::int32_t useCache, std::uint8_t* destination, std::uint32_t length);
    /// `buffer` receives a view of the cached table or an owning buffer; the
    /// caller deletes the buffer object.
    std::uint32_t readTable(std::uint32_t fontHandle, std::uint32_t index, std::int32_t useCache,
                            GDataBuffer*& buffer);
    std::uint32_t tableSize(std::uint32_t fontHandle, std::uint32_t index);
    std::int32_t platformGlyphQuery(std::uint32_t fontHandle, std::uint16_t code, std::uint16_t value,
                                    std::uint32_t value32, const GFontInfo& info);
    std::uint32_t glyphData(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                            GDataBuffer*& buffer);
    std::uint32_t glyphOffset(std::uint32_t fontHandle, std::uint16_t glyph);
    std::int32_t boundingBox(std::uint32_t fontHandle, std::int16_t& xMin, std::int16_t& yMin,
                             std::int16_t& xMax, std::int16_t& yMax);
    std::uint16_t glyphIndex(std::uint32_t fontHandle, std::int32_t vertical, std::uint16_t code,
                             std::int32_t encoding);
    std::int32_t prepareGlyph(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t code,
                              std::int32_t render, std::int32_t encoding, const GFontInfo& info,
                              std::int32_t isComponent);
    std::uint32_t cacheGlyph(std::uint16_t glyph, GDataBuffer* data, GDataBuffer* image);
    std::int32_t cachedGlyphData(std::uint16_t glyph, GDataBuffer*& buffer);
    std::int32_t cachedGlyphImage(std::uint16_t glyph, GDataBuffer*& buffer);
    std::int32_t preloadTables(std::uint32_t fontHandle, std::int32_t characterSet);
    std::int32_t glyphCount(std::uint32_t fontHandle, std::uint16_t& count);
    std::int32_t typoDescender(std::uint32_t fontHandle, std::int16_t& descender);
    std::int32_t horizontalMetrics(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t& advance,
                                   std::int16_t& sideBearing);
    std::int32_t verticalMetrics(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t& advance,
                                 std::int16_t& sideBearing);

    /// The cached image of the glyph (a view), else the platform's rendering,
    /// kept in the glyph cache unless `useCache` is kCacheBypassed (the
    /// caller's buffer then views the cached bytes). Returns the length of a
    /// cached image, else renderGlyph's result.
    std::int32_t glyphImage(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                            std::uint16_t value, GDataBuffer*& image, std::int32_t value5,
                            std::int32_t value6, const GFontInfo& info);
    /// Records `session` with the reader and enters the reader in the pool
    /// (GFontFilePool::add); that result, or 0 without reader or pool.
    std::int32_t markForSaving(std::uint32_t session);

    /// The GObject part + 12.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// The same handle, or equal GObject parts and equal readers (compared
    /// under both readers' locks, taken in address order).
    int equalTo(const GObject* other) const override;

private:
    void releaseReader() noexcept;

    GTrueTypeReader* reader_ = nullptr;
    GFontFilePool* pool_ = nullptr;
};
