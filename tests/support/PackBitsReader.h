#pragma once
// An independent PackBits decoder for checking what the encoders and the
// printer-language writers send.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace drvtest {

/// Control n in 0..127 copies the next n + 1 bytes, -1..-127 repeats the
/// next byte 1 - n times, -128 does nothing. Null when a run goes past the
/// end of `in`.
std::optional<std::vector<std::uint8_t>> unpackBits(std::span<const std::uint8_t> in);

} // namespace drvtest
