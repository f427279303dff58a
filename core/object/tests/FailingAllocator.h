#pragma once
// The global operator new of the memory-reserve tests: the standard
// allocator's loop (try, run the new handler, try again), over malloc,
// with failures that a test switches on. Only the program that links
// FailingAllocator.cpp gets it.

namespace objtest {

/// The next `count` attempts to allocate fail; a negative count makes every
/// attempt fail until failAllocations(0).
void failAllocations(long count) noexcept;

} // namespace objtest
