/*
 * Stands for an empty walk: advance finds no child, so a loop over it ends at once.
 */
#include "GNullPeripheralIterator.h"

GNullPeripheralIterator::~GNullPeripheralIterator() = default;

GPeripheral* GNullPeripheralIterator::key() const
{
    return nullptr;
}

void GNullPeripheralIterator::replaceCurrent(GPeripheral*) {}

int GNullPeripheralIterator::advance()
{
    return 0;
}

void GNullPeripheralIterator::reset() {}
