#pragma once
// One paper output of the printer: a name, an id, a capacity and fill
// level in sheets (-1 when unknown), a face code telling how sheets are
// delivered (the manual-duplex filter tells code 1 from all others) and a
// display string for the user interface. Bins live in the variants of an
// output GPaperHandlingDevice.
//
// Stored form: the GAttribute part, u32 version (2), name, i16 id,
// i32 aux value A, i32 aux value B, i32 capacity, i32 level, i32 face code,
// i32 aux value C, the display string as a polymorphic record. Versions 0
// and 1 have no display string.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GDisplayString.h"
#include "RWCString.h"

#include <cstdint>

class GBin : public GAttribute {
    GOBJECT_DECLARE(GBin)
public:
    /// The version word this class writes; it reads versions up to this one.
    static constexpr std::uint32_t version() noexcept { return 2; }

    /// Key 0, empty name, id 0, aux values and face code 0, capacity and
    /// level -1, default display string.
    GBin();
    /// Name (null: empty) and id, the rest as the default.
    GBin(const char* name, std::int16_t id, const std::uint32_t& key);
    /// Every field but the display string.
    GBin(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
         std::int32_t capacity, std::int32_t level, std::int32_t faceCode, std::int32_t auxValueC,
         const std::uint32_t& key);
    /// The same with a display string built from the string-resource id, the
    /// display text and the resource library name.
    GBin(std::uint16_t stringId, const char* name, std::int16_t id, std::int32_t auxValueA,
         std::int32_t auxValueB, std::int32_t capacity, std::int32_t level, std::int32_t faceCode,
         std::int32_t auxValueC, const char* displayText, const char* resourceLibrary,
         const std::uint32_t& key);
    /// Key, serial, changed flag and every field.
    GBin(const GBin& other);
    GBin& operator=(const GBin& other);
    ~GBin() override;

    const RWCString& name() const noexcept { return name_; }
    void setName(const RWCString& name) { name_ = name; }
    std::int16_t id() const noexcept { return id_; }
    /// Values carried with the bin; nothing interprets them.
    std::int32_t auxValueA() const noexcept { return auxValueA_; }
    void setAuxValueA(std::int32_t value) noexcept { auxValueA_ = value; }
    std::int32_t auxValueB() const noexcept { return auxValueB_; }
    void setAuxValueB(std::int32_t value) noexcept { auxValueB_ = value; }
    std::int32_t auxValueC() const noexcept { return auxValueC_; }
    void setAuxValueC(std::int32_t value) noexcept { auxValueC_ = value; }
    /// Sheets the bin holds; -1 unknown.
    std::int32_t capacity() const noexcept { return capacity_; }
    void setCapacity(std::int32_t capacity) noexcept { capacity_ = capacity; }
    /// Sheets in the bin; -1 unknown.
    std::int32_t level() const noexcept { return level_; }
    /// As GTray::setLevel: a sheet count below the capacity, or a percentage
    /// of a positive capacity. 1 when set, 0 when refused.
    std::int32_t setLevel(std::int32_t value, std::int32_t percent);
    /// How sheets are delivered; 1 is the code the manual-duplex filter tests.
    std::int32_t faceCode() const noexcept { return faceCode_; }
    void setFaceCode(std::int32_t code) noexcept { faceCode_ = code; }
    /// The display string, owned by the bin.
    GDisplayString* displayString() noexcept { return &displayString_; }
    const GDisplayString* displayString() const noexcept { return &displayString_; }
    /// Replaces the display string by a copy of `value`.
    void setDisplayString(const GDisplayString& value);

    /// GAttribute's + 34 + the name's length + the display string's record:
    /// the bytes the part writes.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Reads versions 0 to 2; a newer version stops after the version word
    /// and leaves every field. The display string is read only for version 2.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; otherwise equal class ids and keys, byte-equal
    /// names, equal id, aux values A, B and C, capacity, level, face code and
    /// display strings.
    int equalTo(const GObject* other) const override;
    /// Visits nothing; always 1.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    void clearEmbeddedSerials() override;

private:
    template <typename Out> void saveParts(Out& out) const;
    template <typename In> void restoreParts(In& in);

    RWCString name_;
    std::int16_t id_ = 0;
    std::int32_t auxValueA_ = 0;
    std::int32_t auxValueB_ = 0;
    std::int32_t capacity_ = -1;
    std::int32_t level_ = -1;
    std::int32_t faceCode_ = 0;
    std::int32_t auxValueC_ = 0;
    GDisplayString displayString_;
};
