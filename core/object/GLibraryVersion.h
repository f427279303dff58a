#pragma once
// Build information of the core library. The version is 4.2.1.8, kept as
// two words of two 16-bit numbers each; the PCL XL back-end prints it as
// "%u.%u.%u.%u" (high and low half of the first word, then of the second),
// and the printer-interface module hands the major number to the key
// service. The date and time are fixed texts, so output never depends on
// when the library was compiled.

#include "RWCString.h"

#include <cstdint>

/// The first version word: major 4 (high 16 bits), minor 2 (low 16 bits).
inline constexpr std::uint32_t libraryVersionFirst = 0x00040002;
/// The second version word: release 1 (high 16 bits), build 8 (low 16 bits).
inline constexpr std::uint32_t libraryVersionSecond = 0x00010008;

/// Stores the two version words.
void getLibraryVersion(std::uint32_t& first, std::uint32_t& second) noexcept;
/// "Jul  7 2000": month, day in two characters, year, as compilers write dates.
RWCString getLibraryBuildDate();
/// "22:09:22".
RWCString getLibraryBuildTime();
