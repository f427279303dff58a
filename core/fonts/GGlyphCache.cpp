/*
 * Keeps glyph nodes by 16-bit code in a two-level table: the high byte picks a page, the low byte
 * a slot in it. A page is made when the first node for it arrives, and it owns the nodes in its
 * slots. Putting, merging, clearing and restoring take a new revision, which stands in for the
 * nodes when the font state is saved as a digest. A whole save writes a presence flag before each
 * page and slot, and restore follows the same flags to rebuild the table.
 */
#include "GGlyphCache.h"

#include "GStoredFields.h"

#include <utility>

GOBJECT_DEFINE(GGlyphCache)

GGlyphCache::Page::~Page()
{
    for (GGlyphCacheNode* node : entries)
        delete node;
}

GGlyphCache::GGlyphCache() noexcept = default;

// The nodes are not copied, since two caches holding the same pointers would both delete them.
GGlyphCache::GGlyphCache(const GGlyphCache& other) noexcept : GObject(other) {}

GGlyphCache::~GGlyphCache() = default;

// Leaves count_ alone; restoreParts resets it separately.
void GGlyphCache::clearPages() noexcept
{
    revision_ = GFontStateWriting::nextRevision();
    for (auto& page : pages_)
        page.reset();
}

void GGlyphCache::put(std::uint16_t code, GGlyphCacheNode* node)
{
    // Code 0x0141 goes to page 1, slot 0x41.
    auto& page = pages_[code >> 8];
    if (!page)
        page = std::make_unique<Page>();
    GGlyphCacheNode*& entry = page->entries[code & 0xFF];
    if (!entry)
        entry = node;
    else if (node != entry)
        entry->merge(node);
    // Counts calls, not filled slots: a second put for the same code raises it too.
    ++count_;
    revision_ = GFontStateWriting::nextRevision();
}

GGlyphCacheNode* GGlyphCache::find(std::uint16_t code) const noexcept
{
    const auto& page = pages_[code >> 8];
    return page ? page->entries[code & 0xFF] : nullptr;
}

void GGlyphCache::merge(GGlyphCache& other)
{
    if (&other == this)
        return;
    // Both caches take a new revision because nodes move out of one into the other.
    revision_ = GFontStateWriting::nextRevision();
    other.revision_ = GFontStateWriting::nextRevision();
    for (std::size_t p = 0; p < pageCount; ++p) {
        auto& theirs = other.pages_[p];
        if (!theirs)
            continue;
        auto& mine = pages_[p];
        if (!mine)
            mine = std::make_unique<Page>();
        // Where both caches hold a code, this one's node stays and the other keeps its own. A
        // moved node's old slot becomes null, so only one page deletes it.
        for (std::size_t e = 0; e < pageSize; ++e)
            if (!mine->entries[e] && theirs->entries[e])
                mine->entries[e] = std::exchange(theirs->entries[e], nullptr);
    }
}

std::uint32_t GGlyphCache::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 12 bytes are the version (4), the two table dimensions (2 each) and the count (4); each
    // page flag adds 4.
    std::uint32_t size = GObject::binaryStoreSize() + 12 + 4u * pageCount;
    for (const auto& page : pages_) {
        if (!page)
            continue;
        for (const GGlyphCacheNode* node : page->entries)
            size += 4 + (node ? RWCollectable::recordStoreSize(node) : 0u);
    }
    return size;
}

template <typename Out> void GGlyphCache::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    // The high word goes first: revision 0x100000002 is written as 1, then 2.
    if (GFontStateWriting::cachesAsRevisions()) {
        gstored::put(out, static_cast<std::uint32_t>(revision_ >> 32));
        gstored::put(out, static_cast<std::uint32_t>(revision_));
        return;
    }
    gstored::put(out, pageCount);
    gstored::put(out, pageSize);
    gstored::put(out, count_);
    for (const auto& page : pages_) {
        gstored::put(out, std::int32_t{page ? 1 : 0});
        if (!page)
            continue;
        for (const GGlyphCacheNode* node : page->entries) {
            gstored::put(out, std::int32_t{node ? 1 : 0});
            if (node)
                node->recursiveSaveOn(out);
        }
    }
}

template <typename In> void GGlyphCache::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // A refused version returns before anything is cleared, so the current nodes stay.
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    clearPages();
    count_ = 0;
    std::uint16_t pages = 0;
    std::uint16_t entries = 0;
    std::uint32_t count = 0;
    if (!gstored::get(in, pages) || !gstored::get(in, entries) || !gstored::get(in, count))
        return;
    // The counts are the loop bounds; anything beyond the arrays is refused.
    if (pages > pageCount || entries > pageSize) {
        gstored::fail(in);
        return;
    }
    for (std::size_t p = 0; p < pages; ++p) {
        std::int32_t present = 0;
        if (!gstored::get(in, present))
            break;
        if (!present)
            continue;
        for (std::size_t e = 0; e < entries; ++e) {
            std::int32_t has = 0;
            if (!gstored::get(in, has))
                break;
            if (!has)
                continue;
            const std::size_t mark = RWCollectable::restoreMark(in);
            GObject* child = GObject::restoreChild(in, Holding::owned);
            auto* node = dynamic_cast<GGlyphCacheNode*>(child);
            // A record of another type is dropped and its slot stays empty; reading goes on while
            // the stream is good.
            if (!node) {
                GObject::dropRestored(in, mark, child);
                if (!gstored::good(in))
                    break;
                continue;
            }
            if (!pages_[p])
                pages_[p] = std::make_unique<Page>();
            pages_[p]->entries[e] = node;
        }
        if (!gstored::good(in))
            break;
    }
    // A failure midway discards the nodes read so far, leaving an empty cache with count 0.
    if (!gstored::good(in)) {
        clearPages();
        return;
    }
    count_ = count;
    revision_ = GFontStateWriting::nextRevision();
}

GSTORED_FORM_DEFINE(GGlyphCache)

int GGlyphCache::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GGlyphCache*>(other);
    if (!o)
        return 0;
    for (std::size_t p = 0; p < pageCount; ++p) {
        const Page* a = pages_[p].get();
        const Page* b = o->pages_[p].get();
        // A missing page equals one with only empty slots; count and revision are not compared.
        if (!a && !b)
            continue;
        for (std::size_t e = 0; e < pageSize; ++e) {
            const GGlyphCacheNode* x = a ? a->entries[e] : nullptr;
            const GGlyphCacheNode* y = b ? b->entries[e] : nullptr;
            if (x == y)
                continue;
            if (!x || !y || !x->equalTo(y))
                return 0;
        }
    }
    return 1;
}
