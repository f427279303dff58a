#pragma once
// Font data the PCL XL back-end reads or writes: symbol-set values.

#include <cstdint>

/// The PCL symbol-set value of an encoding id (set number x 32 + letter - 64);
/// 0 for an encoding without one.
std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept;
