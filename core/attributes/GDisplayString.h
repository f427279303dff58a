#pragma once
// A name the user sees: the id of a localised string resource, the file
// name of the library that holds it, and a text shown when no resource
// string replaces it. Stored with the device configuration and restored on
// any machine, so it names the library rather than holding a loaded handle.
// Turning it into text is the display-string resolver's business: id 0
// means the text is used unchanged.
//
// Stored form: the GObject part, u32 version (1), the resource library,
// then the text (each as RWCString stores it), then u16 string id. The
// library comes before the text although the constructor takes the text
// first.

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"

#include <cstdint>

class GDisplayString : public GObject {
    GOBJECT_DECLARE(GDisplayString)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, string id 0, empty text and library.
    GDisplayString();
    /// Key 0 and the given fields; a null pointer gives the empty string.
    GDisplayString(std::uint16_t stringId, const char* text, const char* resourceLibrary);
    GDisplayString(const GDisplayString& other);
    /// Key, serial, string id and both strings of `other` (nothing for itself).
    GDisplayString& operator=(const GDisplayString& other);
    ~GDisplayString() override;

    /// The id of the string resource; 0 when the text is used.
    std::uint16_t stringId() const noexcept { return stringId_; }
    /// The text shown when no resource string replaces it.
    const RWCString& text() const noexcept { return text_; }
    /// The library whose resources hold the id; empty for the module that resolves it.
    const RWCString& resourceLibrary() const noexcept { return resourceLibrary_; }
    void setStringId(std::uint16_t stringId) noexcept { stringId_ = stringId; }
    void setText(const RWCString& text) { text_ = text; }
    void setResourceLibrary(const RWCString& resourceLibrary) { resourceLibrary_ = resourceLibrary; }

    /// GObject's + 14 + the lengths of the two strings.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the fields as they were.
    GSTORED_FORM
    /// 1 only for equal class ids, keys and string ids and byte-equal texts
    /// and library names.
    int equalTo(const GObject* other) const override;

private:
    std::uint16_t stringId_ = 0;
    RWCString text_;
    RWCString resourceLibrary_;
};
