#pragma once
// One entry of a glyph cache: up to two owned byte blocks (a bitmap font
// keeps the glyph bitmap in the first; a TrueType reader keeps glyph data
// and glyph image).
//
// Stored form (after the GObject part): u32 version (1); u32 first length,
// its bytes; u32 second length, its bytes.

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GDataBuffer;

class GGlyphCacheNode : public GObject {
    GOBJECT_DECLARE(GGlyphCacheNode)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Restored blocks longer than this are refused.
    static constexpr std::uint32_t maxBlockLength = 64u << 20;

    GGlyphCacheNode() noexcept;
    /// Takes over the bytes of either buffer (either may be null) and
    /// deletes the buffer objects.
    GGlyphCacheNode(GDataBuffer* first, GDataBuffer* second);
    /// The GObject part only: no blocks.
    GGlyphCacheNode(const GGlyphCacheNode& other) noexcept;
    GGlyphCacheNode& operator=(const GGlyphCacheNode&) = delete;
    ~GGlyphCacheNode() override;

    /// Fills the blocks this node lacks from `other`, then deletes `other`.
    virtual void merge(GGlyphCacheNode* other);
    /// A new buffer viewing the block (the caller deletes the buffer, never
    /// the bytes); null when the block is absent.
    virtual GDataBuffer* firstBlock() const;
    virtual std::uint32_t firstLength() const;
    virtual GDataBuffer* secondBlock() const;
    virtual std::uint32_t secondLength() const;

    /// The GObject part + 12 + both lengths.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// Class, GObject part and first block; the second block plays no part.
    int equalTo(const GObject* other) const override;

private:
    void freeBlocks() noexcept;

    std::uint8_t* first_ = nullptr;
    std::uint32_t firstLength_ = 0;
    std::uint8_t* second_ = nullptr;
    std::uint32_t secondLength_ = 0;
};
