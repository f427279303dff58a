/*
 * Maps printer handles to server handles through 16 lazily made buckets of singly linked entries.
 * Lookups, updates and removals pick the bucket the same way and then compare whole handles along
 * its list. The table owns its buckets and entries, and a bucket emptied by removals stays until
 * the table is cleared.
 */
#include "GDocumentEventTable.h"

GDocumentEventTable::~GDocumentEventTable()
{
    clear();
}

std::size_t GDocumentEventTable::bucketOf(HANDLE printer) noexcept
{
    // Only the low four bits decide: 0x1A4 goes to bucket 4, and so does 0x2B4.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(printer)) % bucketCount;
}

bool GDocumentEventTable::find(HANDLE printer, std::int32_t& handle) const noexcept
{
    const Bucket* bucket = buckets_[bucketOf(printer)];
    for (const Entry* e = bucket ? bucket->head : nullptr; e; e = e->next) {
        if (e->printer == printer) {
            handle = e->handle;
            return true;
        }
    }
    return false;
}

bool GDocumentEventTable::set(HANDLE printer, std::int32_t handle, std::int32_t& replaced)
{
    // A reference to the slot, so a bucket made here lands in the array.
    Bucket*& bucket = buckets_[bucketOf(printer)];
    if (!bucket)
        bucket = new Bucket;
    for (Entry* e = bucket->head; e; e = e->next) {
        if (e->printer == printer) {
            replaced = e->handle;
            e->handle = handle;
            return true;
        }
    }
    auto* entry = new Entry;
    entry->printer = printer;
    entry->handle = handle;
    entry->next = bucket->head;
    bucket->head = entry;
    ++count_;
    return false;
}

bool GDocumentEventTable::remove(HANDLE printer) noexcept
{
    Bucket* bucket = buckets_[bucketOf(printer)];
    // `link` addresses the pointer leading to the current entry, so unlinking the head needs no
    // special case.
    for (Entry** link = bucket ? &bucket->head : nullptr; link && *link; link = &(*link)->next) {
        if ((*link)->printer == printer) {
            Entry* gone = *link;
            *link = gone->next;
            delete gone;
            --count_;
            return true;
        }
    }
    return false;
}

void GDocumentEventTable::clear() noexcept
{
    for (Bucket*& bucket : buckets_) {
        for (Entry* e = bucket ? bucket->head : nullptr; e;) {
            Entry* next = e->next;
            delete e;
            e = next;
        }
        delete bucket;
        // A null slot lets the table be filled again, and makes the destructor's later clear
        // harmless.
        bucket = nullptr;
    }
    count_ = 0;
}
