#pragma once
// The job-text helpers of the visit-log tests.

#include <string>

namespace drvtest {

/// A visit log in short: "<" document start, "[" and "]" page start and
/// end, the first number of a rectangle's box, "|" the manual-duplex first
/// half, "!" the PJL panel message, ">" document end; other lines left out.
std::string traceShape(const std::string& trace);

/// A job text of `count` pages, page n drawing one rectangle whose box
/// starts at x = n (so traceShape shows the page's number).
std::string tracePages(int count);

} // namespace drvtest
