#pragma once
// A glyph cache entry holding a rendered 1-bit glyph bitmap (the first
// block) and its metrics.
//
// Stored form: the cache node's, then u32 version (1) and left, top,
// width, height (i16 each).

#include "GGlyphCacheNode.h"
#include "GGlyphMetrics.h"

class GBitmapGlyphCacheNode : public GGlyphCacheNode {
    GOBJECT_DECLARE(GBitmapGlyphCacheNode)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    GBitmapGlyphCacheNode() noexcept;
    /// Takes over the bitmap's bytes (and deletes the buffer object).
    GBitmapGlyphCacheNode(GDataBuffer* bitmap, const GGlyphMetrics& metrics);
    /// The GObject part only: no bitmap, zero metrics.
    GBitmapGlyphCacheNode(const GBitmapGlyphCacheNode& other) noexcept;
    ~GBitmapGlyphCacheNode() override;

    void metrics(GGlyphMetrics& out) const noexcept { out = metrics_; }
    const GGlyphMetrics& metrics() const noexcept { return metrics_; }

    /// The node's size + 12.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    int equalTo(const GObject* other) const override;

private:
    GGlyphMetrics metrics_;
};
