#pragma once
// The fonts of one font source of a printer (its key names the source),
// in insertion order, with the version stamp of the source it was built
// from and two optional tables of alternative names.
//
// Stored form (after the GObject part), version 3: u32 version; u32 count;
// each description as a polymorphic record; u32 version stamp; the id
// strings and the key strings as polymorphic records (nil allowed).
// Version 1 ends after the descriptions, version 2 after the stamp.

#include "GClassRegistration.h"
#include "GDeviceFontDescription.h"
#include "GObject.h"
#include "RWByteOrder.h"

#include <cstdint>
#include <memory>
#include <vector>

class MAssociationList;

class GDeviceFontList : public GObject {
    GOBJECT_DECLARE(GDeviceFontList)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t storedVersion() noexcept { return 3; }
    using TestFn = std::int32_t (*)(const GDeviceFontDescription& description, void* userValue);

    /// An empty list under `key`, stamp 0, no string lists.
    explicit GDeviceFontList(const std::uint32_t& key = 0);
    /// Copies every description, both string lists and the stamp.
    GDeviceFontList(const GDeviceFontList& other);
    GDeviceFontList& operator=(const GDeviceFontList& other);
    ~GDeviceFontList() override;

    /// Appends a copy.
    void add(const GDeviceFontDescription& description);
    /// The number of descriptions.
    int entries() const override { return rwbytes::clampTo<int>(descriptions_.size()); }
    /// Copies description `i` into `out`; 0 (out unchanged) when i >= entries.
    std::int32_t descriptionAt(std::uint32_t i, GDeviceFontDescription& out) const;
    /// The first description for which `test` is non-zero: 1 and `out`
    /// points at it (owned by the list); else 0.
    virtual std::int32_t findDescription(TestFn test, void* userValue,
                                         const GDeviceFontDescription*& out) const;
    /// Deletes every description and both string lists; stamp 0.
    void clear() override;

    /// The version stamp of the source the list was built from; 0 unknown.
    std::uint32_t version() const noexcept { return stamp_; }
    void setVersion(std::uint32_t stamp) noexcept { stamp_ = stamp; }

    /// Adopt `list` in place of the previous one (deleted); null allowed.
    void setIdStrings(MAssociationList* list);
    void setKeyStrings(MAssociationList* list);
    const MAssociationList* idStrings() const noexcept { return idStrings_.get(); }
    const MAssociationList* keyStrings() const noexcept { return keyStrings_.get(); }
    /// The text stored under the id or key; null when absent.
    const RWCString* stringForId(std::uint16_t id) const;
    const RWCString* stringForKey(std::uint32_t key) const;

    /// The GObject part + 12 + each description's and string list's record.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// Descriptions and string lists; the stamp plays no part.
    int equalTo(const GObject* other) const override;
    /// The descriptions' and the string lists' serials too.
    void clearEmbeddedSerials() override;

private:
    std::vector<std::unique_ptr<GDeviceFontDescription>> descriptions_;
    std::uint32_t stamp_ = 0;
    std::unique_ptr<MAssociationList> idStrings_;
    std::unique_ptr<MAssociationList> keyStrings_;
};
