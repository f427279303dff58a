#pragma once
// The iterator of a disk-backed command composite: its records in store
// order, each read back from the file by current(); key() is always null.
// It keeps the file open while it lives (its own attached handle) and
// detaches the composite's handle when it is deleted, so it must not
// outlive the composite that made it.
//
// A page whose font state could not be reloaded (the file exists but does
// not load) is walked as one GErrorCommand with code 2 instead of its
// records, so the player stops with that error rather than printing text
// without its fonts. A record that cannot be read back (the file damaged
// after it was written) is a GErrorCommand with code 2 in the same way, and
// tells the page's session why, rather than a page printed without it.
//
// A page played once may hand its players a GPageOverlay (see
// GCommandCompositeOnDisk::newPlayingIterator): a player that passes the
// page on then leaves what it made of the records in the overlay, and the
// records it read there too; the player after it takes them from the
// overlay instead of the file. Stepping back, removing, or reading a record
// again in that first mode writes the overlay's replacements into the file
// first, and the iterator goes on as one without overlay.
//
// Copying moves the record iterator into the copy; the source is left as
// an empty iterator.

#include "GObjectIterator.h"

#include <cstdint>
#include <memory>

class GCommandCompositeOnDisk;
class GPageOverlay;
class GRenderSession;
class MPersistentCompositeOnDisk;

class GCommandCompositeOnDiskIterator : public GObjectIterator {
public:
    /// How an iterator uses the overlay it is given.
    enum class OverlayUse : std::uint8_t {
        /// A player that passes the page on: its reads and replacements go
        /// into the overlay.
        keep,
        /// The last player: takes what the overlay holds in place of the
        /// records (each once), reads the others from the file.
        handOver,
    };

    /// Over the records of `handle`'s file; `owner` (may be null) is the
    /// handle detached when the iterator goes; `session` (may be null) hears
    /// of a record that cannot be read back. With `overlay` (owned by the
    /// page, which outlives the iterator; `owner` is then its handle) the
    /// records are played through it as `use` says.
    GCommandCompositeOnDiskIterator(const MPersistentCompositeOnDisk& handle,
                                    MPersistentCompositeOnDisk* owner, GRenderSession* session = nullptr,
                                    GPageOverlay* overlay = nullptr, OverlayUse use = OverlayUse::keep);
    /// An iterator that yields one GErrorCommand(code) and nothing else.
    GCommandCompositeOnDiskIterator(std::uint16_t errorCode, MPersistentCompositeOnDisk* owner);
    /// Takes the record iterator of `other`, which is left empty.
    GCommandCompositeOnDiskIterator(GCommandCompositeOnDiskIterator& other) noexcept;
    GCommandCompositeOnDiskIterator& operator=(GCommandCompositeOnDiskIterator& other) noexcept;
    /// Deletes the record iterator, then detaches the owner's handle
    /// (unless keepOwnerAttached was called).
    ~GCommandCompositeOnDiskIterator() override;
    /// The owner's handle stays attached when the iterator goes: for a
    /// player whose next player reads the same page at once.
    void keepOwnerAttached() noexcept { keepsOwnerAttached_ = true; }

    /// Null: stored records are not in memory.
    GObject* key() const override;
    void replaceCurrent(GObject* object) override;
    int operator()() override;
    void reset() override;
    /// The current record read back from the file (or the error command).
    GCountedPtr current() override;
    RWClassID currentClassId() const override;
    bool currentMayHold(RWClassID id) const override;
    void removeCurrent() override;
    void replaceCurrent(const GCountedPtr& object) override;
    int previous() override;

private:
    void release() noexcept;

    std::unique_ptr<GObjectIterator> records_;
    MPersistentCompositeOnDisk* owner_ = nullptr;
    GRenderSession* session_ = nullptr;
    std::uint16_t errorCode_ = 0;
    int errorPosition_ = -1; // -1 before the error command, 0 on it, 1 past it
    bool keepsOwnerAttached_ = false;
};
