#pragma once
// The per-font object that renders glyphs through the platform and keeps
// what it rendered in a glyph cache. The platform's subclass supplies
// renderGlyph and glyphBox; this class carries the cache and the bitmap
// operations that simulate bold type by smearing a glyph along two vectors.
//
// Stored form (after the GObject part): u32 version (1); the cache as one
// polymorphic record (nil when there is none).

#include "GCacheUse.h"
#include "GGlyphCache.h"
#include "GGlyphMetrics.h"
#include "GObject.h"

#include <cstdint>

class GDataBuffer;

class GGlyphRasterizer : public GObject {
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GGlyphRasterizer; }
    /// Emboldened canvases larger than this many bytes are refused.
    static constexpr std::uint64_t maxCanvasBytes = 64u << 20;

    ~GGlyphRasterizer() override;

    /// Renders `code` into `bitmap` (owned by the caller) and `metrics`;
    /// returns the bitmap's size in bytes. With `cache` 1 the glyph is also
    /// kept through putGlyph.
    virtual std::uint32_t renderGlyph(std::uint32_t fontHandle, std::uint16_t code, std::int32_t cache,
                                      float angle, std::int32_t height, float xScale, float yScale,
                                      GGlyphMetrics& metrics, GDataBuffer*& bitmap, std::int32_t bold) = 0;

    /// ORs `source` into `destination` (same geometry) moved by `rowShift`
    /// rows toward the first row and `bitShift` pixels toward the row end
    /// (negative: the other way). What moves past an edge is dropped; shifts
    /// as large as the image drop everything.
    virtual void orShiftedRows(const std::uint8_t* source, std::uint8_t* destination,
                               std::int32_t bytesPerRow, std::int32_t rows, std::int32_t rowShift,
                               std::int32_t bitShift);
    /// ORs copies of `source` along the line from (0, 0) to (dx, dy) into
    /// `destination`; returns the new diagonal-done flag.
    virtual std::int32_t smear(std::uint8_t* source, std::uint8_t* destination, std::int32_t bytesPerRow,
                               std::int32_t rows, std::int32_t dx, std::int32_t dy,
                               std::int32_t diagonalDone);
    /// Smears `source` (sourceWidth × sourceRows) into `result` along the two
    /// vectors; `metrics` carry the enlarged canvas size and get the moved
    /// origin. `result` and `scratch` are canvases of that size. 1 on
    /// success, 0 when the geometry does not fit.
    virtual std::int32_t emboldenBitmap(const std::uint8_t* source, std::int32_t sourceWidth,
                                        std::int32_t sourceRows, std::uint8_t* result, GGlyphMetrics& metrics,
                                        std::uint8_t* scratch, std::int32_t x1, std::int32_t y1,
                                        std::int32_t x2, std::int32_t y2);
    /// Both amounts: height × 0.029909 truncated, at least 1.
    virtual void boldAmounts(std::int32_t height, std::int32_t& ax, std::int32_t& ay);
    /// Turns the amounts by `angle` into P = (x1, y1) and Q = (x2, y2).
    virtual void rotateAmounts(float angle, float fx, float fy, std::int32_t ax, std::int32_t ay,
                               std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2);
    /// Emboldens the glyph in `bytes` (new[]-allocated, `byteSize` long,
    /// taken over): `bitmap` receives an owning buffer of the result and
    /// `metrics`/`byteSize` describe it (width rounded up to 32). When the
    /// result cannot be made, `bitmap` owns the old bytes unchanged; 0 then.
    virtual std::int32_t embolden(std::uint8_t* bytes, std::int32_t width, std::int32_t rows, float angle,
                                  float fx, float fy, std::int32_t height, GGlyphMetrics& metrics,
                                  std::uint32_t& byteSize, GDataBuffer*& bitmap);
    /// The cache's put count; 0 without a cache.
    virtual std::uint32_t cachedGlyphCount() const;
    /// The glyph's black box.
    virtual std::int32_t glyphBox(std::uint32_t fontHandle, std::uint16_t code, float angle,
                                  GGlyphMetrics& metrics) = 0;

    /// Keeps `bitmap` (taken over) and `metrics` under `code`.
    void putGlyph(std::uint16_t code, GDataBuffer* bitmap, const GGlyphMetrics& metrics);
    /// 1 and a new buffer viewing the cached bitmap (the caller deletes the
    /// buffer, not the bytes) with its metrics; 0 when not cached.
    std::int32_t glyph(std::uint16_t code, GDataBuffer*& bitmap, GGlyphMetrics& metrics) const;
    std::int32_t glyphMetrics(std::uint16_t code, GGlyphMetrics& metrics) const;
    /// Renders `code` with the cache flag set and drops the returned bitmap.
    std::int32_t cacheGlyph(std::uint32_t fontHandle, std::uint16_t code, float angle, std::int32_t height,
                            float xScale, float yScale, std::int32_t bold);

    /// The cache, owned by the rasterizer; null until the first putGlyph.
    GGlyphCache* cache() const noexcept { return cache_; }

    int isKindOf(RWClassID id) const override;
    /// The GObject part + 4 + the cache's record size.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// The GObject parts, and the caches the same or both present and equal.
    int equalTo(const GObject* other) const override;

protected:
    GGlyphRasterizer() noexcept;
    /// The GObject part only: no cache.
    GGlyphRasterizer(const GGlyphRasterizer& other) noexcept;
    GGlyphRasterizer& operator=(const GGlyphRasterizer&) = delete;

private:
    GGlyphCache* cache_ = nullptr;
};
