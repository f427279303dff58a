/*
 * Keeps font tables in owned byte arrays, one per slot, so a table that was read or found missing
 * need not be looked up again. put takes over a buffer's bytes, get hands out views of them, and
 * merge moves entries between two caches without copying. Storing, clearing, merging and restoring
 * draw a new revision number, which the save code can write in place of the contents.
 */
#include "GTTTableCache.h"

#include "GDataBuffer.h"
#include "GFontStateWriting.h"
#include "GStoredFields.h"

#include <cstring>
#include <new>
#include <utility>

GOBJECT_DEFINE(GTTTableCache)

GTTTableCache::GTTTableCache() noexcept = default;

// Entries hold raw owning pointers, so the copy takes none of them; sharing one would free it
// twice.
GTTTableCache::GTTTableCache(const GTTTableCache& other) noexcept : GObject(other) {}

GTTTableCache::~GTTTableCache()
{
    clearEntries();
}

void GTTTableCache::clearEntries() noexcept
{
    revision_ = GFontStateWriting::nextRevision();
    for (Entry& e : entries_) {
        delete[] e.bytes;
        e = Entry{};
    }
}

void GTTTableCache::put(std::uint32_t index, GDataBuffer* buffer)
{
    if (!buffer || index >= slotCount) {
        delete buffer;
        return;
    }
    Entry& e = entries_[index];
    // The new bytes are taken before the old ones are freed, so a buffer that views this very
    // entry can still be read here.
    std::uint8_t* bytes = buffer->length() ? buffer->release() : nullptr;
    delete[] e.bytes;
    e.present = 1;
    e.bytes = bytes;
    // Bytes that could not be taken leave a recorded missing table rather
    // than a size without bytes.
    e.size = bytes ? buffer->length() : 0;
    delete buffer;
    ++storeCount_;
    revision_ = GFontStateWriting::nextRevision();
}

// A view borrows the entry's bytes and must not be used after the entry is replaced or cleared, or
// after its owner is destroyed.
GDataBuffer* GTTTableCache::get(std::uint32_t index) const
{
    if (index >= slotCount || !entries_[index].present)
        return nullptr;
    const Entry& e = entries_[index];
    if (e.size == 0 || !e.bytes)
        return new GDataBuffer(nullptr, 0, GDataBuffer::Ownership::owned);
    return new GDataBuffer(e.bytes, e.size, GDataBuffer::Ownership::borrowed);
}

std::int32_t GTTTableCache::holds(std::uint32_t index) const noexcept
{
    return index < slotCount ? entries_[index].present : 0;
}

// 0 stands for both an empty slot and a recorded missing table; holds tells them apart.
std::uint32_t GTTTableCache::sizeOf(std::uint32_t index) const noexcept
{
    return index < slotCount ? entries_[index].size : 0;
}

const std::uint8_t* GTTTableCache::bytesOf(std::uint32_t index) const noexcept
{
    return index < slotCount ? entries_[index].bytes : nullptr;
}

void GTTTableCache::merge(GTTTableCache& other)
{
    if (&other == this)
        return;
    for (std::size_t i = 0; i < slotCount; ++i) {
        Entry& mine = entries_[i];
        Entry& theirs = other.entries_[i];
        if (mine.present || !theirs.present)
            continue;
        // Ownership moves with the pointer, and the emptied source entry keeps the other cache
        // from freeing the same bytes.
        mine = std::exchange(theirs, Entry{});
    }
    revision_ = GFontStateWriting::nextRevision();
    other.revision_ = GFontStateWriting::nextRevision();
}

std::uint32_t GTTTableCache::binaryStoreSize() const
{
    // The 9 bytes are version (4), slot count (1) and store count (4). With a single 100-byte
    // table the sum is 9 + 108 + 25 x 4 = 217 beyond the GObject part.
    std::uint32_t size = GObject::binaryStoreSize() + 9;
    for (const Entry& e : entries_)
        size += e.present ? 8 + e.size : 4;
    return size;
}

template <typename Out> void GTTTableCache::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    // In this mode the two halves of the revision, high word first, replace the counts and tables.
    if (GFontStateWriting::cachesAsRevisions()) {
        gstored::put(out, static_cast<std::uint32_t>(revision_ >> 32));
        gstored::put(out, static_cast<std::uint32_t>(revision_));
        return;
    }
    gstored::put(out, slotCount);
    gstored::put(out, storeCount_);
    for (const Entry& e : entries_) {
        gstored::put(out, e.present);
        if (!e.present)
            continue;
        gstored::put(out, e.size);
        gstored::putBytes(out, e.bytes, e.size);
    }
}

template <typename In> void GTTTableCache::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // The old arrays must go first, because the loop below overwrites entries without freeing
    // them.
    clearEntries();
    storeCount_ = 0;
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::uint8_t stored = 0;
    std::uint32_t storeCount = 0;
    if (!gstored::get(in, stored) || !gstored::get(in, storeCount))
        return;
    storeCount_ = storeCount;
    for (std::uint32_t i = 0; i < stored; ++i) {
        Entry e;
        std::uint32_t size = 0;
        if (!gstored::get(in, e.present))
            return;
        if (e.present) {
            if (!gstored::get(in, size))
                return;
            // The size comes from the input, so it is checked against the limit and the remaining
            // input before memory is requested.
            if (size > maxTableLength || !gstored::fits(in, size, 1)) {
                gstored::fail(in);
                return;
            }
            if (size) {
                e.bytes = new (std::nothrow) std::uint8_t[size];
                if (!e.bytes) {
                    gstored::fail(in);
                    return;
                }
                if (!gstored::getBytes(in, e.bytes, size)) {
                    delete[] e.bytes;
                    return;
                }
            }
            // Any non-zero flag becomes 1, because equalTo compares the flags by value.
            e.present = 1;
            e.size = size;
        }
        if (i < slotCount)
            entries_[i] = e;
        else
            delete[] e.bytes;
    }
}

GSTORED_FORM_DEFINE(GTTTableCache)

int GTTTableCache::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GTTTableCache*>(other);
    if (!o || o->isA() != isA() || !GObject::equalTo(other))
        return 0;
    for (std::size_t i = 0; i < slotCount; ++i) {
        const Entry& a = entries_[i];
        const Entry& b = o->entries_[i];
        if (a.present != b.present || a.size != b.size)
            return 0;
        // Covers two entries without bytes; past this point the sizes are already known to match,
        // so one length serves both arrays.
        if (a.bytes == b.bytes)
            continue;
        if (!a.bytes || !b.bytes || std::memcmp(a.bytes, b.bytes, a.size) != 0)
            return 0;
    }
    return 1;
}
