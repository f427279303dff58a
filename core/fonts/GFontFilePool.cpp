#include "GFontFilePool.h"

#include "GFatalError.h"
#include "GLock.h"
#include "GOSFactory.h"

#include <mutex>
#include <utility>

namespace {
constinit std::atomic<GFontFilePool*> pool{nullptr};
std::mutex creation;

// The core deletes the pool when it unloads.
struct PoolUnload {
    ~PoolUnload() { delete pool.exchange(nullptr, std::memory_order_acq_rel); }
} poolUnload;
} // namespace

GFontFilePool::Entry::~Entry() = default;

GFontFilePool* GFontFilePool::instance() noexcept
{
    return pool.load(std::memory_order_acquire);
}

GFontFilePool* GFontFilePool::create()
{
    const std::lock_guard<std::mutex> guard(creation);
    GFontFilePool* p = pool.load(std::memory_order_acquire);
    if (p == nullptr) {
        p = new GFontFilePool;
        pool.store(p, std::memory_order_release);
    }
    return p;
}

void GFontFilePool::destroy() noexcept
{
    const std::lock_guard<std::mutex> guard(creation);
    delete pool.exchange(nullptr, std::memory_order_acq_rel);
}

GFontFilePool::GFontFilePool()
{
    if (GOSFactory* factory = GOSFactory::instance())
        factory->ensureLock(lock_);
}

GFontFilePool::~GFontFilePool()
{
    entries_.clear();
    delete lock_.exchange(nullptr);
}

void GFontFilePool::lock(int line)
{
    if (GLock* l = lock_.load(); l != nullptr && l->acquire() != 0)
        reportFatalError(2, 301, "ttflpool", line, "");
}

void GFontFilePool::unlock(int line)
{
    if (GLock* l = lock_.load(); l != nullptr && l->release() == GLock::releaseFailed)
        reportFatalError(2, 302, "ttflpool", line, "");
}

void GFontFilePool::adopt(std::unique_ptr<Entry> entry)
{
    if (!entry)
        return;
    // Room is made before the lock is taken, so nothing allocates under it.
    for (;;) {
        lock(40);
        if (entries_.size() < entries_.capacity()) {
            entries_.push_back(std::move(entry));
            unlock(41);
            return;
        }
        const std::size_t want = entries_.capacity() * 2 + 4;
        unlock(42);
        std::vector<std::unique_ptr<Entry>> grown;
        grown.reserve(want);
        lock(43);
        if (want > entries_.capacity()) {
            for (auto& e : entries_)
                grown.push_back(std::move(e));
            entries_.swap(grown);
        }
        unlock(44);
    }
}

void GFontFilePool::clear()
{
    std::vector<std::unique_ptr<Entry>> doomed;
    lock(60);
    doomed.swap(entries_);
    unlock(61);
    // Deleted with the lock released: a reader's destructor may free memory
    // through paths that take other locks.
    doomed.clear();
}

std::size_t GFontFilePool::entries()
{
    lock(70);
    const std::size_t n = entries_.size();
    unlock(71);
    return n;
}
