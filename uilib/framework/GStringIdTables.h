#pragma once
// The fixed tables that turn an option value into the resource id of its
// display string, and the lookups through the host's mapping lists. Every
// lookup answers noStringId for a value it does not list.

#include <cstdint>

class GResourceMappingList;

namespace GStringIdTables {

inline constexpr std::uint16_t noStringId = 0xFFFF;

std::uint16_t twoStateA(std::int16_t value) noexcept;
std::uint16_t twoStateB(std::int16_t value) noexcept;
/// Codes 7 to 12.
std::uint16_t codes7To12(std::int16_t value) noexcept;
/// 0, 2, 3, 4 and 5; 1 has no entry.
std::uint16_t sparseFiveState(std::int16_t value) noexcept;
std::uint16_t sevenState(std::int16_t value) noexcept;
std::uint16_t elevenState(std::int16_t value) noexcept;
std::uint16_t fourState(std::int16_t value) noexcept;

/// The string-resource id of the mapping of driver code `code` in `mappings`
/// (null allowed), the low 16 bits of it; noStringId without a mapping.
std::uint16_t mappedStringId(const GResourceMappingList* mappings, std::int16_t code);

} // namespace GStringIdTables
