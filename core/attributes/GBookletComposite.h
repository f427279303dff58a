#pragma once
// A stored list of signed 16-bit values tagged with a selector. The device
// configuration holds several side by side; the user interface picks the
// list whose selector equals the current value of a setting and offers its
// values in order, up to the first -1. Despite its name it is no attribute
// composite: its values are plain numbers, and it counts as a leaf.
//
// Stored form: the GAttribute part, u32 version (2), i16 selector, i16
// auxiliary value, u32 count, count x i16 values.

#include "GAttribute.h"
#include "GClassRegistration.h"

#include <cstdint>
#include <vector>

class GBookletComposite : public GAttribute {
    GOBJECT_DECLARE(GBookletComposite)
public:
    /// The version word this class writes; restores accept 1 and 2 in full.
    static constexpr std::uint32_t version() noexcept { return 2; }

    /// Key 0, selector 0, auxiliary value 0, no values.
    GBookletComposite();
    /// Key 0, the given selector and auxiliary value, no values.
    GBookletComposite(std::int16_t selector, std::int16_t auxiliary);
    /// Key, serial, changed flag, selector, auxiliary value and a list of its
    /// own with the same values.
    GBookletComposite(const GBookletComposite& other);
    GBookletComposite& operator=(const GBookletComposite& other);
    ~GBookletComposite() override;

    /// Appends `first`, then `second`, at the end of the list.
    void appendPair(std::int16_t first, std::int16_t second);
    /// The same as appendPair.
    void addPair(std::int16_t first, std::int16_t second);
    /// The value the list is chosen by.
    std::int16_t selector() const noexcept { return selector_; }
    /// The second constructor argument; stored, read by no operation.
    std::int16_t auxiliary() const noexcept { return auxiliary_; }
    /// The number of values (not 1, as for other leaves).
    int entries() const override;
    /// The value at `index` (0 for the first), or -1 when `index` is negative
    /// or not below the number of values.
    virtual std::int16_t valueAt(std::int16_t index) const;

    /// GAttribute's + 12 + 2 per value.
    std::uint32_t binaryStoreSize() const override;
    /// Reads the version word, the selector and the auxiliary value whatever
    /// the version. A version above 2 stops there and keeps the values;
    /// otherwise the list is replaced by the stored values (their count
    /// bounded by what the input can hold).
    GSTORED_FORM
    /// 1 only for equal class ids, keys and selectors and lists of the same
    /// values in the same order; the auxiliary values are not compared.
    int equalTo(const GObject* other) const override;
    /// Null, not an empty iterator: the values are no children.
    GObjectIterator* newIterator() const override;
    /// 1; the peripheral is not called.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int16_t auxiliary_ = 0;
    std::int16_t selector_ = 0;
    std::vector<std::int16_t> values_;
};
