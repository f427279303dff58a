/*
 * Keeps graphic objects under handles in three separate maps: first, fonts and second. Each map is
 * an array of singly linked buckets whose entries hold a counted pointer, and its count has to
 * follow every insertion and removal. An entry may exist without an object, because the copy and
 * lookup calls go through findOrInsert and so add handles they do not find. transferTo hands the
 * contents to another table and leaves this one empty.
 */
#include "GGraphicObjectTable.h"

#include "GFont.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GObject.h"

#include <iterator>
#include <utility>

GGraphicObjectTable::Entry* GGraphicObjectTable::Map::find(Handle handle)
{
    for (Entry& e : buckets[bucketOf(handle)])
        if (e.handle == handle)
            return &e;
    return nullptr;
}

const GGraphicObjectTable::Entry* GGraphicObjectTable::Map::find(Handle handle) const
{
    for (const Entry& e : buckets[bucketOf(handle)])
        if (e.handle == handle)
            return &e;
    return nullptr;
}

GGraphicObjectTable::Entry& GGraphicObjectTable::Map::findOrInsert(Handle handle)
{
    if (Entry* e = find(handle))
        return *e;
    auto& bucket = buckets[bucketOf(handle)];
    // The list is singly linked, so its last node has to be found by walking. New entries go at
    // the end, which keeps each bucket in insertion order.
    auto last = bucket.before_begin();
    for (auto it = bucket.begin(); it != bucket.end(); ++it)
        last = it;
    ++count;
    return *bucket.insert_after(last, Entry{handle, GCountedPtr()});
}

void GGraphicObjectTable::Map::erase(Handle handle)
{
    auto& bucket = buckets[bucketOf(handle)];
    // `before` trails `it` by one because a singly linked list can only erase the node after a
    // given one. The loop returns right after erasing, when `it` is no longer valid; findOrInsert
    // allows only one entry per handle, so there is nothing more to find.
    for (auto before = bucket.before_begin(), it = bucket.begin(); it != bucket.end(); before = it++) {
        if (it->handle == handle) {
            bucket.erase_after(before);
            --count;
            return;
        }
    }
}

void GGraphicObjectTable::Map::clear()
{
    for (auto& bucket : buckets)
        bucket.clear();
    count = 0;
}

// Visits by bucket, then in insertion order. `visit` must not erase from this same map, since the
// loop still needs the current entry to move on.
void GGraphicObjectTable::Map::forEach(const std::function<void(const Entry&)>& visit) const
{
    for (const auto& bucket : buckets)
        for (const Entry& e : bucket)
            visit(e);
}

GGraphicObjectTable::GGraphicObjectTable(GRenderSession* session) noexcept : session_(session) {}

GGraphicObjectTable::~GGraphicObjectTable()
{
    session_ = nullptr;
    clear();
}

void GGraphicObjectTable::addFirst(const Handle& handle, GObject* object)
{
    // An object already stored under the handle is replaced, and the count stays as it was.
    first_.findOrInsert(handle).object = object;
}

void GGraphicObjectTable::addFont(const Handle& handle, GFont* font)
{
    if (font)
        font->setFontNumber(0);
    fonts_.findOrInsert(handle).object = font;
}

void GGraphicObjectTable::addSecond(const Handle& handle, GObject* object)
{
    second_.findOrInsert(handle).object = object;
}

GObject* GGraphicObjectTable::take(Map& map, Handle handle)
{
    Entry* e = map.find(handle);
    if (!e || !e->object)
        return nullptr;
    GObject* object = e->object.get();
    map.erase(handle);
    return object;
}

int GGraphicObjectTable::removeFirst(const Handle& handle)
{
    return takeFirst(handle) ? 1 : 0;
}

int GGraphicObjectTable::removeFont(const Handle& handle)
{
    Entry* e = fonts_.find(handle);
    if (!e || !e->object)
        return 0;
    // The font's handle is cleared while the entry still holds the font; after the erase this
    // table no longer keeps it alive.
    static_cast<GFont*>(e->object.get())->setFontHandle(0);
    fonts_.erase(handle);
    return 1;
}

int GGraphicObjectTable::removeSecond(const Handle& handle)
{
    return takeSecond(handle) ? 1 : 0;
}

GObject* GGraphicObjectTable::takeFirst(const Handle& handle)
{
    return take(first_, handle);
}

GFont* GGraphicObjectTable::takeFont(const Handle& handle)
{
    Entry& e = fonts_.findOrInsert(handle);
    if (!e.object)
        return nullptr;
    auto* font = static_cast<GFont*>(e.object.get());
    fonts_.erase(handle);
    return font;
}

GObject* GGraphicObjectTable::takeSecond(const Handle& handle)
{
    return take(second_, handle);
}

GObject* GGraphicObjectTable::copyOf(Map& map, Handle handle)
{
    // An unknown handle is inserted with no object, so the call returns null, yet the handle
    // counts as contained from then on. When there is an object, the table keeps it and the caller
    // gets the result of copy().
    const Entry& e = map.findOrInsert(handle);
    return e.object ? static_cast<GObject*>(e.object->copy()) : nullptr;
}

GObject* GGraphicObjectTable::copyFirst(const Handle& handle)
{
    return copyOf(first_, handle);
}

GFont* GGraphicObjectTable::copyFont(const Handle& handle)
{
    return static_cast<GFont*>(copyOf(fonts_, handle));
}

GObject* GGraphicObjectTable::copySecond(const Handle& handle)
{
    return copyOf(second_, handle);
}

GObject* GGraphicObjectTable::lookupSecond(const Handle& handle)
{
    return second_.findOrInsert(handle).object.get();
}

GObject* GGraphicObjectTable::lookupFirst(const Handle& handle)
{
    return first_.findOrInsert(handle).object.get();
}

GObject* GGraphicObjectTable::newDefaultBrush()
{
    return new GNoBrush;
}

GObject* GGraphicObjectTable::newDefaultPen()
{
    return new GNoPen;
}

void GGraphicObjectTable::clear()
{
    first_.clear();
    fonts_.clear();
    second_.clear();
}

int GGraphicObjectTable::containsFont(const Handle& handle) const
{
    // Tests for the entry, not its object: a handle left behind by a failed lookup gives 1 here,
    // while removeFont gives 0 for it.
    return fonts_.find(handle) ? 1 : 0;
}

int GGraphicObjectTable::containsFirst(const Handle& handle) const
{
    return first_.find(handle) ? 1 : 0;
}

int GGraphicObjectTable::containsSecond(const Handle& handle) const
{
    return second_.find(handle) ? 1 : 0;
}

void GGraphicObjectTable::transferTo(GGraphicObjectTable& other)
{
    // Without this test a transfer to itself would end in clear() and lose everything.
    if (&other == this)
        return;
    // The first and second maps are merged into `other`, whose entries under different handles
    // survive. Fonts are exchanged instead: if this table holds font A and `other` holds B,
    // `other` ends with A alone, and B comes here and is dropped by clear(). That call must
    // therefore stay last.
    copySecondTo(other);
    copyFirstTo(other);
    swapFonts(other);
    clear();
}

void GGraphicObjectTable::copyFirstTo(GGraphicObjectTable& other) const
{
    // An entry without object adds its handle but never empties the other
    // table's entry: a mere lookup here must not release an object there.
    first_.forEach([&other](const Entry& e) {
        if (e.object)
            other.addFirst(e.handle, e.object.get());
        else
            other.first_.findOrInsert(e.handle);
    });
}

void GGraphicObjectTable::copySecondTo(GGraphicObjectTable& other) const
{
    // Follows the same rule as copyFirstTo: an empty entry passes on its handle without displacing
    // an object in `other`.
    second_.forEach([&other](const Entry& e) {
        if (e.object)
            other.addSecond(e.handle, e.object.get());
        else
            other.second_.findOrInsert(e.handle);
    });
}

void GGraphicObjectTable::swapFonts(GGraphicObjectTable& other)
{
    // Whole buckets change places, so no entry is copied; the counts must go with them to stay
    // true.
    std::swap(fonts_.buckets, other.fonts_.buckets);
    std::swap(fonts_.count, other.fonts_.count);
    GRenderSession* session = other.session_;
    // The fonts now in `other` are given its session. Those that came here keep the session they
    // had, and transferTo clears them straight afterwards.
    other.fonts_.forEach([session](const Entry& e) {
        if (e.object)
            static_cast<GFont*>(e.object.get())->setSession(session);
    });
}
