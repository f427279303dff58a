#pragma once
// The resource library every dialog template, string, bitmap and cursor of
// this library comes from, loaded by name and shared by nested uses.

#include <cstdint>

struct HINSTANCE__;

class GResourceModule {
public:
    static void setOwnModule(HINSTANCE__* module) noexcept;
    static HINSTANCE__* ownModule() noexcept;
    /// Counts the use; the first use loads the library. Whether it is loaded.
    static bool load(const char16_t* name);
    /// Ends a use; the last one frees the library (FreeLibrary's answer),
    /// else 0. A release without a use is ignored.
    static int release();
    /// The loaded resource library, null when none.
    static HINSTANCE__* instance() noexcept;
    static std::int16_t useCount() noexcept;
    /// Changes each time a library is loaded: what was read from the
    /// library of one value stays true while instance() is unchanged.
    static std::uint32_t loadSerial() noexcept;
};
