#pragma once
// A unified diff of two texts, line by line, for failure messages that show
// what changed between a golden output and a new one.

#include <string>

namespace drvtest {

/// Lines starting "-" are only in `expected`, "+" only in `actual`, " " in
/// both; hunks carry `context` lines around each change and "@@" headers.
/// Empty when the texts are equal.
std::string unifiedDiff(const std::string& expected, const std::string& actual,
                        const std::string& expectedName = "expected",
                        const std::string& actualName = "actual", int context = 3);

} // namespace drvtest
