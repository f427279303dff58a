#pragma once
// One installable unit of the printer's paper path: built-in input trays,
// a feeder, a stacker or a finisher. A device is of one type (input or
// output) and has variants: alternative make-ups under 16-bit ids, each an
// object whose children are the device's trays (input) or bins (output).
// One variant is selected, and iterating the device walks its trays or bins.
//
// Variant map: 16 buckets, bucket = id mod 16, each a chain in the order
// the variants were added. The enumeration order (buckets ascending, then
// chain order) is what the stored form, ids() and the re-selection after a
// removal follow, so ids 3 and 19 come before 4.
//
// Variant objects are shared through counted references with copies of the
// device and with callers that hold them.
//
// Stored form: the GAttribute part, u32 version (2), name, i32 type,
// i32 optional, i32 installed, u16 selected id, u32 variant count, then
// per variant in enumeration order its u16 id and its object as a
// polymorphic record, then i32 match mode, i32 select mode, the display
// string as a polymorphic record. Versions 0 and 1 end after the variants.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GDisplayString.h"
#include "RWCString.h"

#include <array>
#include <cstdint>
#include <vector>

class GPaperHandlingDevice : public GAttribute {
    GOBJECT_DECLARE(GPaperHandlingDevice)
public:
    /// The version word this class writes; it reads versions up to this one.
    static constexpr std::uint32_t version() noexcept { return 2; }
    /// Device types.
    static constexpr std::int32_t inputDevice = 0;
    static constexpr std::int32_t outputDevice = 1;
    static constexpr std::size_t bucketCount = 16;

    /// Key 0, empty name, input, optional, not installed, no variants, match
    /// and select mode 0, default display string.
    GPaperHandlingDevice();
    /// Described; optional 0 makes the device installed.
    GPaperHandlingDevice(const char* name, std::int32_t type, std::int32_t optional, std::int32_t installed,
                         std::int32_t matchMode, std::int32_t selectMode, const std::uint32_t& key);
    /// The same with a display string from the string-resource id, text and
    /// resource library name.
    GPaperHandlingDevice(std::uint16_t stringId, const char* name, std::int32_t type, std::int32_t optional,
                         std::int32_t installed, std::int32_t matchMode, std::int32_t selectMode,
                         const char* displayText, const char* resourceLibrary, const std::uint32_t& key);
    /// Every field; the variant objects are shared, not copied.
    GPaperHandlingDevice(const GPaperHandlingDevice& other);
    /// The same, after releasing this device's own variants.
    GPaperHandlingDevice& operator=(const GPaperHandlingDevice& other);
    ~GPaperHandlingDevice() override;

    /// A copy of the name.
    RWCString name() const { return name_; }
    /// 0 input (variants hold trays), 1 output (variants hold bins).
    std::int32_t type() const noexcept { return type_; }
    std::int32_t isOptional() const noexcept { return optional_; }
    /// Setting 0 also makes the device installed.
    void setOptional(std::int32_t optional) noexcept;
    std::int32_t isInstalled() const noexcept { return installed_; }
    /// Stores `flag` and returns 1 only when optional is exactly 1; else
    /// changes nothing and returns 0.
    std::int32_t setInstalled(std::int32_t flag) noexcept;
    /// How the printer interface matches the device against the printer's
    /// report (1 name contained, 2 name equal, 3 probe each variant).
    std::int32_t matchMode() const noexcept { return matchMode_; }
    /// Sets the match mode and returns the old one.
    std::int32_t setMatchMode(std::int32_t mode) noexcept;
    /// 1 when the printer interface selects the reported variant.
    std::int32_t selectMode() const noexcept { return selectMode_; }
    /// Sets the select mode and returns the old one.
    std::int32_t setSelectMode(std::int32_t mode) noexcept;

    /// The selected variant's id; 0 when none is selected.
    std::uint16_t selectedId() const noexcept { return selectedId_; }
    /// Selects the variant with `id`: 1, or 0 (nothing changes) when there is none.
    std::int32_t select(std::uint16_t id) noexcept;
    /// 1 when a variant has `id`.
    std::int32_t contains(std::uint16_t id) const noexcept;
    /// The variant's object, still the device's; null when none has `id`.
    GObject* variant(std::uint16_t id) const noexcept;
    /// Adds `object` (counted; null allowed) under `id` at the end of its
    /// bucket, replacing a variant with the same id. Selects `id` when no
    /// variant was selected.
    void addVariant(std::uint16_t id, GObject* object);
    /// Takes out the variant with `id`, null when there is none. The caller
    /// owns the result: the object itself when the device held its last
    /// reference, else a copy. When it was selected, the first remaining
    /// variant (enumeration order) with an object is selected, or none (0).
    GObject* removeVariant(std::uint16_t id);
    std::uint32_t variantCount() const noexcept { return count_; }
    /// Replaces the contents of `out` by every variant id in enumeration order.
    void ids(std::vector<std::uint16_t>& out) const;
    /// Children of the selected variant's object; 0 without one.
    std::int32_t selectedEntryCount() const;
    /// The smallest non-zero and the largest child count over the variants;
    /// 0 when there is none.
    std::int32_t minEntryCount() const;
    std::int32_t maxEntryCount() const;
    /// The display string, owned by the device.
    GDisplayString* displayString() noexcept { return &displayString_; }
    const GDisplayString* displayString() const noexcept { return &displayString_; }
    /// Replaces the display string by a copy of `value`.
    void setDisplayString(const GDisplayString& value);

    /// The selected variant object's own new iterator over its trays or
    /// bins, or an empty iterator without a selected variant. Owned by the
    /// caller; it must not outlive that object.
    GObjectIterator* newIterator() const override;
    /// A copy whose variants are deep copies, so nothing is shared.
    GObject* deepCopy() const override;

    /// GAttribute's + 26 + the name's length + per variant 2 + its record
    /// + 8 + the display string's record: the bytes the part writes.
    std::uint32_t binaryStoreSize() const override;
    /// Reads versions 0 to 2; a newer version leaves the device as it was.
    /// Nil variants and variants that are not composites of bins (type 1)
    /// or of trays (any other type) are skipped; a later duplicate id replaces the
    /// earlier one; the selected id stays as read. Versions 0 and 1 set the
    /// match mode to 1 and the select mode to 1 with more than one variant,
    /// else 0, and keep the display string.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys, names,
    /// type, optional, installed, selected id, match and select modes,
    /// display strings and variant counts. Variant contents are not compared.
    int equalTo(const GObject* other) const override;
    /// 1 plus the node counts of the variants as the last restore read them
    /// (see GObject), so a tree of devices sharing one large variant is
    /// bounded like any other tree.
    std::uint32_t restoredTreeSize() const override;
    /// Visits nothing; always 1.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    void clearEmbeddedSerials() override;

private:
    struct Variant {
        std::uint16_t id;
        GCountedPtr object;
    };
    using Bucket = std::vector<Variant>;

    template <typename In> GObject* restoreVariant(In& in, std::int32_t type);
    const Variant* findVariant(std::uint16_t id) const noexcept;
    void releaseVariants() noexcept;
    /// Calls fn(variant) in enumeration order.
    template <typename Fn> void forEachVariant(Fn fn) const;

    RWCString name_;
    std::int32_t type_ = inputDevice;
    std::int32_t optional_ = 1;
    std::int32_t installed_ = 0;
    std::uint16_t selectedId_ = 0;
    std::array<Bucket, bucketCount> buckets_;
    std::uint32_t count_ = 0;
    std::int32_t matchMode_ = 0;
    std::int32_t selectMode_ = 0;
    GDisplayString displayString_;
    std::uint32_t restoredTreeSize_ = 1;
};
