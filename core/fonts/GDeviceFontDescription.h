#pragma once
// One font a printer carries (resident, on a ROM add-on, disk, flash or a
// DIMM): its face name, the string a printer language sends to select it,
// the symbol sets it supports and how it sizes. Values are fixed at
// construction or restore.
//
// Stored form (after the GObject part), version 2: u32 version; face name;
// selection string; i32 default symbol set; u32 n; n × i32 symbol sets;
// u16 weight; i32 italic, family, fixedPitch, scalability; i16 height;
// u16 name id; i32 location. Version 1 ends after the height.

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"
#include "RWTValOrderedVector.h"

#include <cstdint>
#include <string_view>

/// The symbol sets (encoding ids) a device font supports.
using GSymbolSetVector = RWTValOrderedVector<std::int32_t>;

class GDeviceFontDescription : public GObject {
    GOBJECT_DECLARE(GDeviceFontDescription)
public:
    static constexpr std::uint32_t version() noexcept { return 2; }
    /// Room the symbol-set vector starts with (and grows by).
    static constexpr std::size_t symbolSetCapacity = 64;

    /// Empty strings, no symbol sets, every value 0.
    GDeviceFontDescription();
    /// From every value in member order; the vector is copied.
    GDeviceFontDescription(const RWCString& faceName, const RWCString& selectionString,
                           std::int32_t defaultSymbolSet, const GSymbolSetVector& symbolSets,
                           std::uint16_t weight, std::int32_t italic, std::int32_t family,
                           std::int32_t fixedPitch, std::int32_t scalability, std::int16_t height,
                           std::uint16_t nameId, std::int32_t location);
    GDeviceFontDescription(const GDeviceFontDescription& other);
    GDeviceFontDescription& operator=(const GDeviceFontDescription& other);
    ~GDeviceFontDescription() override;

    const RWCString& faceName() const noexcept { return faceName_; }
    /// Whether the face name (one name, or names each ended by a comma)
    /// names `name`.
    bool namesFace(std::string_view name) const noexcept;
    /// What a back-end sends to select the font; PCL 5e templates carry
    /// "#HEIGHT", "#WIDTH" and "#PITCH".
    const RWCString& selectionString() const noexcept { return selectionString_; }
    std::int32_t defaultSymbolSet() const noexcept { return defaultSymbolSet_; }
    const GSymbolSetVector* symbolSets() const noexcept { return &symbolSets_; }
    std::uint16_t weight() const noexcept { return weight_; }
    std::int32_t italic() const noexcept { return italic_; }
    /// 0x10..0x50, or 0 when unknown.
    std::int32_t family() const noexcept { return family_; }
    /// 1 for a fixed-pitch font. Lists built from printer mass storage set
    /// it from bit 0 of the directory's pitch-and-family byte, which the
    /// directory writer sets for a variable-pitch font; the stored value is
    /// kept as derived because stored configurations and peers rely on it.
    std::int32_t fixedPitch() const noexcept { return fixedPitch_; }
    /// 1 scalable, 0 fixed size (height must match); 2 and 5 come from
    /// mass-storage lists.
    std::int32_t scalability() const noexcept { return scalability_; }
    std::int16_t height() const noexcept { return height_; }
    /// Id of an alternative name in the owning list's id strings; 0 for none.
    std::uint16_t nameId() const noexcept { return nameId_; }
    /// Mass storage: 1 ROM add-on, 2 disk, 3 flash, 4 DIMM.
    std::int32_t location() const noexcept { return location_; }

    /// The GObject part + 46 + both string lengths + 4 per symbol set.
    std::uint32_t binaryStoreSize() const override;
    /// Version 0 stops at once; version 1 leaves name id and location 0;
    /// a symbol-set count beyond what the input holds fails the input.
    GSTORED_FORM
    int equalTo(const GObject* other) const override;

private:
    RWCString faceName_;
    RWCString selectionString_;
    std::int32_t defaultSymbolSet_ = 0;
    GSymbolSetVector symbolSets_{symbolSetCapacity};
    std::uint16_t weight_ = 0;
    std::int32_t italic_ = 0;
    std::int32_t family_ = 0;
    std::int32_t fixedPitch_ = 0;
    std::int32_t scalability_ = 0;
    std::int16_t height_ = 0;
    std::uint16_t nameId_ = 0;
    std::int32_t location_ = 0;
};
