#include "GMemoryReserve.h"

#include "GDriverServerHook.h"
#include "GFatalError.h"
#include "GLock.h"
#include "GOSFactory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised: the state is valid before any unit's initialiser.
constinit std::atomic<GLock*> reserveLock{nullptr};
constinit std::atomic<void*> reserveBlock{nullptr};
constinit std::atomic<std::uint32_t> reserveSize{1024};
constinit std::atomic<bool> installed{false};
constinit std::atomic<std::new_handler> previousHandler{nullptr};

// The results of acquire and release are not checked here: the lock is
// only ever taken briefly around the block pointer.
void lockReserve()
{
    if (GLock* lock = reserveLock.load(std::memory_order_acquire))
        static_cast<void>(lock->acquire());
}

void unlockReserve()
{
    if (GLock* lock = reserveLock.load(std::memory_order_acquire))
        static_cast<void>(lock->release());
}

void newHandler()
{
    static_cast<void>(memoryReserveHandler(0));
}

// Keeps `block` as the reserve, freeing one that appeared meanwhile.
void keepBlock(void* block)
{
    lockReserve();
    void* old = reserveBlock.exchange(block, std::memory_order_acq_rel);
    unlockReserve();
    ::operator delete(old);
}

} // namespace

void installMemoryReserve(std::uint32_t size)
{
    if (!reserveLock.load(std::memory_order_acquire)) {
        GOSFactory* factory = GOSFactory::instance();
        if (!factory)
            return;
        factory->ensureLock(reserveLock);
    }

    lockReserve();
    if (!installed.load(std::memory_order_acquire)) {
        previousHandler.store(std::set_new_handler(&newHandler), std::memory_order_release);
        installed.store(true, std::memory_order_release);
    }
    if (size != 0)
        reserveSize.store(size, std::memory_order_release);
    std::uint32_t bytes = reserveSize.load(std::memory_order_acquire);
    unlockReserve();

    keepBlock(::operator new(bytes));
}

void removeMemoryReserve()
{
    lockReserve();
    if (installed.load(std::memory_order_acquire)) {
        std::set_new_handler(previousHandler.exchange(nullptr, std::memory_order_acq_rel));
        installed.store(false, std::memory_order_release);
    }
    void* block = reserveBlock.exchange(nullptr, std::memory_order_acq_rel);
    unlockReserve();
    ::operator delete(block);
    delete reserveLock.exchange(nullptr, std::memory_order_acq_rel);
}

int memoryReserveHandler(std::size_t)
{
    lockReserve();
    void* block = reserveBlock.exchange(nullptr, std::memory_order_acq_rel);
    if (!block) {
        unlockReserve();
        reportFatalError(2, 101, "newhndlr", 448, "");
        std::abort(); // not reached: severity 2 ends the process
    }
    unlockReserve();
    ::operator delete(block);

    static_cast<void>(releaseDriverMemory());

    // Failing here runs this handler again, which finds no block and ends
    // the process.
    keepBlock(::operator new(reserveSize.load(std::memory_order_acquire)));
    return 1;
}

std::int32_t releaseDriverMemory()
{
    if (std::int32_t released = GDriverServerHook::releaseMemory())
        return released;
    GDriverServerHook::beginShutdown();
    reportFatalError(2, 101, "gbnewhnd", 148, "");
    std::abort(); // not reached
}

std::uint32_t memoryReserveSize() noexcept
{
    return reserveSize.load(std::memory_order_acquire);
}

int memoryReserveHeld() noexcept
{
    return reserveBlock.load(std::memory_order_acquire) ? 1 : 0;
}

int memoryReserveInstalled() noexcept
{
    return installed.load(std::memory_order_acquire) ? 1 : 0;
}
