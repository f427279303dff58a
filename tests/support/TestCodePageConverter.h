#pragma once
// The character-code converter of the test platform: one single-byte code
// page (Windows code page 1252, Western European) stands for every
// character set, and selector 16 means Unicode itself.
//   convert(code, encoding):     16 keeps the code; otherwise a byte of the
//                                code page becomes its Unicode value, and a
//                                code above 0xFF becomes 0 (no character).
//   convertByTable(code, table): 16 keeps the code; otherwise a Unicode value
//                                becomes its byte in the code page, or 0 when
//                                the page has no such character.
// Bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the Unicode value of the same number, as the platform's own tables do.

#include "GUnicodeConverter.h"

#include <cstdint>

namespace drvtest {

class TestCodePageConverter : public GUnicodeConverter {
public:
    /// The selector that means Unicode.
    static constexpr std::uint32_t unicode = 16;

    TestCodePageConverter() = default;
    ~TestCodePageConverter() override;

    std::uint16_t convert(std::uint16_t code, std::uint32_t encoding) override;
    std::uint16_t convertByTable(std::uint16_t code, std::uint32_t table) override;
};

} // namespace drvtest
