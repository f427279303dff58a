#pragma once
// The global operator new of the memory-reserve tests: the standard
// allocator's loop (try, run the new handler, try again), over malloc,
// with failures that a test switches on. Only the program that links
// FailingAllocator.cpp gets it.

#include <cstddef>

namespace objtest {

/// The next `count` attempts to allocate fail; a negative count makes every
/// attempt fail until failAllocations(0).
void failAllocations(long count) noexcept;
/// As failAllocations, counting only attempts of exactly `size` bytes.
void failAllocationsOfSize(std::size_t size, long count) noexcept;

} // namespace objtest
