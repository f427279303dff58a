#pragma once
// A keyed setting holding a narrow string. Equality is byte for byte (case
// counts). Setting the value never touches the changed flag.
//
// Stored form: the GAttribute part, u32 version (1), the string as RWCString
// stores it (u32 length, then the bytes).

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "RWCString.h"

#include <cstdint>

class GStringAttribute : public GAttribute {
    GOBJECT_DECLARE(GStringAttribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, empty string, changed flag 1.
    GStringAttribute();
    /// The given text and key, changed flag 1; a null `text` gives the empty string.
    GStringAttribute(const char* text, const std::uint32_t& key);
    GStringAttribute(const RWCString& text, const std::uint32_t& key);
    GStringAttribute(const GStringAttribute& other);
    /// Key, serial, changed flag and string of `other` (nothing for itself).
    GStringAttribute& operator=(const GStringAttribute& other);
    ~GStringAttribute() override;

    /// The string; valid while the attribute lives and is not set again.
    const RWCString& value() const noexcept { return value_; }
    void setValue(const RWCString& text);
    /// A null `text` gives the empty string.
    void setValue(const char* text);

    /// GAttribute's + 8 + the string's length.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the string as it was; a damaged
    /// string leaves it empty and fails the input.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys and the same bytes.
    int equalTo(const GObject* other) const override;
    /// The peripheral's visitStringAttribute with this attribute.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    RWCString value_;
};
