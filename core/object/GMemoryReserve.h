#pragma once
// The memory reserve: an allocation-failure handler (std::set_new_handler)
// that keeps a block of spare memory. When an allocation fails it gives the
// block back, asks the driver server to release what it caches
// (releaseDriverMemory), takes a new block and lets the allocation try
// again. Only when there is no block left, or the server can release
// nothing, does it report fatal error 101 (which ends the process).
//
// Only allocations through operator new see the handler.
//
// The printer-interface module installs the reserve at load, after its
// platform services are in place, and removes it last at unload. The state
// is process-wide and guarded by a GLock made through GOSFactory::ensureLock;
// the reserve block is always allocated with that lock released, because
// an allocation failure runs the handler, which takes the lock.

#include <cstddef>
#include <cstdint>

/// Installs the handler (once; later calls keep the first remembered
/// handler) and replaces the reserve block by a new one. `size` 0 keeps the
/// current reserve size (1,024 bytes at load). Does nothing at all when no
/// platform services exist yet.
void installMemoryReserve(std::uint32_t size);
/// Puts back the handler that was in place before the first install (also
/// when that was none), frees the block and deletes the reserve lock.
/// Harmless when nothing was installed.
void removeMemoryReserve();
/// The handler's work for an allocation of `size` bytes that failed.
/// Returns 1: the allocation is tried again. Reports fatal error 101
/// (source "newhndlr") when no reserve block is left.
int memoryReserveHandler(std::size_t size);
/// Asks the driver server to release memory and returns its non-zero
/// result. When it releases nothing, or no server is installed, puts the
/// server into shutdown and reports fatal error 101 (source "gbnewhnd").
std::int32_t releaseDriverMemory();

/// Inspection, for tests: the reserve size in bytes, whether a reserve
/// block is held, and whether the handler is installed.
std::uint32_t memoryReserveSize() noexcept;
int memoryReserveHeld() noexcept;
int memoryReserveInstalled() noexcept;
