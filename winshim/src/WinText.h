#pragma once
// Text helpers of the stand-in: UTF-16 and UTF-8, and the case folding that
// Windows names use (ASCII letters only, which is what every name here
// holds).

#include "winshim/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winshim {

std::string toUtf8(std::u16string_view text);
/// Invalid UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
/// A NUL-terminated wide string, or empty for null.
std::u16string_view wideView(const WCHAR* text);
char16_t foldChar(char16_t c);
std::u16string fold(std::u16string_view text);
std::string foldAscii(std::string_view text);
bool equalNoCase(std::u16string_view a, std::u16string_view b);
bool equalNoCase(std::string_view a, std::string_view b);
/// A hex digit's value, or −1.
int hexDigit(char c);
/// UTF-8 with '%', tab, CR and LF as %XX, for one field of a state line.
std::string escapeField(std::u16string_view text);
/// The reverse; nothing for a broken escape.
std::optional<std::u16string> unescapeField(std::string_view text);
/// The lines of a text (LF or CR LF), without their ends.
std::vector<std::string_view> splitLines(std::string_view text);
/// Tab-separated fields; stops after `most` + 1 fields, so a caller that
/// wants `most` can tell a line with more.
std::vector<std::string_view> splitFields(std::string_view line, std::size_t most);
/// `*` and `?` against a name, without case.
bool matchWildcard(std::u16string_view pattern, std::u16string_view name);

} // namespace winshim
