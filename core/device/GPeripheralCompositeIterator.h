#pragma once
// An iterator over the children of one GPeripheralComposite, in chain
// order. Copies walk the same chain, each from its own position. It holds
// no reference to the chain, which must outlive it and must not change
// meanwhile except through replaceCurrent.

#include "GPeripheralIterator.h"
#include "MPersistentCompositeIterator.h"

class GPeripheralComposite;

class GPeripheralCompositeIterator : public GPeripheralIterator {
public:
    /// Before the first child of `chain`.
    explicit GPeripheralCompositeIterator(GPeripheralComposite& chain);
    GPeripheralCompositeIterator(const GPeripheralCompositeIterator&) = default;
    GPeripheralCompositeIterator& operator=(const GPeripheralCompositeIterator&) = default;
    ~GPeripheralCompositeIterator() override;

    /// The current child, owned by the chain; null for a child that is no
    /// peripheral. Raises RWBoundsErr when the iterator stands on no child.
    GPeripheral* key() const override;
    /// Puts `peripheral` in the current child's place under a counted
    /// reference; the chain stops observing the old child and observes the
    /// new one. Raises RWBoundsErr when the iterator stands on no child
    /// (`peripheral` then stays with the caller); null changes nothing.
    void replaceCurrent(GPeripheral* peripheral) override;
    /// 1 while there is a next child; at the end back before the first, and 0.
    int advance() override;
    void reset() override;

private:
    GPeripheralComposite* chain_;
    MPersistentCompositeIterator children_;
};
