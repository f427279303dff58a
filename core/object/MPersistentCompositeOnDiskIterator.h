#pragma once
// Iterator over the top-level records of a disk-backed store, in store
// order. The children are not in memory: key() is always null, and
// current() reads the current child back from the file as a new object.
// It holds a plain pointer to the store and no reference: it must not
// outlive the attachment that keeps the store alive (MAttachedCompositeIterator
// keeps one for it).

#include "GObjectIterator.h"

#include <cstdint>

class MPersistentCompositeOnDiskImp;

class MPersistentCompositeOnDiskIterator : public GObjectIterator {
public:
    /// Before the first record of `store` (not owned).
    explicit MPersistentCompositeOnDiskIterator(MPersistentCompositeOnDiskImp* store) noexcept;
    /// Copies the position and the store pointer.
    MPersistentCompositeOnDiskIterator(const MPersistentCompositeOnDiskIterator&) = default;
    MPersistentCompositeOnDiskIterator& operator=(const MPersistentCompositeOnDiskIterator&) = default;
    /// Frees the iterator only.
    ~MPersistentCompositeOnDiskIterator() override;

    /// Always null.
    GObject* key() const override;
    /// Stores `object` in the current record's place (see the counted form)
    /// and then lets go of it: the caller hands it over.
    void replaceCurrent(GObject* object) override;
    /// Moves to the next record: nonzero while it stands on one, 0 once it
    /// has moved past the last (and stays there).
    int operator()() override;
    /// Back before the first record.
    void reset() override;
    /// A fresh copy of the current record's object read from the file; a
    /// handle without target when the iterator stands on no record.
    /// The class id in the current record (the record index holds it).
    RWClassID currentClassId() const override;
    /// From the record index: the current record or one of its child
    /// records has class `id`, or it holds a nested store (whose records
    /// are not known here).
    bool currentMayHold(RWClassID id) const override;
    GCountedPtr current() override;
    /// Removes the current record's object from the file and its record
    /// from the store; the next operator() moves to the record that
    /// followed it. Nothing when it stands on no record.
    void removeCurrent() override;
    /// Stores a copy of `object` in place of the current record's object;
    /// the replacement's record takes the current record's place.
    void replaceCurrent(const GCountedPtr& object) override;
    /// Moves to the previous record; 0 once it has moved before the first.
    int previous() override;

private:
    bool onRecord() const;

    MPersistentCompositeOnDiskImp* store_;
    std::int64_t position_ = -1; // -1 before the first record
};
