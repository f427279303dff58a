#pragma once
// Byte comparison that reads well when it fails: the first differing offset
// with a hex window around it on both sides.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

/// Turns output bytes into a token-per-line text (a printer-language dump).
using GoldenDumper = std::function<std::string(std::span<const std::uint8_t>)>;

/// As the matchesGoldenFile below; on a mismatch the message also holds a
/// unified diff of the dumps of the golden file and of `actual`.
::testing::AssertionResult matchesGoldenFile(const std::string& relativePath,
                                             std::span<const std::uint8_t> actual, const GoldenDumper& dumper);

/// Compares with the golden file `<source>/<relativePath>`. With
/// UPDATE_GOLDEN=1 in the environment the file is rewritten instead.
::testing::AssertionResult matchesGoldenFile(const std::string& relativePath,
                                             std::span<const std::uint8_t> actual);

} // namespace drvtest
