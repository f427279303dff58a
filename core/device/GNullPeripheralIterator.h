#pragma once
// An iterator over no peripheral at all, for peripherals without children.

#include "GPeripheralIterator.h"

class GNullPeripheralIterator : public GPeripheralIterator {
public:
    GNullPeripheralIterator() = default;
    GNullPeripheralIterator(const GNullPeripheralIterator&) = default;
    GNullPeripheralIterator& operator=(const GNullPeripheralIterator&) = default;
    ~GNullPeripheralIterator() override;

    /// Null.
    GPeripheral* key() const override;
    /// Ignores `peripheral`, which stays with the caller.
    void replaceCurrent(GPeripheral* peripheral) override;
    /// 0.
    int advance() override;
    /// Nothing.
    void reset() override;
};
