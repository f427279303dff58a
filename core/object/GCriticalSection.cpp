#include "GCriticalSection.h"

GCriticalSection::~GCriticalSection() = default;

void GCriticalSection::enter()
{
    // The owner going deeper needs no trip through the mutex: every store
    // operation nests the on-disk lock several times.
    if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id() && depth_ != 0) {
        ++depth_;
        return;
    }
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++depth_;
}

void GCriticalSection::leave()
{
    // Only the owner can see its own id here; another thread sees a
    // different id (or none) and must not touch the mutex.
    if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || depth_ == 0)
        return;
    if (--depth_ != 0)
        return;
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
}

std::uint32_t GCriticalSection::depth() const noexcept
{
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id() ? depth_ : 0;
}

int GCriticalSection::isHeld() const noexcept
{
    return owner_.load(std::memory_order_relaxed) != std::thread::id{} ? 1 : 0;
}

GCriticalSection& GCriticalSection::globalPageLock()
{
    static GCriticalSection pageLock;
    return pageLock;
}
