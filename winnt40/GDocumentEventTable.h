#pragma once
// The document-event table: which driver-server binding each printer handle
// holds from device-context creation to deletion. Not locked itself; the
// module guards it with its own lock.

#include "winshim/types.h"

#include <cstddef>
#include <cstdint>

/// Printer handle to driver-server handle, 16 buckets chosen by the handle's
/// value modulo 16, each a singly linked list made on first use.
class GDocumentEventTable {
public:
    static constexpr std::size_t bucketCount = 16;

    GDocumentEventTable() = default;
    ~GDocumentEventTable();
    GDocumentEventTable(const GDocumentEventTable&) = delete;
    GDocumentEventTable& operator=(const GDocumentEventTable&) = delete;

    /// The server handle of `printer`; false when there is no entry.
    bool find(HANDLE printer, std::int32_t& handle) const noexcept;
    /// Stores `handle` for `printer`, creating the entry when absent; the
    /// handle it replaces goes to `replaced` (true returned), else false.
    /// Throws std::bad_alloc when an entry cannot be made.
    bool set(HANDLE printer, std::int32_t handle, std::int32_t& replaced);
    /// Removes the entry of `printer`; false when there was none.
    bool remove(HANDLE printer) noexcept;
    std::uint32_t count() const noexcept { return count_; }
    /// Frees every entry and bucket.
    void clear() noexcept;

private:
    struct Entry {
        Entry* next = nullptr;
        HANDLE printer = nullptr;
        std::int32_t handle = 0;
    };
    struct Bucket {
        Entry* head = nullptr;
    };
    static std::size_t bucketOf(HANDLE printer) noexcept;

    Bucket* buckets_[bucketCount] = {};
    std::uint32_t count_ = 0;
};
