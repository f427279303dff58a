#pragma once
// Byte comparison that reads well when it fails: the first differing offset
// with a hex window around it on both sides.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace drvtest {

using Bytes = std::vector<std::uint8_t>;

/// Bytes of a string, for comparing captured stream output.
Bytes toBytes(const std::string& s);

/// Success when equal; otherwise the first difference with context.
::testing::AssertionResult sameBytes(std::span<const std::uint8_t> expected,
                                     std::span<const std::uint8_t> actual);

/// Compares with the golden file `<source>/<relativePath>`. With
/// UPDATE_GOLDEN=1 in the environment the file is rewritten instead.
::testing::AssertionResult matchesGoldenFile(const std::string& relativePath,
                                             std::span<const std::uint8_t> actual);

} // namespace drvtest
