#pragma once
// One display string as a keyed attribute, so display strings can sit in
// settings trees beside the other settings. It never reaches the output:
// accept answers 0 without calling the peripheral.
//
// Stored form: the GAttribute part, u32 version (1), then the embedded
// display string as one object record (record header and its stored form),
// read back into the embedded object.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GDisplayString.h"

#include <cstdint>

class GDisplayStringAttribute : public GAttribute {
    GOBJECT_DECLARE(GDisplayStringAttribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, changed flag 1, a default display string.
    GDisplayStringAttribute();
    /// The given key and a display string of the given fields (a null
    /// pointer gives the empty string).
    GDisplayStringAttribute(std::uint16_t stringId, const char* text, const char* resourceLibrary,
                            const std::uint32_t& key);
    /// Key 0.
    GDisplayStringAttribute(std::uint16_t stringId, const char* text, const char* resourceLibrary);
    GDisplayStringAttribute(const GDisplayStringAttribute& other);
    /// Key, serial, changed flag and display string of `other` (nothing for itself).
    GDisplayStringAttribute& operator=(const GDisplayStringAttribute& other);
    ~GDisplayStringAttribute() override;

    /// The embedded display string (no copy); valid while the attribute
    /// lives. Changing it changes the attribute's value, not its changed flag.
    GDisplayString* displayString() noexcept { return &displayString_; }
    const GDisplayString* displayString() const noexcept { return &displayString_; }
    /// Assigns `value` to the embedded display string, its key and serial included.
    void setDisplayString(const GDisplayString& value);

    /// GAttribute's + 4 + the embedded display string's record size.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the display string as it was. A
    /// record that is not a display string fails the input.
    GSTORED_FORM
    /// 1 only for equal class ids and keys and equal display strings.
    int equalTo(const GObject* other) const override;
    /// 0; the peripheral is not called.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// Clears the embedded display string's serial, so a stored settings
    /// tree carries no serial of it.
    void clearEmbeddedSerials() override;

private:
    GDisplayString displayString_;
};
