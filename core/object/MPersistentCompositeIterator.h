#pragma once
// Iterator over the children of one MPersistentComposite. It holds no
// reference to the composite, which must outlive it and must not change
// meanwhile except through replaceCurrent.
//
// operator() wraps: after it returned 0 at the end, the next call starts
// again at the first child. Loops stop at the first 0.

#include "GObjectIterator.h"

#include <cstdint>

class MPersistentComposite;

class MPersistentCompositeIterator : public GObjectIterator {
public:
    /// Positioned before the first child of `composite`.
    explicit MPersistentCompositeIterator(MPersistentComposite& composite) noexcept;
    MPersistentCompositeIterator(const MPersistentCompositeIterator&) = default;
    MPersistentCompositeIterator& operator=(const MPersistentCompositeIterator&) = default;
    ~MPersistentCompositeIterator() override;

    /// The current child, owned by the composite. Raises RWBoundsErr when the
    /// iterator stands on no child.
    GObject* key() const override;
    /// Puts `object` in the current child's place under a counted reference
    /// (the old child loses the composite's reference). Raises RWBoundsErr
    /// when the iterator stands on no child; `object` then stays with the
    /// caller. A null object changes nothing.
    void replaceCurrent(GObject* object) override;
    using GObjectIterator::replaceCurrent;
    /// Moves to the next child: 1 while there is one; at the end goes back
    /// before the first child and returns 0.
    int operator()() override;
    /// Back before the first child.
    void reset() override;

private:
    void checkPosition() const;

    MPersistentComposite* composite_;
    std::int32_t index_ = -1;
};
