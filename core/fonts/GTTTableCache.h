#pragma once
// Whole TrueType tables of one reader, by table index (26 slots; see
// GTrueTypeReader's tag table), stored with the reader beside spooled
// pages. A present entry of size 0 records that the font has no such table.
//
// Stored form (after the GObject part): u32 version (1); u8 entry count
// (26); u32 store count; for each entry an i32 present flag, and for a
// present entry its u32 size followed by that many bytes.

#include "GClassRegistration.h"
#include "GFontStateWriting.h"
#include "GObject.h"

#include <array>
#include <cstdint>

class GDataBuffer;

class GTTTableCache : public GObject {
    GOBJECT_DECLARE(GTTTableCache)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr std::uint8_t slotCount = 26;
    /// Restored tables longer than this are refused (the input fails).
    static constexpr std::uint32_t maxTableLength = 64u << 20;

    /// 26 empty entries, store count 0.
    GTTTableCache() noexcept;
    /// The GObject part only: the copy starts with 26 empty entries.
    GTTTableCache(const GTTTableCache& other) noexcept;
    GTTTableCache& operator=(const GTTTableCache&) = delete;
    ~GTTTableCache() override;

    /// Takes `buffer`'s length and bytes (GDataBuffer::release) into entry
    /// `index`, marks it present and deletes `buffer`; the store count rises
    /// by 1. An index of 26 or more, or a null buffer, only counts nothing
    /// and deletes the buffer. Callers store only tables the cache lacks; an
    /// occupied entry is replaced.
    void put(std::uint32_t index, GDataBuffer* buffer);
    /// Null when the entry is not present; else a new buffer (the caller
    /// deletes it) viewing the cached bytes, or an empty owning buffer for a
    /// recorded missing table.
    GDataBuffer* get(std::uint32_t index) const;
    /// 1 when entry `index` is present.
    std::int32_t holds(std::uint32_t index) const noexcept;
    /// The entry's size (0 when absent) and its bytes (null when none).
    std::uint32_t sizeOf(std::uint32_t index) const noexcept;
    const std::uint8_t* bytesOf(std::uint32_t index) const noexcept;
    /// The number of put calls since construction (restored with the cache).
    std::uint32_t count() const noexcept { return storeCount_; }
    /// Moves every entry that `other` holds and this cache lacks here; the
    /// moved entries of `other` become empty. Neither store count changes.
    virtual void merge(GTTTableCache& other);

    /// The GObject part + 9 + per entry 4, or 8 + size when present.
    std::uint32_t binaryStoreSize() const override;
    /// A version other than 1 leaves the cache empty. Stored entries beyond
    /// the 26th are read and dropped.
    GSTORED_FORM
    /// Class, GObject part and every entry's present flag, size and bytes;
    /// the store count takes no part.
    int equalTo(const GObject* other) const override;

private:
    struct Entry {
        std::int32_t present = 0;
        std::uint32_t size = 0;
        std::uint8_t* bytes = nullptr;
    };

    void clearEntries() noexcept;

    std::uint32_t storeCount_ = 0;
    // Changes with the contents (GFontStateWriting).
    std::uint64_t revision_ = GFontStateWriting::nextRevision();
    std::array<Entry, slotCount> entries_{};
};
