#pragma once
// An iterator over the peripherals of a chain. It starts before the first
// one; advance moves to the next.

class GPeripheral;

class GPeripheralIterator {
public:
    virtual ~GPeripheralIterator();

    /// The current peripheral, owned by the chain; what an iterator does when
    /// it stands on none is its own (see each class).
    virtual GPeripheral* key() const = 0;
    /// Puts `peripheral` in the current one's place; the chain adopts it.
    virtual void replaceCurrent(GPeripheral* peripheral) = 0;
    /// Moves to the next peripheral: non-zero while it reaches one, 0 after
    /// the last. A loop stops at the first 0.
    virtual int advance() = 0;
    /// Back before the first peripheral.
    virtual void reset() = 0;

protected:
    GPeripheralIterator() = default;
    GPeripheralIterator(const GPeripheralIterator&) = default;
    GPeripheralIterator& operator=(const GPeripheralIterator&) = default;
};
