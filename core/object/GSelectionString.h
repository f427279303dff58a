#pragma once
// A printer command text with a 16-bit code: the value side of the
// association lists that map a setting value to the command a printer
// language must send (for example a page-size command for a paper size).
//
// Stored form: the GObject part, u32 version (1), the text (u32 length,
// then its bytes), then the code (s16). The text comes before the code.

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"

#include <cstdint>

class GSelectionString : public GObject {
    GOBJECT_DECLARE(GSelectionString)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, code 0, empty text.
    GSelectionString();
    /// Copies the NUL-terminated `text` (null gives the empty text).
    GSelectionString(const char* text, std::int16_t code, const std::uint32_t& key);
    /// Keeps the source's key and serial; code and text are copied.
    GSelectionString(const GSelectionString& other);
    /// Unless `other` is this object, copies key, serial, code and text.
    GSelectionString& operator=(const GSelectionString& other);
    ~GSelectionString() override;

    /// The command text.
    const RWCString& text() const noexcept { return text_; }
    RWCString& text() noexcept { return text_; }
    std::int16_t code() const noexcept { return code_; }
    /// Copies code and text from `other`; key and serial stay.
    void assign(const GSelectionString& other);

    /// The GObject part + text length + 10.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word; otherwise reads the text, then
    /// the code.
    GSTORED_FORM

    /// 1 for the same object; otherwise the same class id, equal keys, equal
    /// codes and texts equal byte for byte.
    int equalTo(const GObject* other) const override;

private:
    std::int16_t code_ = 0;
    RWCString text_;
};
