#pragma once
// The PostScript texts of the font download: the Type 1, Type 3 and Type 42
// procedures, the six encoding vectors, and the Windows Latin 1 tables the
// whole-font downloads use.

#include <cstdint>
#include <string>
#include <string_view>

namespace psfont {

std::string_view type1Procedures() noexcept;
std::string_view type3Procedures() noexcept;
std::string_view type42Procedures() noexcept;

/// Encoding vector `n` (0 to 5) as the fragment that stores it in slot n of
/// "mappings"; vector 0 for any other n.
const std::string& encodingVector(int n);
/// The glyph name of `code` in vector `n` (".notdef" where it has none).
std::string_view glyphName(int n, std::uint8_t code) noexcept;

/// The Unicode value of a Windows Latin 1 code for the whole-font
/// downloads; 0 for codes without a character. 0xA0 keeps its value
/// for Type 42 and gives 0 for Type 3.
std::uint16_t winLatin1ToUnicode(std::uint8_t code, bool type42) noexcept;

} // namespace psfont
