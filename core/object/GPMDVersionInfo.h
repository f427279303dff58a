#pragma once
// A version record carried by stored data: two version words (each a major
// number in the high 16 bits and a minor number in the low 16 bits), a
// 16-bit code, two 32-bit values and an ordered list of narrow strings.
// Exported for the other deliverables; the core itself only restores it.
//
// Stored form: the GObject part, u32 version (1), the SECOND version word,
// then the first (u32 each), u16 code, u32 first value, u32 second value,
// u32 string count, then each string (u32 length, then the bytes).

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"
#include "RWTValOrderedVector.h"

#include <cstdint>

class GPMDVersionInfo : public GObject {
    GOBJECT_DECLARE(GPMDVersionInfo)
public:
    using StringList = RWTValOrderedVector<RWCString>;

    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// A major or minor number at this value no longer steps.
    static constexpr std::uint16_t maxNumber = 0xFFFF;

    /// Key 0, a fresh serial, both versions 0, code 1, values 0, no strings.
    GPMDVersionInfo();
    /// The given versions, code and key; values 0, no strings.
    GPMDVersionInfo(std::uint32_t firstVersion, std::uint32_t secondVersion, std::uint16_t code,
                    const std::uint32_t& key);
    /// Copies key, serial, every field and the strings in order.
    GPMDVersionInfo(const GPMDVersionInfo& other);
    /// The same; assignment to itself does nothing.
    GPMDVersionInfo& operator=(const GPMDVersionInfo& other);
    ~GPMDVersionInfo() override;

    std::uint32_t firstVersion() const noexcept { return firstVersion_; }
    std::uint32_t secondVersion() const noexcept { return secondVersion_; }
    std::uint16_t code() const noexcept { return code_; }
    std::uint32_t firstValue() const noexcept { return firstValue_; }
    std::uint32_t secondValue() const noexcept { return secondValue_; }
    /// Each setter stores the value and returns it.
    std::uint32_t setFirstValue(std::uint32_t v) noexcept { return firstValue_ = v; }
    std::uint32_t setSecondValue(std::uint32_t v) noexcept { return secondValue_ = v; }

    /// Returns the minor number of the version and increments it, unless it
    /// is 0xFFFF, which stays (the major number never changes here).
    std::uint16_t nextFirstMinor() noexcept;
    std::uint16_t nextSecondMinor() noexcept;
    /// Returns the major number of the version; unless it is 0xFFFF,
    /// increments it and sets the minor number to 0.
    std::uint16_t nextFirstMajor() noexcept;
    std::uint16_t nextSecondMajor() noexcept;

    /// Appends `s` to the strings.
    void addString(const RWCString& s);
    void clearStrings() noexcept;
    const StringList& strings() const noexcept { return strings_; }
    StringList& strings() noexcept { return strings_; }

    /// The high and low 16 bits of a word.
    static constexpr std::uint16_t highWord(std::uint32_t word) noexcept
    {
        return static_cast<std::uint16_t>(word >> 16);
    }
    static constexpr std::uint16_t lowWord(std::uint32_t word) noexcept
    {
        return static_cast<std::uint16_t>(word & 0xFFFF);
    }
    /// Replace one half of `word`, leaving the other half unchanged.
    static constexpr void setHighWord(std::uint32_t& word, std::uint16_t half) noexcept
    {
        word = (static_cast<std::uint32_t>(half) << 16) | (word & 0xFFFF);
    }
    static constexpr void setLowWord(std::uint32_t& word, std::uint16_t half) noexcept
    {
        word = (word & 0xFFFF0000u) | half;
    }

    /// The GObject part + 26 + the sum over the strings of (length + 4).
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word. Otherwise reads the numbers and
    /// the string count (checked against what the input can still hold),
    /// empties the list and appends the strings read. A source that fails
    /// part way leaves the record as it was.
    GSTORED_FORM

    /// 1 for the same object; otherwise 1 for the same class id, equal keys,
    /// equal numbers, and equal strings in the same order.
    int equalTo(const GObject* other) const override;

private:
    static std::uint16_t nextMinor(std::uint32_t& word) noexcept;
    static std::uint16_t nextMajor(std::uint32_t& word) noexcept;

    std::uint32_t firstVersion_ = 0;
    std::uint32_t secondVersion_ = 0;
    std::uint16_t code_ = 1;
    std::uint32_t firstValue_ = 0;
    std::uint32_t secondValue_ = 0;
    StringList strings_;
};
