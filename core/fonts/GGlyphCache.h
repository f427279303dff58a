#pragma once
// Glyph cache nodes keyed by a 16-bit code, in 256 pages of 256 entries;
// a page exists only once a code of its range was put.
//
// Stored form (after the GObject part): u32 version (1); u16 page count
// (256); u16 entries per page (256); u32 count; for each page an i32
// present flag, and for a present page, for each entry an i32 present flag
// followed for a present entry by the node as one polymorphic record.

#include "GClassRegistration.h"
#include "GFontStateWriting.h"
#include "GGlyphCacheNode.h"
#include "GObject.h"

#include <array>
#include <cstdint>
#include <memory>

class GGlyphCache : public GObject {
    GOBJECT_DECLARE(GGlyphCache)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr std::uint16_t pageCount = 256;
    static constexpr std::uint16_t pageSize = 256;

    GGlyphCache() noexcept;
    /// The GObject part only: no pages.
    GGlyphCache(const GGlyphCache& other) noexcept;
    GGlyphCache& operator=(const GGlyphCache&) = delete;
    ~GGlyphCache() override;

    /// Stores `node` (adopted) under `code`; an occupied entry's node merges
    /// the new one. The count grows by 1 either way.
    void put(std::uint16_t code, GGlyphCacheNode* node);
    /// The node under `code` (owned by the cache), or null.
    GGlyphCacheNode* find(std::uint16_t code) const noexcept;
    using GObject::find;
    /// The number of put calls.
    std::uint32_t count() const noexcept { return count_; }
    /// Moves every node of `other` whose entry here is empty into this
    /// cache; nodes whose entry here is occupied stay in `other`. Neither
    /// count changes.
    virtual void merge(GGlyphCache& other);

    /// The GObject part + 12 + 4 per page + per entry of a present page 4
    /// and the node's record size.
    std::uint32_t binaryStoreSize() const override;
    /// Page or entry counts above 256 fail the input and leave the cache empty.
    GSTORED_FORM
    /// An absent page counts as 256 empty entries, so a cache equals another
    /// that has the same nodes whatever pages each has allocated.
    int equalTo(const GObject* other) const override;

private:
    struct Page {
        std::array<GGlyphCacheNode*, pageSize> entries{};
        Page() noexcept = default;
        Page(const Page&) = delete;
        Page& operator=(const Page&) = delete;
        ~Page();
    };

    void clearPages() noexcept;

    std::uint32_t count_ = 0;
    std::array<std::unique_ptr<Page>, pageCount> pages_;
    // Changes with the contents (GFontStateWriting).
    std::uint64_t revision_ = GFontStateWriting::nextRevision();
};
