#pragma once
// Iterator over the direct children of one GAttributeComposite, as its
// newIterator returns it. It holds no reference to the composite, which must
// outlive it and must not change meanwhile except through replaceCurrent.
//
// operator() wraps: after it returned 0 at the end, the next call starts
// again at the first child. Loops stop at the first 0.

#include "GChildListIterator.h"

class GAttributeComposite;

class GAttributeCompositeIterator : public GChildListIterator {
public:
    /// Positioned before the first child of `composite`.
    explicit GAttributeCompositeIterator(GAttributeComposite& composite) noexcept;
    GAttributeCompositeIterator(const GAttributeCompositeIterator&) = default;
    GAttributeCompositeIterator& operator=(const GAttributeCompositeIterator&) = default;
    ~GAttributeCompositeIterator() override;

    /// Puts `object` in the current child's place; the composite adopts it
    /// and the old child loses the composite's reference. An object that is
    /// no attribute is let go as append does (deleted unless someone else
    /// holds it) and changes nothing; null changes nothing. Raises
    /// RWBoundsErr when the iterator stands on no child; `object` then stays
    /// with the caller.
    void replaceCurrent(GObject* object) override;
    using GObjectIterator::replaceCurrent;

private:
    GAttributeComposite* composite_;
};
