#pragma once
// The character-code converter of the stand-in platform. Selector 16 means
// Unicode itself; each single-byte code page an encoding id stands for is
// read through the C library's iconv:
//    4 Windows 1252 Western European     5 Windows 1250 Central European
//    6 Windows 1254 Turkish              7 Windows 1253 Greek
//    8 Windows 1255 Hebrew               9 Windows 1256 Arabic
//   12 Windows 1257 Baltic              14 Windows 1251 Cyrillic
//   15 Windows 874 Thai
// Any other selector reads as the system's ANSI code page, 1252, as the
// platform's own converter falls back to it.
//   convert(code, encoding):     16 keeps the code; otherwise a byte of the
//                                code page becomes its Unicode value, and a
//                                code above 0xFF becomes 0 (no character).
//   convertByTable(code, table): 16 keeps the code; otherwise a Unicode value
//                                becomes its byte in the code page, or 0 when
//                                the page has no such character.
// Bytes a code page leaves undefined (1252: 0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the Unicode value of the same number, as the platform's own tables
// do.

#include "GUnicodeConverter.h"

#include <cstdint>

namespace qvplatform {

class CodePageConverter : public GUnicodeConverter {
public:
    /// The selector that means Unicode.
    static constexpr std::uint32_t unicode = 16;

    /// The Windows code page the encoding id stands for, 0 when none does.
    static std::uint16_t codePageOf(std::uint32_t encoding) noexcept;

    CodePageConverter() = default;
    ~CodePageConverter() override;

    std::uint16_t convert(std::uint16_t code, std::uint32_t encoding) override;
    std::uint16_t convertByTable(std::uint16_t code, std::uint32_t table) override;
};

} // namespace qvplatform
