#pragma once
// Iterator over the children of one MPersistentComposite. It holds no
// reference to the composite, which must outlive it and must not change
// meanwhile except through replaceCurrent.
//
// operator() wraps: after it returned 0 at the end, the next call starts
// again at the first child. Loops stop at the first 0.

#include "GChildListIterator.h"

class MPersistentComposite;

class MPersistentCompositeIterator : public GChildListIterator {
public:
    /// Positioned before the first child of `composite`.
    explicit MPersistentCompositeIterator(MPersistentComposite& composite) noexcept;
    MPersistentCompositeIterator(const MPersistentCompositeIterator&) = default;
    MPersistentCompositeIterator& operator=(const MPersistentCompositeIterator&) = default;
    ~MPersistentCompositeIterator() override;

    /// Puts `object` in the current child's place under a counted reference
    /// (the old child loses the composite's reference). Raises RWBoundsErr
    /// when the iterator stands on no child; `object` then stays with the
    /// caller. A null object changes nothing.
    void replaceCurrent(GObject* object) override;
    using GObjectIterator::replaceCurrent;

private:
    MPersistentComposite* composite_;
};
