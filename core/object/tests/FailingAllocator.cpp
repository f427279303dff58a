/*
 * Backs the plain operator new and delete with malloc and free, and lets a test make chosen
 * allocation attempts fail. The new operators end in allocate, which asks shouldFail before each
 * try and runs the installed new handler after a failed one. Two atomics carry the test's request,
 * so a count set on one thread applies to allocations on the others too.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace objtest {
namespace {

// constinit because static constructors may allocate before main; they must already find zero
// here.
constinit std::atomic<long> failures{0};
constinit std::atomic<std::size_t> failingSize{0};

bool shouldFail(std::size_t size) noexcept
{
    const std::size_t only = failingSize.load();
    if (only != 0 && only != size)
        return false;
    long left = failures.load();
    while (left != 0) {
        if (left < 0)
            return true;
        // A failed exchange reloads left, so two threads cannot use up the same failure.
        if (failures.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

void* allocate(std::size_t size)
{
    if (size == 0)
        size = 1;
    for (;;) {
        // Each pass uses up one failure: after failAllocations(1) the first pass runs the handler
        // and the second reaches malloc.
        if (!shouldFail(size)) {
            if (void* block = std::malloc(size))
                return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateNoThrow(std::size_t size) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void failAllocations(long count) noexcept
{
    failingSize.store(0);
    failures.store(count);
}

void failAllocationsOfSize(std::size_t size, long count) noexcept
{
    // The count goes to zero first, so a leftover count is not applied to the new size.
    failures.store(0);
    failingSize.store(size);
    failures.store(count);
}

} // namespace objtest

// Every plain form is replaced, so each block is freed by the allocator that
// made it; the aligned forms stay the runtime's own, in pairs.
void* operator new(std::size_t size)
{
    return objtest::allocate(size);
}
void* operator new[](std::size_t size)
{
    return objtest::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return objtest::allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return objtest::allocateNoThrow(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
