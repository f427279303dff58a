/*
 * Walks a composite's own child list through a persistent iterator and, after a replacement, has
 * the composite resync against the children it held before.
 */
#include "GPeripheralCompositeIterator.h"

#include "GPeripheralComposite.h"

GPeripheralCompositeIterator::GPeripheralCompositeIterator(GPeripheralComposite& chain)
    : chain_(&chain), children_(chain.children_)
{
}

GPeripheralCompositeIterator::~GPeripheralCompositeIterator() = default;

GPeripheral* GPeripheralCompositeIterator::key() const
{
    return dynamic_cast<GPeripheral*>(children_.key());
}

void GPeripheralCompositeIterator::replaceCurrent(GPeripheral* peripheral)
{
    if (!peripheral)
        return;
    // Taken before the swap, since afterwards the list no longer names the old child; the counted
    // handles also keep that child alive until resync has run.
    std::vector<GCountedPtr> before = chain_->childHandles();
    children_.replaceCurrent(peripheral);
    chain_->resync(before);
}

int GPeripheralCompositeIterator::advance()
{
    return children_();
}

void GPeripheralCompositeIterator::reset()
{
    children_.reset();
}
