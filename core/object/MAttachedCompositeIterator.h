#pragma once
// An iterator over a disk-backed composite that keeps the composite's store
// open while it iterates. It holds its own attached handle on the
// composite's file (a copy of the given handle, with a registry entry of
// its own), so the store cannot close under it, and the caller's handle is
// left in the state it was in: detaching that handle, or another iterator
// ending, never frees the store this iterator walks.
//
// Every operation forwards to the inner iterator (the store's
// MPersistentCompositeOnDiskIterator) and returns its result; an iterator
// that gave its inner iterator away answers as an empty one.

#include "GObjectIterator.h"

#include <memory>

class MPersistentCompositeOnDisk;

class MAttachedCompositeIterator : public GObjectIterator {
public:
    /// Attaches its own handle on the file of `handle` and builds the inner
    /// iterator, before the first child. `handle` itself is neither changed
    /// nor kept.
    explicit MAttachedCompositeIterator(const MPersistentCompositeOnDisk& handle);
    /// Deletes the inner iterator, then detaches its own handle; the store
    /// closes when no other handle is attached to it.
    ~MAttachedCompositeIterator() override;
    MAttachedCompositeIterator(const MAttachedCompositeIterator&) = delete;
    /// Takes over the other's handle and inner iterator; the other keeps
    /// neither.
    MAttachedCompositeIterator(MAttachedCompositeIterator&& other) noexcept;
    MAttachedCompositeIterator& operator=(MAttachedCompositeIterator&& other) noexcept;

    GObject* key() const override;
    void replaceCurrent(GObject* object) override;
    int operator()() override;
    void reset() override;
    GCountedPtr current() override;
    RWClassID currentClassId() const override;
    bool currentMayHold(RWClassID id) const override;
    void removeCurrent() override;
    void replaceCurrent(const GCountedPtr& object) override;
    int previous() override;

private:
    void release() noexcept;

    std::unique_ptr<MPersistentCompositeOnDisk> handle_;
    std::unique_ptr<GObjectIterator> inner_;
};
