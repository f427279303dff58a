#pragma once
// Conversions between the class library's narrow strings (RWCString) and
// its UTF-16 wide strings (RWWString). Narrow text is in the multibyte
// encoding of the current C locale (the printer-interface module sets the
// locale to the ANSI code page at load).
//
// Each function assigns to its output argument and returns 1; none fails.

#include "RWCString.h"
#include "RWWString.h"

/// Decodes `narrow` up to its first NUL through the current C locale
/// (RWWString's multiByte conversion). A byte that starts no valid
/// sequence is taken as its Latin-1 character.
int toWideString(const RWCString& narrow, RWWString& wide);
/// Copies `source` to `target`.
int toWideString(const RWWString& source, RWWString& target);
/// Text with only ASCII characters becomes one byte each; any other text
/// is encoded through the current C locale, where a character the locale
/// cannot represent becomes '?' (nothing is ever written past the result).
int toNarrowString(const RWWString& wide, RWCString& narrow);
