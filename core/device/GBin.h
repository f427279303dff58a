#pragma once
// One paper output of the printer: the GPaperUnit fields and a face code
// telling how sheets are delivered (the manual-duplex filter tells code 1
// from all others). Bins live in the variants of an output
// GPaperHandlingDevice.
//
// Stored form: the GAttribute part, u32 version (2), name, i16 id,
// i32 aux value A, i32 aux value B, i32 capacity, i32 level, i32 face code,
// i32 aux value C, the display string as a polymorphic record. Versions 0
// and 1 have no display string.

#include "GClassRegistration.h"
#include "GPaperUnit.h"
#include "RWCString.h"

#include <cstdint>

class GBin : public GPaperUnit {
    GOBJECT_DECLARE(GBin)
public:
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

    using GPaperUnit::setName;
    /// A value carried with the bin; nothing interprets it.
    std::int32_t auxValueC() const noexcept { return auxValueC_; }
    void setAuxValueC(std::int32_t value) noexcept { auxValueC_ = value; }
    /// How sheets are delivered; 1 is the code the manual-duplex filter tests.
    std::int32_t faceCode() const noexcept { return faceCode_; }
    void setFaceCode(std::int32_t code) noexcept { faceCode_ = code; }

    /// GAttribute's + 34 + the name's length + the display string's record:
    /// the bytes the part writes.
    std::uint32_t binaryStoreSize() const override;
    /// Reads versions 0 to 2; a newer version stops after the version word
    /// and leaves every field. The display string is read only for version 2.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys, byte-equal
    /// names, equal id, aux values A, B and C, capacity, level, face code and
    /// display strings.
    int equalTo(const GObject* other) const override;
    /// Visits nothing; always 1.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t faceCode_ = 0;
    std::int32_t auxValueC_ = 0;
};
