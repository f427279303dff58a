#pragma once
// Counted handle to a persistable object. Holding a target means holding
// one of its references; the holder that drops the last reference deletes
// the target. Reference counts are atomic, so handles to one object may be
// copied and dropped from several threads at once (each handle itself is
// used by one thread at a time).

#include "GClassIds.h"
#include "RWCollectable.h"

#include <cstdint>

class GObject;
class RWFile;
class RWvistream;
class RWvostream;

class GCountedPtr : public RWCollectable {
public:
    /// No target.
    GCountedPtr() noexcept = default;
    /// Takes `target` (null allowed), which gains one reference. An object
    /// that had no reference is from now on owned by its counted holders.
    GCountedPtr(GObject* target) noexcept;
    /// Shares the other's target, which gains one reference.
    GCountedPtr(const GCountedPtr& other) noexcept;
    /// Takes over the other's reference; the other is left without target.
    GCountedPtr(GCountedPtr&& other) noexcept;
    /// Drops this reference; deletes the target when it was the last.
    ~GCountedPtr() override;

    /// Nothing when the target is the same; otherwise drops the old target's
    /// reference (deleting it at the last) and takes one of the new.
    GCountedPtr& operator=(const GCountedPtr& other) noexcept;
    GCountedPtr& operator=(GCountedPtr&& other) noexcept;
    GCountedPtr& operator=(GObject* target) noexcept;

    /// The target, still owned by its counted holders; null when none.
    GObject* get() const noexcept { return target_; }
    GObject* operator->() const noexcept { return target_; }
    GObject& operator*() const noexcept { return *target_; }
    explicit operator bool() const noexcept { return target_ != nullptr; }
    bool operator==(const GCountedPtr& other) const noexcept { return target_ == other.target_; }
    bool operator!=(const GCountedPtr& other) const noexcept { return target_ != other.target_; }

    /// Empties this handle and hands its target to the caller as an owned
    /// object without references: the target itself when this was its last
    /// reference, otherwise a copy (the target stays with its other holders).
    /// Null when there was no target.
    GObject* release();
    /// Takes `target` (one reference) and hands out the old target as release does.
    GObject* reset(GObject* target);
    /// A deep copy of the target, owned by the caller and without references;
    /// null when there is no target.
    GObject* deepCopyTarget() const;

    // Collectable protocol. The factory's creator, newSpecies and copy all
    // return null: a stored GCountedPtr record restores as null.
    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    static constexpr RWClassID classIsA() noexcept { return GClassId::GCountedPtr; }
    /// The factory's creator: always null.
    static RWCollectable* createForFactory();
    /// Registers and removes the class with the factory on demand (the
    /// library does both at load and unload by itself).
    static void addToFactory();
    static void removeFromFactory();

    /// The target's record size, or 6 for the null record.
    std::uint32_t binaryStoreSize() const override;
    /// Stored form: the target as one polymorphic record (no version word).
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Reads one record, lets go of the old target and holds the new one. A
    /// record that is no persistable object leaves the handle without target.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for 773 and 751, else 0.
    int isKindOf(RWClassID id) const noexcept;

private:
    void drop() noexcept;

    GObject* target_ = nullptr;
};

/// Restores one polymorphic record as a GCountedPtr: always null, since the
/// class's creator makes no object (the record is skipped).
RWvistream& operator>>(RWvistream& s, GCountedPtr*& p);
RWFile& operator>>(RWFile& f, GCountedPtr*& p);
