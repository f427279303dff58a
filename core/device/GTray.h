#pragma once
// One paper input of the printer: the GPaperUnit fields (the id is how
// settings and mapping lists refer to it) and the medium loaded in it
// (owned by the tray, or none). Trays live in the variants of an input
// GPaperHandlingDevice.
//
// Stored form: the GAttribute part, u32 version (2), name, i16 id,
// i32 aux value A, i32 aux value B, i32 capacity, i32 level, i32 medium
// present (1 or 0), the medium as a polymorphic record (only when present),
// the display string as a polymorphic record. Versions 0 and 1 have no
// display string.

#include "GClassRegistration.h"
#include "GPaperUnit.h"
#include "RWCString.h"

#include <cstdint>
#include <memory>

class GMedia;

class GTray : public GPaperUnit {
    GOBJECT_DECLARE(GTray)
public:
    /// Key 0, empty name, id 0, aux values 0, capacity and level -1, no
    /// medium, default display string.
    GTray();
    /// Name (null: empty) and id, the rest as the default.
    GTray(const char* name, std::int16_t id, const std::uint32_t& key);
    /// Every field but the display string; the tray adopts `medium` (null
    /// allowed).
    GTray(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
          std::int32_t capacity, std::int32_t level, GMedia* medium, const std::uint32_t& key);
    /// The same with a display string built from the string-resource id, the
    /// display text and the resource library name.
    GTray(std::uint16_t stringId, const char* name, std::int16_t id, std::int32_t auxValueA,
          std::int32_t auxValueB, std::int32_t capacity, std::int32_t level, GMedia* medium,
          const char* displayText, const char* resourceLibrary, const std::uint32_t& key);
    /// Key, serial, changed flag and every field; the copy owns a copy of
    /// the medium.
    GTray(const GTray& other);
    /// The same; a medium this tray held before is deleted.
    GTray& operator=(const GTray& other);
    ~GTray() override;

    /// The loaded medium, still owned by the tray; null when none.
    GMedia* medium() const noexcept { return medium_.get(); }
    /// Adopts `medium` (null allowed) and deletes the one held before.
    void setMedium(GMedia* medium);
    /// Hands the medium to the caller, who owns it; the tray has none after.
    GMedia* takeMedium() noexcept;

    /// GAttribute's + 30 + the name's length + the display string's record
    /// + the medium's record when there is one: the bytes the part writes.
    std::uint32_t binaryStoreSize() const override;
    /// Reads versions 0 to 2; a newer version stops after the version word
    /// and leaves every field. The display string is read only for version
    /// 2. The tray keeps the medium it read, dropping the one it had;
    /// damaged input leaves the fields before the damage as they were.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys, byte-equal
    /// names, equal id, aux values, capacity, level and display strings, and
    /// either no medium on both sides or equal media.
    int equalTo(const GObject* other) const override;
    /// The peripheral's visitTray with this tray; 0 for a null peripheral.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    void clearEmbeddedSerials() override;

private:
    std::unique_ptr<GMedia> medium_;
};
