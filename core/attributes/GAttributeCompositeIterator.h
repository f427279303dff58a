#pragma once
// Iterator over the direct children of one GAttributeComposite, as its
// newIterator returns it. It holds no reference to the composite, which must
// outlive it and must not change meanwhile except through replaceCurrent.
//
// operator() wraps: after it returned 0 at the end, the next call starts
// again at the first child. Loops stop at the first 0.

#include "GObjectIterator.h"

#include <cstdint>

class GAttributeComposite;

class GAttributeCompositeIterator : public GObjectIterator {
public:
    /// Positioned before the first child of `composite`.
    explicit GAttributeCompositeIterator(GAttributeComposite& composite) noexcept;
    GAttributeCompositeIterator(const GAttributeCompositeIterator&) = default;
    GAttributeCompositeIterator& operator=(const GAttributeCompositeIterator&) = default;
    ~GAttributeCompositeIterator() override;

    /// The current child, owned by the composite. Raises RWBoundsErr when the
    /// iterator stands on no child.
    GObject* key() const override;
    /// Puts `object` in the current child's place; the composite adopts it
    /// and the old child loses the composite's reference. An object that is
    /// no attribute is let go as append does (deleted unless someone else
    /// holds it) and changes nothing; null changes nothing. Raises
    /// RWBoundsErr when the iterator stands on no child; `object` then stays
    /// with the caller.
    void replaceCurrent(GObject* object) override;
    using GObjectIterator::replaceCurrent;
    /// Moves to the next child: 1 while there is one; at the end goes back
    /// before the first child and returns 0.
    int operator()() override;
    /// Back before the first child.
    void reset() override;

private:
    void checkPosition() const;

    GAttributeComposite* composite_;
    std::int32_t index_ = -1;
};
