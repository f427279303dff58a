#pragma once
// The device-font lists of a printer, one list per font source (resident
// fonts, ROM add-ons, disks, flash, DIMMs), each list identified by its
// key. A printer's configuration holds one under key 414, and every
// printer language embeds one.
//
// The lists are held as the children of an embedded composite, through
// counted references: the composite owns them.
//
// Stored form (after the GObject part): u32 version (1); the embedded
// composite as one polymorphic record.

#include "GClassRegistration.h"
#include "GObject.h"
#include "GSettingKeys.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GDeviceFontListComposite : public GObject {
    GOBJECT_DECLARE(GDeviceFontListComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 414, no lists.
    GDeviceFontListComposite();
    /// A fresh object part under the other's key, sharing the other's lists.
    GDeviceFontListComposite(const GDeviceFontListComposite& other);
    /// Shares the other's lists in place of its own; keeps its own key.
    GDeviceFontListComposite& operator=(const GDeviceFontListComposite& other);
    ~GDeviceFontListComposite() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The GObject part + 4 + the embedded composite's record size.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GObject part; otherwise
    /// the lists are emptied and read again.
    GSTORED_FORM
    std::uint32_t restoredTreeSize() const override;
    /// Same class, equal keys and equal lists in order.
    int equalTo(const GObject* other) const override;
    /// A copy whose lists are deep copies.
    GObject* deepCopy() const override;

    // ---- Lists ------------------------------------------------------------------

    /// Appends a list (adopted); null is ignored.
    void add(GObject* list);
    void append(GObject* list) override { add(list); }
    /// Inserts a list first (adopted).
    void prepend(GObject* list) override;
    /// Takes out the list with the key and hands it to the caller (a copy
    /// when another holder shares it); null when absent.
    GObject* removeByKey(const std::uint32_t& key) override;
    /// Puts a deep copy of `list` in place of the list with the key; 1 when replaced.
    int replaceByKey(const std::uint32_t& key, const GObject* list) override;
    /// The list with the key (depth-first), owned by the composite; null when absent.
    GObject* findByKey(const std::uint32_t& key) const override;
    /// The number of lists.
    int entries() const override;
    void clear() override;
    /// An iterator over the lists, owned by the caller.
    GObjectIterator* newIterator() const override;
    GObject* isComposite() const override;
    /// For each list of `other`, in order: a deep copy of it replaces this
    /// composite's list with the same key, or is inserted first when there
    /// is none. Lists whose keys `other` lacks stay.
    void merge(const GDeviceFontListComposite& other);
    /// Appends a deep copy of each list of `other`, in order.
    void appendCopiesOf(const GDeviceFontListComposite& other);

protected:
    void clearEmbeddedSerials() override;

private:
    MPersistentComposite lists_;
};
