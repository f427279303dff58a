#pragma once
// The iterator of a leaf: it never stands on a child, and every operation
// of both iterator forms does nothing.

#include "GObjectIterator.h"

class GEmptyIterator : public GObjectIterator {
public:
    GEmptyIterator() = default;
    ~GEmptyIterator() override;

    /// Always null.
    GObject* key() const override;
    /// Ignores `object`, which stays with the caller.
    void replaceCurrent(GObject* object) override;
    /// Always 0.
    int operator()() override;
    void reset() override;
    /// A handle without target.
    GCountedPtr current() override;
    void removeCurrent() override;
    /// Ignores `object`.
    void replaceCurrent(const GCountedPtr& object) override;
    /// Always 0.
    int previous() override;
};
