#pragma once
// The composite that holds a peripheral's configuration items: the media
// pool, the paper-handling devices, capability records and more, found by
// key. Items are distinct: append drops an item equal to one already held,
// except nested configurations, which are always appended.
//
// Stored form: the MPersistentComposite stored form, then u32 version (1),
// which is read but not checked.

#include "GClassRegistration.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GConfiguration : public MPersistentComposite {
    GOBJECT_DECLARE(GConfiguration)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial, no items.
    GConfiguration();
    /// The given key, a fresh serial, no items.
    explicit GConfiguration(const std::uint32_t& key);
    /// As the composite's copy: key, serial and items shared with the source.
    GConfiguration(const GConfiguration& other);
    /// As the composite's assignment.
    GConfiguration& operator=(const GConfiguration& other);
    ~GConfiguration() override;

    std::uint32_t binaryStoreSize() const override;
    /// Restores the composite part, then reads the trailing version word
    /// whatever its value (unless the composite part was refused). Restored
    /// items are taken as stored, without the duplicate test of append.
    GSTORED_FORM

    /// Adopts `item`. Null is ignored. A nested GConfiguration, or any item
    /// offered to an empty configuration, is appended. Otherwise, when the
    /// item's equalTo holds for a child already held, the item is let go as
    /// a counted holder would: deleted only when no one else holds it. Any
    /// other item is appended as the composite appends (with its child limit).
    void append(GObject* item) override;

    /// A new configuration with this key and a fresh serial, holding a deep
    /// copy of every item as it stands (no item is dropped as a duplicate).
    GObject* deepCopy() const override;
};
